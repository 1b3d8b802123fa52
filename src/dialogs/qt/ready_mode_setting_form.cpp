/*
 * Builds the fixed-size stand-by dialog and keeps it in step with a ReadyModeSetting held by
 * reference. A widget's signal goes through Do, which runs one model action and then Render, which
 * draws the model's controls again. Since Render changes the same widgets that report to the
 * model, it blocks their signals while it does so. The form keeps no choices of its own; OK has
 * the model accept its selections before the dialog closes.
 */
#include "dialogs/qt/ready_mode_setting_form.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>

#include "dialogs/qt/dialog_units.h"
#include "resources/dialog_text_ids.h"
#include "resources/dialog_texts.h"

namespace lumora {
namespace {

using namespace dialog_text::standby_settings;

QString Text(std::int32_t control) {
  return QString::fromStdString(DialogText(ReadyModeSettingForm::kTemplate, control));
}

// Hands the widget back with its own type, so creating, numbering and assigning it fit in one
// expression.
template <typename Widget>
Widget* Numbered(Widget* widget, int id) {
  widget->setObjectName(QString::number(id));
  return widget;
}

void ShowChoices(QComboBox& combo, const ChoiceList& choices) {
  // Without the blocker, clear, addItems and setCurrentIndex could emit currentIndexChanged and
  // start another model action in the middle of Render.
  const QSignalBlocker blocker(&combo);
  QStringList wanted;
  for (const std::string& entry : choices.entries)
    wanted << QString::fromStdString(entry);
  QStringList shown;
  for (int i = 0; i < combo.count(); ++i)
    shown << combo.itemText(i);
  // A list that already matches stays in place, so a mere change of selection does not rebuild the
  // items. A selection of -1 leaves the box with no current entry.
  if (shown != wanted) {
    combo.clear();
    combo.addItems(wanted);
  }
  combo.setCurrentIndex(choices.selection);
  combo.setEnabled(choices.enabled);
}

}  // namespace

ReadyModeSettingForm::ReadyModeSettingForm(ReadyModeSetting& setting, QWidget* parent)
    : QDialog(parent), setting_(setting) {
  setObjectName(QString::number(kTemplate));
  setWindowTitle(Text(dialog_text::kCaption));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  // The coordinates below are dialog units, converted for this dialog's font.
  const DialogUnits du(font());
  setFixedSize(du.X(186), du.Y(276));

  const auto group = [&](std::int32_t text, QRect place) {
    (new QGroupBox(Text(text), this))->setGeometry(place);
  };
  const auto label = [&](std::int32_t text, QRect place, Qt::Alignment align) {
    auto* created = new QLabel(Text(text), this);
    created->setGeometry(place);
    created->setAlignment(align | Qt::AlignTop);
    return created;
  };
  const auto drop_down = [&](int id, QRect place) {
    auto* combo = Numbered(new QComboBox(this), id);
    // The template's height includes the opened list; the closed box is one line high.
    combo->setGeometry(place.x(), place.y(), place.width(), combo->sizeHint().height());
    return combo;
  };
  const auto rect_edit = [&](int id, QRect place) {
    auto* edit = Numbered(new QLineEdit(this), id);
    edit->setGeometry(place);
    // Four digits when typed; a longer loaded value is shown whole so that it can be seen.
    edit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(ReadyModeSetting::kRectTextChars)),
        edit));
    return edit;
  };

  group(kSourceGroup, du.Rect(6, 2, 174, 58));
  group(kParameterGroup, du.Rect(7, 64, 172, 154));
  group(kLoopGroup, du.Rect(6, 223, 174, 24));

  ok_ = Numbered(new QPushButton(Text(kOk), this), kOk);
  ok_->setGeometry(du.Rect(39, 253, 50, 14));
  ok_->setDefault(true);
  auto* cancel = Numbered(new QPushButton(Text(kCancel), this), kCancel);
  cancel->setGeometry(du.Rect(95, 253, 50, 14));

  sources_ = new QButtonGroup(this);
  const auto source = [&](int id, QRect place) {
    auto* radio = Numbered(new QRadioButton(Text(id), this), id);
    radio->setGeometry(place);
    // The radio's control number doubles as its id in the group, so idClicked delivers it and
    // Render can look up checked_radio directly.
    sources_->addButton(radio, id);
  };
  source(ReadyModeSetting::kMovieRadio, du.Rect(25, 12, 55, 10));
  source(ReadyModeSetting::kListRadio, du.Rect(97, 12, 63, 10));
  source(ReadyModeSetting::kCameraRadio, du.Rect(25, 26, 49, 10));
  source(ReadyModeSetting::kFolderRadio, du.Rect(97, 25, 52, 10));

  path_ = Numbered(new QLineEdit(this), kPath);
  path_->setGeometry(du.Rect(12, 42, 150, 14));
  path_->setReadOnly(true);
  browse_ = Numbered(new QPushButton(Text(kBrowse), this), kBrowse);
  browse_->setGeometry(du.Rect(162, 42, 12, 14));
  // Push buttons in a dialog are auto-default; left so, this one would take Enter from OK while it
  // has the focus.
  browse_->setAutoDefault(false);
  // Covers the same strip as the path and its button: 12 to 174 here, against 12 to 162 and 162 to
  // 174 there. Render shows either the list or the pair.
  devices_ = drop_down(kDevices, du.Rect(12, 42, 162, 66));

  label(kVideoSubtypeLabel, du.Rect(36, 81, 49, 8), Qt::AlignLeft);
  video_subtypes_ = drop_down(kVideoSubtypes, du.Rect(96, 78, 75, 12));
  compress_ = Numbered(new QCheckBox(Text(kCompressRange), this), kCompressRange);
  compress_->setGeometry(du.Rect(100, 99, 66, 10));

  label(kSxLabel, du.Rect(35, 118, 18, 12), Qt::AlignHCenter);
  // The order sx, sy, xlng, ylng must match rect_texts and RectField, because the array index is
  // cast to a RectField when the text changes.
  rect_[0] = rect_edit(kSx, du.Rect(53, 118, 31, 14));
  label(kSyLabel, du.Rect(101, 118, 18, 12), Qt::AlignHCenter);
  rect_[1] = rect_edit(kSy, du.Rect(119, 118, 31, 14));
  label(kXlngLabel, du.Rect(35, 136, 18, 12), Qt::AlignHCenter);
  rect_[2] = rect_edit(kXlng, du.Rect(53, 136, 31, 14));
  label(kYlngLabel, du.Rect(101, 136, 18, 12), Qt::AlignHCenter);
  rect_[3] = rect_edit(kYlng, du.Rect(119, 136, 31, 14));
  limit_ = Numbered(new QLabel(this), kLimitText);
  limit_->setGeometry(du.Rect(11, 154, 162, 8));
  limit_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

  label(kColourSpaceLabel, du.Rect(36, 175, 54, 12), Qt::AlignLeft);
  formats_ = drop_down(kFormats, du.Rect(96, 175, 75, 30));
  label(kOutputSizeLabel, du.Rect(36, 195, 48, 12), Qt::AlignLeft);
  sizes_ = drop_down(kSizes, du.Rect(96, 195, 75, 30));

  // All radios share the dialog as parent, so a group of their own keeps the loop pair from being
  // exclusive with the source radios.
  auto* loops = new QButtonGroup(this);
  loop_on_ = Numbered(new QRadioButton(Text(kLoopOn), this), kLoopOn);
  loop_on_->setGeometry(du.Rect(38, 233, 49, 10));
  loop_off_ = Numbered(new QRadioButton(Text(kLoopOff), this), kLoopOff);
  loop_off_->setGeometry(du.Rect(98, 233, 49, 10));
  loops->addButton(loop_on_);
  loops->addButton(loop_off_);

  connect(ok_, &QPushButton::clicked, this, [this] {
    // The model takes over its selections before exec returns, because the caller stores them
    // right after that.
    setting_.Accept();
    accept();
  });
  connect(cancel, &QPushButton::clicked, this, &ReadyModeSettingForm::reject);
  // A click on the source already chosen arrives here too; the model then returns early and keeps
  // its lists.
  connect(sources_, &QButtonGroup::idClicked, this, [this](int id) {
    Do([this, id] {
      switch (id) {
        case ReadyModeSetting::kMovieRadio:
          return setting_.ChooseMovie();
        case ReadyModeSetting::kListRadio:
          return setting_.ChooseList();
        case ReadyModeSetting::kCameraRadio:
          return setting_.ChooseCamera();
        default:
          return setting_.ChooseFolder();
      }
    });
  });
  connect(browse_, &QPushButton::clicked, this, [this] { Do([this] { setting_.Browse(); }); });
  connect(devices_, &QComboBox::currentIndexChanged, this,
          [this](int index) { Do([this, index] { setting_.DeviceChanged(index); }); });
  connect(video_subtypes_, &QComboBox::currentIndexChanged, this,
          [this](int index) { Do([this, index] { setting_.VideoSubtypeChanged(index); }); });
  connect(formats_, &QComboBox::currentIndexChanged, this,
          [this](int index) { Do([this, index] { setting_.FormatChanged(index); }); });
  connect(sizes_, &QComboBox::currentIndexChanged, this,
          [this](int index) { Do([this, index] { setting_.SizeChanged(index); }); });
  connect(compress_, &QCheckBox::toggled, this,
          [this](bool on) { Do([this, on] { setting_.CompressChanged(on); }); });
  // Listening to one radio of the pair is enough: choosing the other unchecks this one, which
  // reports false.
  connect(loop_off_, &QRadioButton::toggled, this,
          [this](bool on) { Do([this, on] { setting_.LoopChanged(on); }); });
  for (std::size_t i = 0; i < rect_.size(); ++i) {
    connect(rect_[i], &QLineEdit::textChanged, this, [this, i](const QString& text) {
      // The text is captured by reference, which holds because Do runs the action before the slot
      // returns.
      Do([this, i, &text] {
        setting_.RectTextChanged(static_cast<RectField>(i), text.toStdString());
      });
    });
  }
  // The first drawing needs every widget created above, and it sets the texts that the model
  // supplies.
  Render();
  FitTextWidths(*this);
}

// Everything is drawn again after each action, since one action can touch many controls: a new
// device, for example, also replaces the formats and sizes and may switch OK off.
template <typename Action>
void ReadyModeSettingForm::Do(Action action) {
  action();
  Render();
}

void ReadyModeSettingForm::Render() {
  const ReadyModeControls& shown = setting_.controls();
  {
    // No source checked needs the group's exclusiveness off for a moment.
    const QSignalBlocker blocker(sources_);
    // button() returns null for an id that is not in the group, which is how a model without a
    // source ends up in the other branch.
    if (QAbstractButton* radio = sources_->button(shown.checked_radio)) {
      radio->setChecked(true);
    } else if (sources_->checkedButton() != nullptr) {
      sources_->setExclusive(false);
      sources_->checkedButton()->setChecked(false);
      sources_->setExclusive(true);
    }
  }
  path_->setVisible(shown.path_visible);
  browse_->setVisible(shown.path_visible);
  devices_->setVisible(!shown.path_visible);
  // No blocker is needed here, as nothing is connected to this read-only edit.
  path_->setText(QString::fromStdString(shown.path_text));
  ShowChoices(*devices_, shown.devices);
  ShowChoices(*video_subtypes_, shown.video_subtypes);
  ShowChoices(*formats_, shown.formats);
  ShowChoices(*sizes_, shown.sizes);
  {
    const QSignalBlocker blocker(compress_);
    compress_->setChecked(shown.compress_checked);
  }
  compress_->setEnabled(shown.compress_enabled);
  for (std::size_t i = 0; i < rect_.size(); ++i) {
    const QString text = QString::fromStdString(shown.rect_texts[i]);
    // setText moves the cursor to the end, so an edit that already shows the text is left alone.
    // Typing 1 in front of 64 puts 164 in the model and in the edit, and the cursor stays behind
    // the 1.
    if (rect_[i]->text() != text) {
      const QSignalBlocker blocker(rect_[i]);
      rect_[i]->setText(text);
    }
    rect_[i]->setEnabled(shown.rect_enabled);
  }
  {
    // Checking either radio toggles the other as well, and loop_off_ would report that back to the
    // model.
    const QSignalBlocker on(loop_on_);
    const QSignalBlocker off(loop_off_);
    (shown.no_loop ? loop_off_ : loop_on_)->setChecked(true);
  }
  loop_on_->setEnabled(shown.loop_enabled);
  loop_off_->setEnabled(shown.loop_enabled);
  limit_->setText(QString::fromStdString(shown.limit_text));
  // Only the enabled look turns red; disabled controls keep the disabled colour.
  QPalette colours = palette();
  for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
    colours.setColor(group, QPalette::WindowText, shown.red_texts ? Qt::red : Qt::black);
  // Child widgets inherit the dialog's palette, so the labels and the limit text change colour
  // together.
  setPalette(colours);
  ok_->setEnabled(shown.ok_enabled);
}

}  // namespace lumora

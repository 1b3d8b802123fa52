/*
 * Lays out the image list editor and keeps its widgets a mirror of a ListEditModel. Button and
 * selection actions go to the model through Do, which then calls Render to draw the title, lines,
 * selection, speed, arrow buttons and preview from the model's state. Typed speed text is passed
 * on without a redraw, and Save closes the dialog once the model reports success. The two entry
 * functions create the file chooser and the model, and RunEditor adds the dialog; exec must start
 * the model before the first Render.
 */
#include "dialogs/qt/list_edit_dlg.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionGroupBox>

#include <algorithm>

#include "dialogs/qt/dialog_units.h"
#include "dialogs/qt/preview_area.h"
#include "dialogs/qt/preview_pictures.h"
#include "dialogs/qt/qt_file_chooser.h"
#include "resources/dialog_text_ids.h"
#include "resources/dialog_texts.h"
#include "resources/image_resources.h"

namespace lumora {
namespace {

using namespace dialog_text::list_editor;

QString Text(std::int32_t control) {
  return QString::fromStdString(DialogText(CListEdit::kTemplate, control));
}

// Pictures 137 and 139 of the active set, drawn at the preview's size.
QImage ResourcePicture(std::uint32_t id) {
  const std::optional<PictureResource> picture = Picture(id);
  // An id without a picture gives an empty text, so the preview is plain white.
  return TextPicture(picture ? QString::fromStdString(picture->text) : QString());
}

// The preview's place: its fixed size, centred in the frame of the "プレビュー" group, below
// the group's title however large the font draws it (clamped to the frame's top left corner).
// The frame is asked of the style, as the group itself does once it is polished.
QRect PreviewPlace(const QGroupBox& group) {
  QStyleOptionGroupBox option;
  option.initFrom(&group);
  option.text = group.title();
  option.textAlignment = group.alignment();
  option.lineWidth = 1;
  option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
  // subControlRect answers in the group's own coordinates; adding the group's position turns them
  // into the dialog's, which the preview needs as the group's sibling.
  const QRect frame =
      group.style()
          ->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, &group)
          .translated(group.pos());
  // Half of the spare room goes to the left: a frame 144 wide leaves 144 - 125 = 19, so the
  // preview starts 9 pixels in. A frame narrower than the preview gives a negative number, which
  // becomes 0.
  const int left = frame.left() + std::max(0, (frame.width() - kPreviewWidth) / 2);
  const int top = frame.top() + std::max(0, (frame.height() - kPreviewHeight) / 2);
  return QRect(left, top, kPreviewWidth, kPreviewHeight);
}

int RunEditor(ListEditModel& model, QtFileChooser& files, QWidget* parent) {
  CListEdit dialog(model, parent);
  // The model needs the chooser before the dialog exists, so the owner can only be set here. The
  // dialog is gone once this function returns, and the chooser must not open a box after that.
  files.set_owner(&dialog);
  return dialog.exec();
}

}  // namespace

int CreateImageList(MessagePort& messages, TextLocale locale, QWidget* parent) {
  // Declared before the model that uses it, because locals are destroyed in reverse order.
  QtFileChooser files;
  ListEditModel model(files, messages, locale);
  return RunEditor(model, files, parent);
}

int EditImageList(const std::filesystem::path& path, MessagePort& messages, TextLocale locale,
                  QWidget* parent) {
  QtFileChooser files;
  ListEditModel model(files, messages, locale);
  // A failed open returns before any editor is created, and the caller sees the same result as for
  // a cancel.
  if (model.OpenForEditing(path) != 0)
    return QDialog::Rejected;
  return RunEditor(model, files, parent);
}

CListEdit::CListEdit(ListEditModel& model, QWidget* parent) : QDialog(parent), model_(model) {
  setObjectName(QString::number(kTemplate));
  setWindowTitle(Text(dialog_text::kCaption));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  const DialogUnits du(font());
  setFixedSize(du.X(238), du.Y(217));

  const auto group = [&](std::int32_t text, QRect place) {
    auto* box = new QGroupBox(Text(text), this);
    box->setGeometry(place);
    return box;
  };
  const auto button = [&](int id, const QString& text, QRect place) {
    auto* created = new QPushButton(text, this);
    created->setObjectName(QString::number(id));
    created->setGeometry(place);
    // Focus on one of these buttons must not make it the default; that role stays with Save, set
    // below.
    created->setAutoDefault(false);
    return created;
  };
  // Group boxes first, so that the controls they frame are drawn above them.
  const QGroupBox* preview_group = group(kPreviewGroup, du.Rect(6, 6, 96, 66));
  group(kSpeedGroup, du.Rect(108, 6, 72, 30));
  group(kClearGroup, du.Rect(186, 6, 42, 30));
  group(kFilesGroup, du.Rect(108, 42, 120, 30));

  QPushButton* save = button(kSave, Text(kSave), du.Rect(62, 198, 50, 14));
  save->setDefault(true);
  QPushButton* cancel = button(kCancel, Text(kCancel), du.Rect(126, 198, 50, 14));

  list_ = new QListWidget(this);
  list_->setObjectName(QString::number(kList));
  list_->setGeometry(du.Rect(6, 78, 198, 114));
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

  QPushButton* add = button(kAdd, Text(kAdd), du.Rect(120, 54, 42, 14));
  QPushButton* remove = button(kDelete, Text(kDelete), du.Rect(174, 54, 42, 14));

  speed_ = new QLineEdit(this);
  speed_->setObjectName(QString::number(kSpeed));
  speed_->setGeometry(du.Rect(120, 18, 36, 14));
  // The pattern lets the edit be empty and sets no upper limit, so no range is enforced here.
  speed_->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), speed_));
  auto* unit = new QLabel(Text(kSpeedUnit), this);
  unit->setGeometry(du.Rect(162, 18, 12, 12));

  QPushButton* clear = button(kClear, Text(kClear), du.Rect(192, 18, 30, 14));
  up_ = button(kUp, Text(kUp), du.Rect(210, 84, 18, 36));
  down_ = button(kDown, Text(kDown), du.Rect(210, 150, 18, 36));

  preview_ = new PreviewArea(this);
  preview_->setObjectName(QStringLiteral("preview"));  // it has no control number
  // PreviewPlace reads the group's size and position, so the group must have its geometry by now.
  preview_->setGeometry(PreviewPlace(*preview_group));

  // Each call puts its second widget directly after its first, so these calls must stay in chain
  // order. Without them Tab would follow the order of creation.
  setTabOrder(save, cancel);
  setTabOrder(cancel, list_);
  setTabOrder(list_, add);
  setTabOrder(add, remove);
  setTabOrder(remove, speed_);
  setTabOrder(speed_, clear);
  setTabOrder(clear, up_);
  setTabOrder(up_, down_);

  connect(save, &QPushButton::clicked, this, &CListEdit::Save);
  connect(cancel, &QPushButton::clicked, this, &CListEdit::reject);
  connect(add, &QPushButton::clicked, this, [this] { Do([this] { model_.Add(); }); });
  connect(remove, &QPushButton::clicked, this, [this] { Do([this] { model_.Delete(); }); });
  connect(clear, &QPushButton::clicked, this, [this] { Do([this] { model_.Clear(); }); });
  connect(up_, &QPushButton::clicked, this, [this] { Do([this] { model_.MoveUp(); }); });
  connect(down_, &QPushButton::clicked, this, [this] { Do([this] { model_.MoveDown(); }); });
  connect(list_, &QListWidget::itemSelectionChanged, this, &CListEdit::ListSelectionChanged);
  // The previewed line is the current one, which may move after the selection did.
  connect(list_, &QListWidget::currentRowChanged, this, &CListEdit::ListSelectionChanged);
  // textEdited fires for the user's typing but not for setText, so the text Render writes does not
  // come back to the model.
  connect(speed_, &QLineEdit::textEdited, this,
          [this](const QString& text) { model_.set_speed_text(text.toStdString()); });
  FitTextWidths(*this);
}

int CListEdit::exec() {
  if (model_.Start() != 0)
    return QDialog::Rejected;
  // The constructor leaves the list and the preview empty; this fills them before the window
  // appears.
  Render();
  return QDialog::exec();
}

const QImage& CListEdit::preview_picture() const {
  return preview_->picture();
}

void CListEdit::keyPressEvent(QKeyEvent* event) {
  // Esc does nothing here: only Cancel and the close box leave without saving.
  if (event->key() == Qt::Key_Escape) {
    // The base class would turn Esc into reject(), so the event ends here.
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

template <typename Action>
void CListEdit::Do(Action action) {
  action();
  Render();
}

void CListEdit::Save() {
  // A nonzero result leaves the editor open; nothing is redrawn, since this does not go through
  // Do.
  if (model_.Save() == 0)
    accept();
}

// Passes the whole selection on each call, rows in ascending order, plus the current row, which is
// -1 when there is none. With rows 1 and 3 selected and 3 current, the model gets {1, 3} and 3.
// One click can fire both connected signals, so this may run twice for it.
void CListEdit::ListSelectionChanged() {
  std::vector<int> rows;
  for (int i = 0; i < list_->count(); ++i) {
    if (list_->item(i)->isSelected())
      rows.push_back(i);
  }
  Do([&] { model_.Select(rows, list_->currentRow()); });
}

void CListEdit::RenderLines() {
  // Without the blocker, the changes below would emit selection signals, and ListSelectionChanged
  // would feed a half-updated list back into the model and render again.
  const QSignalBlocker blocker(list_);
  const std::vector<std::string>& lines = model_.lines();
  // The items are rebuilt only when a line differs, so a mere selection change keeps them and the
  // scroll position. Equal counts are checked first, which keeps the index into lines within
  // range.
  bool same = list_->count() == static_cast<int>(lines.size());
  for (int i = 0; same && i < list_->count(); ++i)
    same = list_->item(i)->text().toStdString() == lines[static_cast<std::size_t>(i)];
  if (!same) {
    list_->clear();
    for (const std::string& line : lines)
      list_->addItem(QString::fromStdString(line));
  }
  // Indexed without a check, so the model must hold one flag for each line.
  const std::vector<bool>& selected = model_.selected();
  for (int i = 0; i < list_->count(); ++i) {
    const bool wanted = selected[static_cast<std::size_t>(i)];
    if (list_->item(i)->isSelected() != wanted)
      list_->item(i)->setSelected(wanted);
  }
  const int anchor = model_.anchor();
  // NoUpdate moves the current row without disturbing the selection just applied; the plain call
  // would select that row alone. A negative anchor leaves the current row as it is.
  if (anchor >= 0 && anchor != list_->currentRow())
    list_->setCurrentRow(anchor, QItemSelectionModel::NoUpdate);
}

void CListEdit::Render() {
  setWindowTitle(QString::fromStdString(model_.title()));
  RenderLines();
  const QString speed = QString::fromStdString(model_.speed_text());
  // setText moves the cursor to the end, so it is skipped while the user's own text already
  // matches.
  if (speed_->text() != speed)
    speed_->setText(speed);
  up_->setEnabled(model_.up_enabled());
  down_->setEnabled(model_.down_enabled());
  QImage picture;
  switch (model_.preview()) {
    case PreviewPicture::kNoImage:
      picture = ResourcePicture(kNoImagePicture);
      break;
    case PreviewPicture::kCannotPreview:
      picture = ResourcePicture(kNoPreviewPicture);
      break;
    case PreviewPicture::kDecoded:
      // The bitmap is dereferenced without a test, so the model must have one whenever it reports
      // kDecoded. A depth FrameImage does not support gives a null image, shown as plain white.
      picture = FrameImage(*model_.preview_bitmap());
      break;
  }
  preview_->Show(std::move(picture));
}

}  // namespace lumora

/*
 * Builds the about box in code from the dialog's text set and shows it modally. Places are given
 * in dialog units, which DialogUnits turns into pixels for the dialog's font. The child widgets
 * have the dialog as parent, so they are destroyed with it.
 */
#include "shell/qt/about_dlg.h"

#include <QLabel>
#include <QPushButton>

#include "core/termination_request.h"
#include "dialogs/qt/dialog_units.h"
#include "lumora_version.h"
#include "resources/dialog_text_ids.h"
#include "resources/dialog_texts.h"
#include "resources/string_table.h"
#include "shell/qt/app_icon.h"

namespace lumora {
namespace {

QString Text(std::int32_t control) {
  return QString::fromStdString(DialogText(CAboutDlg::kTemplate, control));
}

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QString::number(kTemplate));
  setWindowTitle(Text(dialog_text::kCaption));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  // The font is settled before DialogUnits is built from it; changing it later would leave the
  // places measured for another font.
  QFont dialog_font = font();
  dialog_font.setPointSize(9);
  setFont(dialog_font);
  const DialogUnits du(dialog_font);
  setFixedSize(du.X(225), du.Y(51));

  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("icon128"));
  const QRect icon_place = du.Rect(11, 17, 18, 21);
  // Only the position follows the font; the size stays 32 by 32 to match the pixmap.
  icon->setGeometry(icon_place.x(), icon_place.y(), 32, 32);
  icon->setPixmap(AppIcon().pixmap(32, 32));

  // The set's text names where the version goes; the version itself is the build's.
  auto* text = new QLabel(
      QString::fromStdString(FormatText(
          DialogText(CAboutDlg::kTemplate, dialog_text::about::kVersion), LUMORA2_VERSION)),
      this);
  text->setObjectName(QStringLiteral("version"));
  const QRect text_place = du.Rect(40, 15, 119, 8);
  // Grows past 8 units when the font needs more, so the text is not cut off.
  text->setGeometry(text_place.x(), text_place.y(), text_place.width(),
                    std::max(text_place.height(), text->sizeHint().height()));

  auto* ok = new QPushButton(Text(kOk), this);
  ok->setObjectName(QString::number(kOk));
  ok->setGeometry(du.Rect(168, 6, 50, 16));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

// exec blocks in an event loop of its own until the box closes, so no box is opened once
// termination is requested.
void OnAppAbout(QWidget* parent) {
  if (TerminationRequested())
    return;
  CAboutDlg dialog(parent);
  dialog.exec();
}

}  // namespace lumora

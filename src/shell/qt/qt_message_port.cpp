/*
 * Turns one MessageBox request into a modal QMessageBox and the pressed button back into a
 * MessageAnswer. Show() returns only once the box is answered, and its nested event loop keeps
 * timers and queued calls running meanwhile. If the tool has been asked to end, it returns the
 * same answer that closing the box would give.
 */
#include "shell/qt/qt_message_port.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

#include "core/termination_request.h"

namespace lumora {

MessageAnswer QtMessagePort::Show(const MessageBox& box) {
  // Once the tool is asked to end, no box opens: it is answered as closed.
  if (TerminationRequested())
    return box.buttons == MessageButtons::kOk      ? MessageAnswer::kOk
           : box.buttons == MessageButtons::kYesNo ? MessageAnswer::kNo
                                                   : MessageAnswer::kCancel;
  // With no active window the parent is null; exec() still makes the box modal.
  QMessageBox dialog(QApplication::activeWindow());
  dialog.setWindowTitle(QString::fromStdString(box.caption));
  dialog.setText(QString::fromStdString(box.text));
  switch (box.icon) {
    case MessageIcon::kNone:
      dialog.setIcon(QMessageBox::NoIcon);
      break;
    case MessageIcon::kError:
      dialog.setIcon(QMessageBox::Critical);
      break;
    case MessageIcon::kWarning:
      dialog.setIcon(QMessageBox::Warning);
      break;
    case MessageIcon::kInformation:
      dialog.setIcon(QMessageBox::Information);
      break;
    case MessageIcon::kQuestion:
      dialog.setIcon(QMessageBox::Question);
      break;
  }
  switch (box.buttons) {
    case MessageButtons::kOk:
      dialog.setStandardButtons(QMessageBox::Ok);
      dialog.setDefaultButton(QMessageBox::Ok);
      break;
    case MessageButtons::kOkCancel:
      dialog.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      // Enter gives the agreeing answer, here and for the Yes boxes below.
      dialog.setDefaultButton(QMessageBox::Ok);
      break;
    case MessageButtons::kYesNo:
      // Without a Cancel button, Qt takes the single No button as the escape button, so Escape
      // answers No.
      dialog.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      dialog.setDefaultButton(QMessageBox::Yes);
      break;
    case MessageButtons::kYesNoCancel:
      dialog.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      dialog.setDefaultButton(QMessageBox::Yes);
      break;
  }
  // Cancel has no case of its own: in a Yes/No/Cancel box, both the Cancel button and Escape reach
  // the default branch and give kCancel.
  switch (dialog.exec()) {
    case QMessageBox::Ok:
      return MessageAnswer::kOk;
    case QMessageBox::Yes:
      return MessageAnswer::kYes;
    case QMessageBox::No:
      return MessageAnswer::kNo;
    default:
      // The close box or Escape: the box's cancel, or for boxes without one, its only answer.
      return box.buttons == MessageButtons::kOk      ? MessageAnswer::kOk
             : box.buttons == MessageButtons::kYesNo ? MessageAnswer::kNo
                                                     : MessageAnswer::kCancel;
  }
}

}  // namespace lumora

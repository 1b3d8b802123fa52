#pragma once
// The one way any subsystem shows a message box. The window build implements it with real
// boxes, the non-interactive mode writes each box to standard error, and tests record them.

#include <string>

namespace lumora {

enum class MessageIcon { kNone, kError, kWarning, kInformation, kQuestion };
enum class MessageButtons { kOk, kOkCancel, kYesNo, kYesNoCancel };
enum class MessageAnswer { kOk, kCancel, kYes, kNo };

struct MessageBox {
  std::string caption;  // UTF-8; "Lumora2" unless the box names its own
  std::string text;     // UTF-8
  MessageIcon icon = MessageIcon::kNone;
  MessageButtons buttons = MessageButtons::kOk;
};

// The answer a box gives when nobody is there to click: its default button.
inline MessageAnswer DefaultAnswer(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::kOk:
    case MessageButtons::kOkCancel:
      return MessageAnswer::kOk;
    case MessageButtons::kYesNo:
    case MessageButtons::kYesNoCancel:
      return MessageAnswer::kYes;
  }
  return MessageAnswer::kOk;
}

class MessagePort {
 public:
  virtual ~MessagePort() = default;
  // Shows the box modally and returns the button chosen. Called on the main thread only.
  virtual MessageAnswer Show(const MessageBox& box) = 0;
};

}  // namespace lumora

#pragma once
// Real message boxes (QMessageBox), modal to the active window.

#include "core/message_port.h"

namespace lumora {

class QtMessagePort final : public MessagePort {
 public:
  MessageAnswer Show(const MessageBox& box) override;
};

}  // namespace lumora

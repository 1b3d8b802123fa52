// The reconnect after the listener reported that the board went down.
#include "board/board_session.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace lumora {

void BoardSession::Reconnect() {
  system_down_ = true;
  MessageBox question;
  question.caption = LoadString(string_id::kAppTitle);
  question.text = LoadString(string_id::kReconnectQuestion);
  question.icon = MessageIcon::kQuestion;
  question.buttons = MessageButtons::kYesNo;
  if (messages_.Show(question) != MessageAnswer::kYes) {
    // system_down stays set, so End does not talk to the board again.
    host_.PostCloseRequest();
    return;
  }
  StopListener();
  CloseDevice();
  if (Open(true) != 0) {
    host_.PostCloseRequest();
    return;
  }
  std::int32_t scratch = 0;
  SetConfigType(device_, 0, static_cast<std::int32_t>(host_.CurrentParamInfo().type), 0, 0,
                &scratch);
  ResetBlock();
  if (target_ == nullptr || StartListener(host_.CurrentParamInfo().board, *target_) != 0) {
    MessageBox box;
    box.caption = LoadString(string_id::kAppTitle);
    box.text = LoadString(string_id::kBoardInterfaceError);
    box.icon = MessageIcon::kError;
    messages_.Show(box);
    host_.PostCloseRequest();
    return;
  }
  system_down_ = false;
}

}  // namespace lumora

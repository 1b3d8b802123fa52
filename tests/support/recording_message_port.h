#pragma once
// A message port for tests: records every box and answers from a script (or the default button).

#include <deque>
#include <vector>

#include "core/message_port.h"

namespace lumora::testing {

class RecordingMessagePort final : public MessagePort {
 public:
  MessageAnswer Show(const MessageBox& box) override {
    shown.push_back(box);
    if (answers.empty())
      return DefaultAnswer(box.buttons);
    MessageAnswer answer = answers.front();
    answers.pop_front();
    return answer;
  }

  std::vector<MessageBox> shown;
  std::deque<MessageAnswer> answers;  // consumed in order; empty = default button
};

}  // namespace lumora::testing

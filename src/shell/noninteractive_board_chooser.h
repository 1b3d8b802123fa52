#pragma once
// The board selection without a person. The dialog is written to standard error as one line:
//   [<caption>] dialog 140: <entry>|<entry>|... selected <entry>
// and answered by one line of standard input: an empty line or the end of input is OK with the
// selected entry, "cancel" cancels, a board number selects that board's entry (a number that no
// entry holds leaves none selected, so OK shows kBadBoardNumber and the next line is read; when the
// input has ended by then, the choice ends as cancelled).

#include <cstdio>

#include "core/message_port.h"
#include "shell/startup_ports.h"

namespace lumora {

class NonInteractiveBoardChooser final : public BoardChooser {
 public:
  NonInteractiveBoardChooser(MessagePort& messages, std::FILE* in = stdin, std::FILE* out = stderr)
      : messages_(messages), in_(in), out_(out) {}
  std::optional<std::int32_t> ChooseBoard(std::span<const std::int32_t> boards,
                                          std::int32_t proposal) override;

 private:
  MessagePort& messages_;
  std::FILE* in_;
  std::FILE* out_;
};

}  // namespace lumora

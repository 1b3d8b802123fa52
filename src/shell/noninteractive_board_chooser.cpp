/*
 * Writes the choice once, then reads answers until one is accepted, cancelled or the input has run
 * out. An answer becomes an index into `boards`, and AcceptBoardEntry judges that index with the
 * message port at hand. The question is not written again after a refusal.
 */
#include "shell/noninteractive_board_chooser.h"

#include <string>

#include "core/command_line.h"
#include "core/text_convert.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "shell/board_choice.h"

namespace lumora {
namespace {

// One line without its line feed; false at the end of input.
bool ReadLine(std::FILE* in, std::string& line) {
  line.clear();
  int c;
  while ((c = std::fgetc(in)) != EOF && c != '\n')
    line.push_back(static_cast<char>(c));
  if (!line.empty() && line.back() == '\r')
    line.pop_back();
  // A last line without a line feed still counts: "7" at the end of input gives true, and the next
  // call gives false.
  return c != EOF || !line.empty();
}

}  // namespace

std::optional<std::int32_t> NonInteractiveBoardChooser::ChooseBoard(
    std::span<const std::int32_t> boards, std::int32_t proposal) {
  const std::vector<std::string> entries = BoardEntries(boards);
  const int initial = InitialBoardEntry(boards, proposal);
  std::string line = "[" + LoadString(string_id::kBoardChoiceCaption) + "] dialog 140: ";
  for (std::size_t i = 0; i < entries.size(); ++i)
    line += (i == 0 ? "" : "|") + entries[i];
  if (!entries.empty())
    line += " selected " + entries[static_cast<std::size_t>(initial)];
  line += "\n";
  std::fwrite(line.data(), 1, line.size(), out_);
  std::fflush(out_);

  std::string answer;
  // Kept between rounds: after a refused number, an empty line offers the same -1 again, not the
  // proposal.
  int selected = entries.empty() ? -1 : initial;
  bool refused = false;
  while (true) {
    const bool answered = ReadLine(in_, answer);
    if (!answered && refused)
      return std::nullopt;  // refused, and nobody is left to answer again
    if (answered && answer == "cancel")
      return std::nullopt;
    if (answered && !answer.empty()) {
      const std::int32_t board = ReadNumberArgument(ToUtf16(answer));
      // With boards {4, 7}, the number 7 gives 1 and 5 leaves -1.
      selected = -1;
      for (std::size_t i = 0; i < boards.size(); ++i) {
        if (boards[i] == board) {
          selected = static_cast<int>(i);
          break;
        }
      }
    }
    if (std::optional<std::int32_t> chosen = AcceptBoardEntry(boards, selected, messages_))
      return chosen;
    if (!answered)
      return std::nullopt;
    refused = true;
  }
}

}  // namespace lumora

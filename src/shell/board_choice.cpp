/*
 * Holds the board dialog's decisions as functions over one board list. The entry index ties them
 * together: the position in the texts from BoardEntries is what InitialBoardEntry returns and
 * AcceptBoardEntry takes, so all three need the same list in the same order.
 */
#include "shell/board_choice.h"

#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace lumora {

std::vector<std::string> BoardEntries(std::span<const std::int32_t> boards) {
  std::vector<std::string> entries;
  entries.reserve(boards.size());
  for (std::int32_t board : boards)
    entries.push_back(FormatString(string_id::kBoardEntry, board));
  return entries;
}

int InitialBoardEntry(std::span<const std::int32_t> boards, std::int32_t proposal) {
  for (std::size_t i = 0; i < boards.size(); ++i) {
    if (boards[i] == proposal)
      return static_cast<int>(i);
  }
  return 0;
}

std::optional<std::int32_t> AcceptBoardEntry(std::span<const std::int32_t> boards, int selected,
                                             MessagePort& messages) {
  // The range tests must precede the indexing. The unsigned cast lets one comparison refuse both
  // ends: board -1 becomes 4294967295 and exceeds 16, while 0 to 16 pass.
  if (selected < 0 || static_cast<std::size_t>(selected) >= boards.size() ||
      static_cast<std::uint32_t>(boards[static_cast<std::size_t>(selected)]) > kMaxChosenBoard) {
    messages.Show(MessageBox{LoadString(string_id::kAppTitle),
                             LoadString(string_id::kBadBoardNumber), MessageIcon::kError,
                             MessageButtons::kOk});
    return std::nullopt;
  }
  return boards[static_cast<std::size_t>(selected)];
}

}  // namespace lumora

#pragma once
// What the board selection dialog decides, without the dialog: its entries, the entry selected
// on opening, and whether OK may close it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/message_port.h"

namespace lumora {

// The largest board number the dialog accepts.
inline constexpr std::uint32_t kMaxChosenBoard = 16;

// One entry per board, in list order.
std::vector<std::string> BoardEntries(std::span<const std::int32_t> boards);
// The entry of `proposal`, or entry 0 when no entry holds it (also for an empty list).
int InitialBoardEntry(std::span<const std::int32_t> boards, std::int32_t proposal);
// OK with entry `selected` (-1: none). The chosen board, or none after string_id::kBadBoardNumber
// was shown (the dialog then stays open).
std::optional<std::int32_t> AcceptBoardEntry(std::span<const std::int32_t> boards, int selected,
                                             MessagePort& messages);

}  // namespace lumora

#pragma once
// The enabled and checked state of every command group. They change only through the
// transitions of core/command_transitions.h; the main frame applies them.

#include <cstdint>

namespace lumora {

// A signed 32-bit value; any value other than these four leaves a command's look as it was.
enum class CommandState : std::int32_t {
  kEnabled = 0,
  kEnabledChecked = 1,
  kDisabled = 2,
  kDisabledChecked = 3,
};

// One state per command group, with the commands it governs.
struct CommandStates {
  CommandState stretch = CommandState::kEnabled;      // 32783
  CommandState open = CommandState::kEnabled;         // 32784, 32806
  CommandState play = CommandState::kDisabled;        // 32774
  CommandState stop = CommandState::kDisabled;        // 32776
  CommandState pause = CommandState::kDisabled;       // 32775
  CommandState connect = CommandState::kDisabled;     // 32792
  CommandState capture = CommandState::kDisabled;     // 32804
  CommandState edit_list = CommandState::kDisabled;   // 32807
  CommandState step = CommandState::kDisabled;        // 32811, 32812
  CommandState create_list = CommandState::kEnabled;  // 32805
  CommandState mode_switch = CommandState::kEnabled;  // 32788
  CommandState standby = CommandState::kEnabled;      // 32822
  CommandState input_fix = CommandState::kEnabled;    // 32830, and the enabling of 32828

  bool operator==(const CommandStates&) const = default;
};

}  // namespace lumora

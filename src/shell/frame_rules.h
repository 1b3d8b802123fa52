#pragma once
// The main frame's rules that need no window: how a command state becomes the look of
// a menu item or toolbar button, the status panes' widths, and the window's place from and to
// the settings (with the repair of a place no screen shows).

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "core/app_settings.h"
#include "core/command_states.h"
#include "resources/command_ids.h"

namespace lumora {

struct CommandLook {
  bool enabled = true;
  bool checked = false;
  bool operator==(const CommandLook&) const = default;
};

// States 0 to 3 set the look; no state or any other value leaves `current`.
CommandLook ApplyState(std::optional<CommandState> state, CommandLook current);
// The look of `command` from its state in the table; 32828 follows only the
// enabling of `state_input_fix` and is never checked; commands outside the table keep `current`.
CommandLook LookFor(const CommandStates& states, CommandId command, CommandLook current);
// The commands whose states the frame applies once more when a drop-down menu opens (rule 2).
std::span<const CommandId> CommandsReappliedOnMenuOpen();

// The recorded widths of the four status panes: 180, 150, 150, 60 at start; panes 1 to 3 grow to
// the width of a wider text and never shrink.
class PaneWidths {
 public:
  static constexpr int kPanes = 4;
  static constexpr std::array<std::int32_t, kPanes> kInitial{180, 150, 150, 60};

  std::int32_t width(int pane) const { return widths_[static_cast<std::size_t>(pane)]; }
  // True when the pane grew to `text_width`.
  bool Fit(int pane, std::int32_t text_width);

 private:
  std::array<std::int32_t, kPanes> widths_ = kInitial;
};

struct WindowPlace {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool operator==(const WindowPlace&) const = default;
};

namespace frame_size {
inline constexpr std::int32_t kMinimum = 480;  // neither side can be made smaller
// How much of the window's top band a screen must show for the window to count as reachable.
inline constexpr std::int32_t kReachableWidth = 100;
inline constexpr std::int32_t kReachableBand = 30;
inline constexpr std::int32_t kRepairOffset = 20;  // a repaired window's place on its screen
}  // namespace frame_size

// The place the window opens at: "sx", "sy", "xlng", "ylng", repaired so that a usable window
// is on screen. `screens` are the screens' available areas, the primary first. A side below
// 480 becomes 480; a side larger than the largest screen becomes that screen's; a window whose
// top band (the place one grabs it by) no screen shows 100 x 30 pixels of moves to 20, 20 on
// the primary screen. Without screens the settings are taken as they are (sides at least 480).
WindowPlace InitialPlace(const AppSettings& settings, std::span<const WindowPlace> screens);

enum class WindowShow { kNormal, kMaximized, kMinimized };

// Place and state: normal records 5 and the place; maximised records 3 and keeps the
// last normal place; minimised records nothing.
void RecordPlace(WindowShow show, const WindowPlace& place, AppSettings& settings);

}  // namespace lumora

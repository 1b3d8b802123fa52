/*
 * Computes how the main frame looks and where it stands, without touching a window. Command states
 * pass through LookFor and ApplyState to become an enabled and a checked flag. InitialPlace reads
 * the window's place from the settings and RecordPlace writes it back, so both must agree on the
 * same four fields.
 */
#include "shell/frame_rules.h"

#include <algorithm>

#include "view/command_rules.h"

namespace lumora {

CommandLook ApplyState(std::optional<CommandState> state, CommandLook current) {
  if (!state)
    return current;
  switch (*state) {
    case CommandState::kEnabled:
      return {true, false};
    case CommandState::kEnabledChecked:
      return {true, true};
    case CommandState::kDisabled:
      return {false, false};
    case CommandState::kDisabledChecked:
      return {false, true};
  }
  return current;  // any other value: no change
}

CommandLook LookFor(const CommandStates& states, CommandId command, CommandLook current) {
  const std::optional<CommandState> state = StateOf(states, command);
  if (command != CommandId::kCaptureModeSettings)
    return ApplyState(state, current);
  // kEnabledChecked gives {true, true} here and {true, false} below. Without a state, the current
  // enabling is kept but the check mark is still dropped.
  const CommandLook input_fix = ApplyState(state, current);
  return {input_fix.enabled, false};
}

std::span<const CommandId> CommandsReappliedOnMenuOpen() {
  // Static storage keeps the returned span valid after the function ends.
  static constexpr std::array<CommandId, 14> kCommands{
      CommandId::kStretch,     CommandId::kOpenMovie,     CommandId::kOpenList,
      CommandId::kPlay,        CommandId::kStop,          CommandId::kPause,
      CommandId::kConnect,     CommandId::kScreenCapture, CommandId::kEditList,
      CommandId::kStepForward, CommandId::kStepBack,      CommandId::kCreateList,
      CommandId::kModeSwitch,  CommandId::kStandby};
  return kCommands;
}

bool PaneWidths::Fit(int pane, std::int32_t text_width) {
  // Pane 0 is refused along with out-of-range indexes, so it keeps its 180. For pane 1, a text of
  // 150 changes nothing, while 170 sets the width to 170 and returns true.
  if (pane < 1 || pane >= kPanes)
    return false;
  std::int32_t& width = widths_[static_cast<std::size_t>(pane)];
  if (text_width <= width)
    return false;
  width = text_width;
  return true;
}

namespace {

std::int32_t Overlap(std::int32_t a, std::int32_t a_length, std::int32_t b, std::int32_t b_length) {
  // 64-bit arithmetic keeps position plus length from overflowing. A window at -50, 480 wide, on a
  // screen from 0 to 1920 runs from 0 to 430, so 430 pixels overlap.
  const std::int64_t start = std::max<std::int64_t>(a, b);
  const std::int64_t end =
      std::min<std::int64_t>(std::int64_t{a} + a_length, std::int64_t{b} + b_length);
  return end > start ? static_cast<std::int32_t>(end - start) : 0;
}

bool Reachable(const WindowPlace& place, std::span<const WindowPlace> screens) {
  // One screen must show enough by itself; parts on two screens are not added up. The whole
  // 30-pixel band is required, so a window at y = -1 on a screen starting at 0 shows 29 and fails.
  return std::any_of(screens.begin(), screens.end(), [&](const WindowPlace& screen) {
    return Overlap(place.x, place.width, screen.x, screen.width) >= frame_size::kReachableWidth &&
           Overlap(place.y, frame_size::kReachableBand, screen.y, screen.height) >=
               frame_size::kReachableBand;
  });
}

}  // namespace

WindowPlace InitialPlace(const AppSettings& settings, std::span<const WindowPlace> screens) {
  WindowPlace place{settings.sx, settings.sy, std::max(settings.xlng, frame_size::kMinimum),
                    std::max(settings.ylng, frame_size::kMinimum)};
  if (screens.empty())
    return place;
  std::int32_t widest = 0;
  std::int32_t tallest = 0;
  for (const WindowPlace& screen : screens) {
    // Width and height are tracked apart, so the two limits may come from different screens.
    widest = std::max(widest, screen.width);
    tallest = std::max(tallest, screen.height);
  }
  // The minimum is applied last and wins: 2000 on a widest screen of 1920 becomes 1920, but a
  // widest screen of 400 still gives 480.
  place.width = std::max(std::min(place.width, widest), frame_size::kMinimum);
  place.height = std::max(std::min(place.height, tallest), frame_size::kMinimum);
  // Tested after the sizes are settled, because the width enters the overlap.
  if (!Reachable(place, screens)) {
    place.x = screens.front().x + frame_size::kRepairOffset;
    place.y = screens.front().y + frame_size::kRepairOffset;
  }
  return place;
}

void RecordPlace(WindowShow show, const WindowPlace& place, AppSettings& settings) {
  switch (show) {
    case WindowShow::kNormal:
      settings.maximized_window = 5;
      settings.sx = place.x;
      settings.sy = place.y;
      settings.xlng = place.width;
      settings.ylng = place.height;
      break;
    case WindowShow::kMaximized:
      settings.maximized_window = 3;
      break;
    case WindowShow::kMinimized:
      break;
  }
}

}  // namespace lumora

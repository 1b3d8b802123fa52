/*
 * Builds the view's shared state, seams and logic and ties them together by reference. Playback is
 * made before the stand-by service and screen capture, which are handed the engine, and ViewCore
 * comes last with every seam. A maker that is empty or returns null yields a Null implementation,
 * so each seam can be dereferenced without a check.
 */
#include "view/view_assembly.h"

namespace lumora {
namespace {

template <typename Null, typename Seam>
std::unique_ptr<Seam> OrNull(std::unique_ptr<Seam> seam) {
  return seam ? std::move(seam) : std::make_unique<Null>();
}

// What `maker` makes from `from`; the Null implementation when there is no maker or it made
// nothing.
template <typename Null, typename Seam, typename From>
std::unique_ptr<Seam> MakeOrNull(const std::function<std::unique_ptr<Seam>(const From&)>& maker,
                                 const From& from) {
  return OrNull<Null>(maker ? maker(from) : nullptr);
}

// Each dialog falls back on its own, so a maker may fill in just some of them.
ViewDialogs MakeDialogs(const std::function<ViewDialogs()>& maker) {
  ViewDialogs dialogs = maker ? maker() : ViewDialogs{};
  return {OrNull<NullStandbySettingsDialog>(std::move(dialogs.standby_settings)),
          OrNull<NullCaptureModeDialog>(std::move(dialogs.capture_mode)),
          OrNull<NullListEditor>(std::move(dialogs.list_editor))};
}

}  // namespace

// Members initialize in the order the header declares them. Shared() binds placement_ and
// Serving() dereferences playback_, so both must stay declared above the members built from them.
ViewAssembly::ViewAssembly(RunContext& context, MediaSources sources, const ViewPorts& ports,
                           const ViewSeamMakers& makers)
    : context_(context),
      sources_(sources),
      ports_(ports),
      placement_(context, state_, sources,
                 {ports.surface, ports.slider, ports.camera_list, ports.data_play_window}),
      playback_(MakeOrNull<NullPlaybackEngine>(makers.playback, Shared())),
      standby_(MakeOrNull<NullStandbyService>(makers.standby, Serving())),
      capture_port_(MakeOrNull<NullScreenCapture>(makers.capture, Serving())),
      dialogs_(MakeDialogs(makers.dialogs)),
      core_(Shared(), Seams()) {}

ViewShared ViewAssembly::Shared() {
  return {context_, state_, capture_, sources_, ports_, placement_};
}

ServingParts ViewAssembly::Serving() {
  return {context_, state_, capture_, sources_, ports_.serving(), *playback_};
}

ViewSeams ViewAssembly::Seams() {
  return {*playback_,
          *standby_,
          *capture_port_,
          *dialogs_.standby_settings,
          *dialogs_.capture_mode,
          *dialogs_.list_editor};
}

}  // namespace lumora

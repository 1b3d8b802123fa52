// StartStandby: the served source is opened and shown; nothing is written before the first
// task signal.
#include "serving/standby_server.h"

#include "core/command_transitions.h"
#include "serving/status_texts.h"

namespace lumora {

int StandbyServer::StartStandby() {
  RunContext& context = parts_.context;
  ServedState& state = parts_.state;
  StandbyStarted(context.command_states());
  // Stand-by always shows the picture fitted, never stretched.
  state.strip_hot = false;
  parts_.sources.movie.SetStretch(Stretch::kKeepAspect);
  parts_.sources.camera.set_stretch(Stretch::kKeepAspect);
  parts_.ports.status.SetStatusText(status_pane::kMode, ModeNameText(ViewMode::kStandby));
  state.source_failed = false;
  // Every way in has let go of the source shown before; nothing is shown until this start does.
  state.movie_open = state.camera_connected = false;
  // The name of a list picture shown before belongs to that list, not to the new source (a
  // list or folder sets its own when it shows its first picture).
  state.source_suffix.clear();
  // Nor do the size and position panes: each source writes the ones it has, and a failed start
  // writes none.
  parts_.ports.status.SetStatusText(status_pane::kPicture, {});
  parts_.ports.status.SetStatusText(status_pane::kPosition, {});
  switch (context.record().type) {
    case SourceType::kCamera:
      return camera_.Start();
    case SourceType::kMovie:
      return movie_.Start();
    case SourceType::kImageList:
    case SourceType::kFolder:
      return list_.Start();
    default:
      return nothing_.Start();
  }
}

}  // namespace lumora

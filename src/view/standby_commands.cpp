/*
 * Switches the view in and out of stand-by, for the user's command and for a host's restart.
 * Toggle reads the command's state and calls Enter or Leave; Enter asks for settings, releases the
 * shown source and starts stand-by, and a failed start runs back through Toggle into Leave.
 * RestartForHost takes similar steps without the dialog, with the listener stopped around them,
 * and reports a failure to its caller instead of leaving stand-by.
 */
#include "view/standby_commands.h"

#include "core/command_transitions.h"
#include "serving/status_texts.h"

namespace lumora {

void StandbyCommands::Toggle() {
  const CommandState standby = context_.command_states().standby;
  if (standby == CommandState::kEnabled || standby == CommandState::kDisabled)
    Enter();
  else if (standby == CommandState::kEnabledChecked || standby == CommandState::kDisabledChecked)
    Leave();
}

void StandbyCommands::Enter() {
  AppSettings& settings = context_.settings();
  // The dialog works on copies, so any answer but kOk leaves the current record and settings as
  // they were.
  ParamInfo record = context_.record();
  StandbyFormatSettings formats{settings.sub_type, settings.video_sub_type,
                                settings.compress_range};
  if (seams_.settings_dialog.Run(record, formats) != DialogAnswer::kOk)
    return;
  state_.source_suffix.clear();
  context_.ReplaceRecord(record);
  settings.sub_type = formats.sub_type;
  settings.video_sub_type = formats.video_sub_type;
  settings.compress_range = formats.compress_range;

  modes_.ReleaseShownSource();
  EnterUserStandby(settings);
  const int started = seams_.standby.StartStandby();
  // A failed host record may have left the board without a listener; stand-by needs one.
  ports_.board.EnsureListener();
  if (started != 0) {
    // Toggle picks Leave only for a checked state, so the command is marked checked before it
    // runs.
    StandbyChecked(context_.command_states());
    Toggle();  // which now leaves stand-by
    return;
  }
  ports_.status.SetStatusText(status_pane::kMode, ModeNameText(ViewMode::kStandby));
  ports_.status.SetStatusText(status_pane::kPosition, {});
  if (context_.record().type == SourceType::kMovie)
    placement_.LayOutMovieStandby();
  ports_.surface.Redraw();
}

void StandbyCommands::Leave() {
  state_.source_suffix.clear();
  modes_.ReleaseShownSource();
  switch (context_.settings().mode) {
    case SourceKind::kCamera:
      modes_.EnterCameraCaptureMode();
      break;
    case SourceKind::kImageListOrFolder:
    case SourceKind::kMovie:
      modes_.EnterDataPlayMode();
      break;
    default:
      break;
  }
  ports_.status.SetStatusText(status_pane::kPicture, {});
  ports_.status.SetStatusText(status_pane::kPosition, {});
  LeaveStandby(context_.settings());
  StandbyLeft(context_.command_states());
  ports_.surface.Redraw();
}

int StandbyCommands::RestartForHost() {
  HostRestartBegun(context_.command_states());
  ports_.board.StopListener();
  modes_.ReleaseShownSource();
  EnterHostStandby(context_.settings());
  const int started = seams_.standby.StartStandby();
  // The listener was stopped above; task signals go on being answered by `mode` after a failed
  // start, so a new one begins either way.
  ports_.board.Begin();
  // A failed start skips the layout and the redraw, but the listener has already begun again.
  if (started != 0)
    return -1;
  if (context_.record().type == SourceType::kMovie)
    placement_.LayOutMovieStandby();
  ports_.surface.Redraw();
  return 0;
}

}  // namespace lumora

#include "view/playback_commands.h"

#include "serving/status_texts.h"

namespace lumora {

PlaybackCommands::PlaybackCommands(const ViewParts& parts, std::unique_ptr<ListTimerPort> timer)
    : context_(parts.context),
      state_(parts.state),
      ports_(parts.ports),
      timer_(std::move(timer)),
      list_(parts, *timer_),
      movie_(parts) {}

PlaybackCommands::~PlaybackCommands() {
  timer_->Cancel();  // no tick may reach the list player once it is gone
}

bool PlaybackCommands::Play() {
  switch (context_.settings().mode) {
    case SourceKind::kImageListOrFolder:
      context_.command_states().capture = CommandState::kDisabled;
      if (list_.StartListPlayback() != 0)
        return true;  // the reader has reported it; nothing else changes
      ports_.status.SetStatusText(status_pane::kMode, ModeNameText(ViewMode::kDataPlay));
      break;
    case SourceKind::kMovie:
      if (!movie_.Play())
        return true;
      break;
    default:
      break;  // the command is disabled there
  }
  CommonEnd();
  return true;
}

void PlaybackCommands::CommonEnd() {
  CommandStates& states = context_.command_states();
  states.open = CommandState::kDisabled;
  states.pause = CommandState::kEnabled;
  states.stop = CommandState::kEnabled;
  states.play = CommandState::kDisabledChecked;
  states.edit_list = CommandState::kDisabled;
  state_.source_failed = false;
}

bool PlaybackCommands::Pause() {
  switch (context_.settings().mode) {
    case SourceKind::kImageListOrFolder:
      list_.TogglePause();
      break;
    case SourceKind::kMovie:
      movie_.TogglePause();
      break;
    default:
      break;
  }
  return true;
}

bool PlaybackCommands::Stop() {
  CommandStates& states = context_.command_states();
  switch (context_.settings().mode) {
    case SourceKind::kImageListOrFolder:
      list_.StopListPlayback();
      states.edit_list = CommandState::kEnabled;
      break;
    case SourceKind::kMovie:
      movie_.Stop();
      break;
    default:
      break;
  }
  state_.paused = false;
  states.open = CommandState::kEnabled;
  states.pause = CommandState::kDisabled;
  states.stop = CommandState::kDisabled;
  states.play = CommandState::kEnabled;
  states.capture = CommandState::kDisabled;
  for (const int pane :
       {status_pane::kMessage, status_pane::kMode, status_pane::kPicture, status_pane::kPosition})
    ports_.status.SetStatusText(pane, {});
  ports_.surface.Redraw();
  return true;
}

bool PlaybackCommands::StepForward() {
  list_.StepForward();
  return true;
}

bool PlaybackCommands::StepBack() {
  list_.StepBack();
  return true;
}

void PlaybackCommands::SliderMoved() {
  switch (context_.settings().mode) {
    case SourceKind::kImageListOrFolder:
      list_.SliderMoved();
      break;
    case SourceKind::kMovie:
      movie_.SliderMoved();
      break;
    default:
      break;
  }
}

}  // namespace lumora

/*
 * Sends each playback command to the source that the current mode selects, then does the part
 * common to the sources. The list and the movie share one set of command states and one pause
 * flag.
 */
#include "view/playback_commands.h"

#include "core/command_transitions.h"
#include "serving/status_texts.h"

namespace lumora {

// The timer must not be null, and it is declared before the list player, which holds a reference
// to it and so is destroyed first.
PlaybackCommands::PlaybackCommands(const PlaybackParts& parts, std::unique_ptr<ListTimerPort> timer)
    : context_(parts.context),
      state_(parts.state),
      ports_(parts.ports),
      timer_(std::move(timer)),
      list_(parts, *this, *timer_),
      movie_(parts) {}

PlaybackCommands::~PlaybackCommands() {
  timer_->Cancel();  // no tick may reach the list player once it is gone
}

PlayedSource& PlaybackCommands::Played() {
  // Looked up on each call, so changing the mode before Stop would stop a different source.
  switch (context_.settings().mode) {
    case SourceKind::kImageListOrFolder:
      return list_;
    case SourceKind::kMovie:
      return movie_;
    default:
      return nothing_;
  }
}

bool PlaybackCommands::Play() {
  // True is returned here too, so the result does not tell whether anything started.
  if (!Played().Play())
    return true;
  CommonEnd();
  return true;
}

void PlaybackCommands::CommonEnd() {
  PlayStarted(context_.command_states());
  state_.source_failed = false;
}

bool PlaybackCommands::Pause() {
  Played().TogglePause();
  return true;
}

bool PlaybackCommands::Stop() {
  Played().Stop();
  state_.paused = false;
  Stopped(context_.command_states());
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
  Played().SliderMoved();
}

}  // namespace lumora

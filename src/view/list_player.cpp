#include "view/list_player.h"

#include "core/command_transitions.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "serving/status_texts.h"
#include "sources/pictures/code_page.h"
#include "sources/pictures/image_decoder.h"
#include "view/display_layout.h"

namespace lumora {
namespace {

VideoRect ToVideoRect(const PixelRect& r) {
  return {r.x, r.y, r.x + r.width, r.y + r.height};
}

// " [name]": the entry's file name, after its last separator. Entries from a Windows host use
// backslashes, entries written here slashes; either ends the folder part.
std::string PictureNameSuffix(const std::string& entry) {
  const std::size_t separator = entry.find_last_of("\\/");
  const std::string name = separator == std::string::npos ? entry : entry.substr(separator + 1);
  return " [" + name + "]";
}

void ShowPlainBox(MessagePort& messages, const std::string& text) {
  messages.Show(
      MessageBox{LoadString(string_id::kAppTitle), text, MessageIcon::kNone, MessageButtons::kOk});
}

}  // namespace

ListPlayer::ListPlayer(const PlaybackParts& parts, PlaybackEngine& commands, ListTimerPort& timer)
    : context_(parts.context),
      state_(parts.state),
      ports_(parts.ports),
      placement_(parts.placement),
      commands_(commands),
      timer_(timer) {
  timer_.SetTickHandler([this] { ShowListFrame(); });
}

std::chrono::milliseconds ListPlayer::PeriodFor(std::int32_t speed_ms) {
  return speed_ms >= kMinPeriod.count() ? std::chrono::milliseconds(speed_ms) : kMinPeriod;
}

int ListPlayer::StartListPlayback() {
  const TextLocale locale = TextLocaleOfLang(context_.identity().lang);
  if (ReadImageList(state_.source_text, locale, ports_.messages, state_.list) != 0)
    return -1;
  if (ports_.slider.exists())
    ports_.slider.Destroy();
  ports_.slider.CreateForList(ToVideoRect(SliderRect(ports_.surface.client_area())),
                              state_.list.count - 1);
  timer_.Start(Period());
  PrepareListFrame(state_.list_index);  // the first tick's
  return 0;
}

bool ListPlayer::Play() {
  ListPlayStarting(context_.command_states());
  if (StartListPlayback() != 0)
    return false;  // the reader has reported it; nothing else changes
  ports_.status.SetStatusText(status_pane::kMode, ModeNameText(ViewMode::kDataPlay));
  return true;
}

void ListPlayer::Stop() {
  StopListPlayback();
  ListStopped(context_.command_states());
}

void ListPlayer::StopListPlayback() {
  // The ticks run on this thread: once cancelled, none is running or can start, so the list can
  // go at once (no grace period for a tick in flight).
  timer_.Cancel();
  prefetcher_.Drop();
  // The slider goes with the list, also before its first picture came.
  if (ports_.slider.exists())
    ports_.slider.Destroy();
  state_.list_shown = false;
  state_.frame_bitmap.reset();
  state_.frame_index = -1;
  if (!state_.list.entries.empty()) {
    state_.list.Clear();
    state_.list_index = 0;
  }
  ListPlaybackEnded(context_.command_states());
}

int ListPlayer::ShowListFrame() {
  const BmpList& list = state_.list;
  if (state_.list_index >= list.count || state_.list_index < 0)
    return 0;  // past the end: the last picture stays
  const std::string entry = list.entries[static_cast<std::size_t>(state_.list_index)];
  std::optional<FrameBitmap> picture = TakeOrDecode(state_.list_index, MapListPath(entry));
  if (!picture)
    return FailToRead(entry);
  state_.frame_bitmap = frames_.Share(std::move(*picture));
  state_.frame_index = state_.list_index;
  if (!state_.list_shown) {
    state_.list_shown = true;
    placement_.PlaceSlider();
    ports_.surface.Redraw();
  }
  if (!list.entries.empty()) {
    state_.source_suffix = PictureNameSuffix(entry);
    ports_.surface.Invalidate();
    ports_.status.SetStatusText(status_pane::kPicture,
                                FrameCounterText(state_.list_index, list.count - 1));
    if (ports_.slider.exists())
      ports_.slider.SetPosition(state_.list_index);
    if (!state_.paused) {
      ++state_.list_index;
      PrepareListFrame(state_.list_index);  // the next tick's
    }
  }
  return 0;
}

std::optional<FrameBitmap> ListPlayer::TakeOrDecode(std::int32_t index,
                                                    const std::filesystem::path& path) {
  if (std::optional<FrameBitmap> prepared = prefetcher_.Take(index, path)) {
    ++counts_.prepared;
    return prepared;
  }
  // Not prepared, or it failed ahead: decoding it now meets a failure here, where it is reported.
  ++counts_.decoded;
  FrameBitmap picture = frames_.Fresh();
  if (DecodeImageFile(path, picture))
    return picture;
  frames_.Recycle(std::move(picture));
  return std::nullopt;
}

void ListPlayer::PrepareListFrame(std::int32_t index) {
  if (index < 0 || index >= state_.list.count ||
      static_cast<std::size_t>(index) >= state_.list.entries.size())
    return;
  prefetcher_.Prepare(index, MapListPath(state_.list.entries[static_cast<std::size_t>(index)]));
}

int ListPlayer::FailToRead(const std::string& entry) {
  // Boxes, the timer and the slider are the window's: a served signal's failure runs there.
  int result = -1;
  ports_.window_thread.Run([&] { result = ReportReadFailure(entry); });
  return result;
}

int ListPlayer::ReportReadFailure(const std::string& entry) {
  timer_.Cancel();  // before any box, so that no tick comes while one is open
  AppSettings& settings = context_.settings();
  if (settings.wakeup_mode == WakeupMode::kUser) {
    state_.list_shown = false;
    if (ports_.slider.exists())
      ports_.slider.Destroy();
    commands_.Stop();
    state_.source_failed = true;
    LeaveStandby(settings);
    ShowPlainBox(ports_.messages, LoadString(string_id::kBitmapOpenFailed));
    ShowPlainBox(ports_.messages, LoadString(string_id::kQuitting));
    ports_.close.PostCloseRequest();
    return -1;
  }
  ShowPlainBox(ports_.messages, FormatString(string_id::kReadFailed, entry.c_str()));
  // The previous picture stays; `list_index` names the one that failed.
  if (settings.wakeup_mode != WakeupMode::kNone)
    return -1;  // stand-by: no timer runs and the playback commands stay withdrawn
  state_.paused = false;
  commands_.Pause();
  return -1;
}

void ListPlayer::TogglePause() {
  state_.paused = !state_.paused;
  ListPauseToggled(context_.command_states(), state_.paused);
  if (state_.paused) {
    timer_.Cancel();
  } else {
    timer_.Start(Period());
    PrepareListFrame(state_.list_index);  // the next tick's
  }
}

void ListPlayer::StepForward() {
  if (state_.list_index < state_.list.count - 1) {
    ++state_.list_index;
    ShowListFrame();
  }
}

void ListPlayer::StepBack() {
  const std::int32_t count = state_.list.count;
  if (state_.list_index <= 0)
    return;
  if (state_.list_index < count) {
    --state_.list_index;
    ShowListFrame();
  } else if (count > 1) {
    // Paused after the end was passed: `list_index` is one beyond the picture on screen.
    state_.list_index -= 2;
    ShowListFrame();
  }
}

void ListPlayer::SliderMoved() {
  prefetcher_.Drop();
  if (state_.paused) {
    state_.list_index = ports_.slider.position();
    ShowListFrame();
    return;
  }
  timer_.Cancel();
  state_.list_index = ports_.slider.position();
  timer_.Start(Period());
  PrepareListFrame(state_.list_index);  // the next tick's
}

}  // namespace lumora

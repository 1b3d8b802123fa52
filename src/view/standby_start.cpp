// StartStandby: the served source is opened and shown; nothing is written before the first
// task signal.
#include <filesystem>

#include "core/text_convert.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "sources/pictures/code_page.h"
#include "sources/pictures/folder_source.h"
#include "view/slider_model.h"
#include "view/standby_server.h"
#include "view/status_texts.h"

namespace lumora {
namespace {

void DisableAllButStandby(CommandStates& states) {
  for (CommandState* state :
       {&states.open, &states.play, &states.stop, &states.pause, &states.connect, &states.capture,
        &states.edit_list, &states.step, &states.stretch, &states.create_list, &states.mode_switch,
        &states.input_fix})
    *state = CommandState::kDisabled;
  states.standby = CommandState::kEnabledChecked;
}

}  // namespace

int StandbyServer::StartStandby() {
  RunContext& context = parts_.context;
  ViewState& state = parts_.state;
  DisableAllButStandby(context.command_states());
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
      return StartCamera();
    case SourceType::kMovie:
      return StartMovie();
    case SourceType::kImageList:
    case SourceType::kFolder:
      return StartPictures(context.record().type);
    default:
      return 0;  // no source to start
  }
}

void StandbyServer::ShowCameraFailure() {
  parts_.ports.messages.Show(MessageBox{"Lumora2 Error",
                                        LoadString(string_id::kCameraConnectFailed),
                                        MessageIcon::kError, MessageButtons::kOk});
}

int StandbyServer::StartCamera() {
  RunContext& context = parts_.context;
  ViewState& state = parts_.state;
  DSFunctionCam& camera = parts_.sources.camera;
  const ViewPorts& ports = parts_.ports;
  context.settings().mode = SourceKind::kCamera;
  camera.SetSettings(CameraSettingsFrom(context.settings()));
  if (camera.Init() != 0) {
    ShowCameraFailure();
    state.source_failed = true;
    return -1;
  }
  const std::vector<std::string> names = camera.EnumerateDevices();
  // The camera number is the record's first character as a digit; anything else names no camera.
  const std::u16string_view name = FieldText(context.record().param_name);
  const std::int32_t device = name.empty() ? -1 : static_cast<std::int32_t>(name[0]) - u'0';
  if (device < 0 || device >= static_cast<std::int32_t>(names.size())) {
    ShowCameraFailure();
    state.source_failed = true;
    ReleaseCamera(camera, ports.video_windows);
    return -1;
  }
  const ParamInfo& record = context.record();
  if (camera.Connect(device, record.xlng, record.ylng) != 0) {
    ReleaseCamera(camera, ports.video_windows);
    state.source_failed = true;
    return -1;
  }
  state.source_text = names[static_cast<std::size_t>(device)];
  camera.AttachVideoWindow(ports.video_windows.camera_window());
  camera.Run();
  ports.status.SetStatusText(status_pane::kPicture,
                             PictureSizeText(camera.video_width(), camera.video_height()));
  ports.status.SetStatusText(status_pane::kPosition, {});
  state.camera_connected = true;
  return 0;
}

int StandbyServer::StartMovie() {
  RunContext& context = parts_.context;
  ViewState& state = parts_.state;
  DSFunction& movie = parts_.sources.movie;
  const ViewPorts& ports = parts_.ports;
  context.settings().mode = SourceKind::kMovie;
  state.source_text = ToUtf8(FieldText(context.record().param_name));
  if (movie.Init() != 0)
    return MovieStartFailed();
  const DSFunction::OpenOptions options{context.settings().video_sub_type,
                                        PositionUnits::kFramesWhenAvailable};
  if (movie.OpenFile(std::filesystem::path(state.source_text), options) != 0)
    return MovieStartFailed();
  // The data play window holds the video and ignores the mouse; the movie stands on its first
  // frame and moves only when a task signal is served (or the slider is dragged).
  ports.data_play_window.Create();
  if (VideoWindowPort* window = ports.data_play_window.video_window())
    movie.AttachVideoWindow(*window);
  movie.Run();
  movie.Pause();
  ports.slider.CreateForMovie(VideoRect{}, movie.stop_position(),
                              SliderModel::FramesPerStepFor(movie.frame_format()));
  ports.status.SetStatusText(status_pane::kPicture,
                             PictureSizeText(movie.video_width(), movie.video_height()));
  ports.status.SetStatusText(status_pane::kPosition, MoviePositionText(0, movie.stop_position()));
  state.movie_open = true;
  context.command_states().input_fix = CommandState::kEnabled;
  ports.surface.Redraw();
  return 0;
}

// Stays in stand-by as a failed camera or list start does: every command but 32822 disabled,
// nothing served until a stand-by source is started. Falling back to data play here would let
// the user play a movie that the next task signal then writes into the board.
int StandbyServer::MovieStartFailed() {
  const ViewPorts& ports = parts_.ports;
  parts_.sources.movie.Release();
  parts_.state.source_failed = true;
  if (ports.slider.exists())
    ports.slider.Destroy();
  if (ports.data_play_window.exists())
    ports.data_play_window.Destroy();
  parts_.state.source_text.clear();
  ports.surface.Redraw();
  return -1;
}

int StandbyServer::StartPictures(SourceType type) {
  RunContext& context = parts_.context;
  ViewState& state = parts_.state;
  const ViewPorts& ports = parts_.ports;
  context.settings().mode = SourceKind::kImageListOrFolder;
  state.source_text = ToUtf8(FieldText(context.record().param_name));
  const int read =
      type == SourceType::kImageList
          ? ReadImageList(std::filesystem::path(state.source_text),
                          TextLocaleOfLang(context.identity().lang), ports.messages, state.list)
          : ScanImageFolder(state.source_text, ports.messages, state.list);
  if (read != 0) {
    state.source_failed = true;
    return -1;
  }
  ports.slider.CreateForList(VideoRect{}, state.list.count - 1);
  // Showing a picture then never moves the index; only a served signal does.
  state.paused = true;
  state.list_index = 0;
  if (parts_.playback.ShowListFrame() != 0)
    return -1;
  context.command_states().input_fix = CommandState::kEnabled;
  PrepareNextListFrame();
  return 0;
}

}  // namespace lumora

/*
 * Replaces the window, dialogs, video, board and services around the view with fakes that a test
 * can read and steer. Many of them write to one shared event log, so a test can check the order of
 * calls across ports, while plain public members hold the last values set and the answers to give.
 * ViewPortFakes owns the log and the port fakes and bundles them into one ViewPorts. The fakes of
 * the seams, playback, stand-by and the two dialogs, are made by the test itself.
 */
#pragma once
// Fakes of the view's ports and seams: they record what a user would have seen and answer what a
// user would have chosen.

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/command_states.h"
#include "core/param_info.h"
#include "core/text_convert.h"
#include "sources/camera/camera_video_surface.h"
#include "sources/common/board_image_writer.h"
#include "support/recording_message_port.h"
#include "view/list_timer.h"
#include "view/view_ports.h"
#include "view/view_seams.h"

namespace lumora::testing {

using EventLog = std::vector<std::string>;

// The four command states by their numbers, as the tables of expected states read.
constexpr CommandState k0 = CommandState::kEnabled;
// The names follow the numbers: 1 and 3 carry the check, 2 and 3 are disabled.
constexpr CommandState k1 = CommandState::kEnabledChecked;
constexpr CommandState k2 = CommandState::kDisabled;
constexpr CommandState k3 = CommandState::kDisabledChecked;

// Keeps the last text and tip of each pane. A pane missing from the map was never written, which
// differs from one set to an empty text.
class FakeStatus final : public StatusPanes {
 public:
  void SetStatusText(int pane, const std::string& text) override {
    panes[pane] = text;
    // A plain text drops the pane's old tip, so a stale one cannot pass for a tip of the new text.
    tips.erase(pane);
    if (on_set)
      on_set(pane, text);
  }
  void SetStatusTextWithTip(int pane, const std::string& text, const std::string& tip) override {
    // The tip is stored after this call because SetStatusText erases it. on_set therefore runs
    // before the new tip is there.
    SetStatusText(pane, text);
    tips[pane] = tip;
  }
  std::map<int, std::string> panes;
  std::map<int, std::string> tips;
  std::function<void(int pane, const std::string& text)> on_set;  // after each text is set
};

// Logs the two kinds of repaint request separately and reports whatever client size the test has
// set.
class FakeSurface final : public ViewSurface {
 public:
  explicit FakeSurface(EventLog& log) : log_(log) {}
  ClientArea client_area() const override { return client; }
  void Redraw() override { log_.push_back("redraw"); }
  void Invalidate() override { log_.push_back("invalidate"); }
  // The expected rectangles in the tests are worked out from this size. Changing it sends no
  // resize; the test has to call OnResized() itself.
  ClientArea client{1000, 543};

 private:
  EventLog& log_;
};

class FakeClose final : public CloseRequestPort {
 public:
  void PostCloseRequest() override { ++requests; }
  int requests = 0;
};

// Answers open-file dialogs from a queue, oldest first, and records each request, cancelled ones
// included.
class FakeFiles final : public FileDialogPort {
 public:
  std::optional<std::string> AskOpenFile(const OpenFileRequest& request) override {
    requests.push_back(request);
    // An empty queue answers as Cancel, so a test that forgets an answer sees nothing opened
    // rather than a crash.
    if (answers.empty())
      return std::nullopt;
    // Copied out before pop_front() destroys the queued element.
    std::optional<std::string> answer = answers.front();
    answers.pop_front();
    return answer;
  }
  std::vector<OpenFileRequest> requests;
  std::deque<std::optional<std::string>> answers;  // none = Cancel
};

// Keeps the slider's range and position without any widget. Destroy() leaves the old values
// readable, so exists() is what tells whether there is a slider.
class FakeSlider final : public SliderPort {
 public:
  explicit FakeSlider(EventLog& log) : log_(log) {}
  bool CreateForMovie(const VideoRect& r, std::int64_t stop, std::int32_t per_step) override {
    log_.push_back("slider-movie");
    exists_ = true;
    rect = r;
    // Whole steps only, with the remainder dropped: stop 100 with 3 per step gives 33. per_step
    // must not be zero.
    maximum = static_cast<std::int32_t>(stop / per_step);
    step = per_step;
    return true;
  }
  // The highest position is given directly here. step is left alone, so after a movie's slider it
  // keeps the movie's value.
  bool CreateForList(const VideoRect& r, std::int32_t highest) override {
    log_.push_back("slider-list");
    exists_ = true;
    rect = r;
    maximum = highest;
    return true;
  }
  bool exists() const override { return exists_; }
  void Destroy() override {
    // Destroying a slider that does not exist is allowed and leaves no event, so the log shows
    // real removals.
    if (exists_)
      log_.push_back("slider-destroy");
    exists_ = false;
  }
  void Place(const VideoRect& r) override {
    if (exists_)
      rect = r;
  }
  std::int32_t position() const override { return value; }
  // Stored as given, with no clamping to maximum.
  void SetPosition(std::int32_t p) override { value = p; }
  std::int32_t frames_per_step() const override { return step; }
  void SetDragging(bool d) override { dragging = d; }

  VideoRect rect;
  std::int32_t maximum = 0;
  std::int32_t value = 0;
  std::int32_t step = 1;
  bool dragging = false;

 private:
  EventLog& log_;
  bool exists_ = false;
};

// Behaves like a control that must be created first: entries, visibility, place and selection are
// ignored until Create(). Tests set selected directly to act as the user's choice.
class FakeCameraList final : public CameraListPort {
 public:
  explicit FakeCameraList(EventLog& log) : log_(log) {}
  bool Create(const VideoRect& r) override {
    log_.push_back("camera-list");
    exists_ = true;
    visible = true;
    rect = r;
    // A new list starts empty and with nothing selected, so nothing carries over from an earlier
    // one.
    entries.clear();
    selected = -1;
    return true;
  }
  bool exists() const override { return exists_; }
  void Destroy() override {
    if (exists_)
      log_.push_back("camera-list-destroy");
    // visible, entries and selected keep their last values; the two selection getters check
    // exists_ and so report nothing selected.
    exists_ = false;
  }
  void SetEntries(const std::vector<std::string>& names) override {
    if (exists_)
      entries = names;
  }
  void SetVisible(bool v) override {
    if (exists_)
      visible = v;
  }
  void Place(const VideoRect& r) override {
    if (exists_)
      rect = r;
  }
  void SelectFirst() override {
    // With no entries the selection stays as it is, -1 after Create().
    if (exists_ && !entries.empty())
      selected = 0;
  }
  int selected_index() const override { return exists_ ? selected : -1; }
  std::string selected_text() const override {
    // A test that sets selected must keep it below entries.size(), as the index is not checked
    // here.
    return exists_ && selected >= 0 ? entries[static_cast<std::size_t>(selected)] : "";
  }

  std::vector<std::string> entries;
  int selected = -1;
  bool visible = false;
  VideoRect rect;

 private:
  EventLog& log_;
  bool exists_ = false;
};

// Remembers where the movie picture was put and whether it is shown; frames handed to Present()
// are dropped.
class FakeVideoWindow final : public VideoWindowPort {
 public:
  ClientArea OwnerClientArea() const override { return owner; }
  bool Attach(const VideoRect& r) override {
    shown = true;
    rect = r;
    return true;
  }
  void Place(const VideoRect& r) override { rect = r; }
  void Present(std::shared_ptr<const DisplayImage>) override {}
  void Detach() override { shown = false; }
  ClientArea owner{1000, 543};
  VideoRect rect;
  bool shown = false;
};

class FakeDataPlayWindow final : public DataPlayWindowPort {
 public:
  explicit FakeDataPlayWindow(EventLog& log) : log_(log) {}
  bool Create() override {
    log_.push_back("data-play-window");
    exists_ = true;
    return true;
  }
  bool exists() const override { return exists_; }
  void Destroy() override {
    if (exists_)
      log_.push_back("data-play-window-destroy");
    exists_ = false;
  }
  void Place(const VideoRect& r) override { rect = r; }
  // Null until Create() and again after Destroy(), so a caller must create the window before it
  // asks for the video window inside.
  VideoWindowPort* video_window() override { return exists_ ? &window : nullptr; }
  VideoRect rect;
  FakeVideoWindow window;

 private:
  EventLog& log_;
  bool exists_ = false;
};

// Has a fixed owner size of 1000 x 543 that does not follow FakeSurface::client. MoveTo() changes
// the place but not whether the surface is shown.
class FakeCameraSurface final : public CameraVideoSurface {
 public:
  std::int32_t OwnerClientWidth() const override { return 1000; }
  std::int32_t OwnerClientHeight() const override { return 543; }
  bool ShowAt(const VideoRect& r) override {
    shown = true;
    rect = r;
    return true;
  }
  bool MoveTo(const VideoRect& r) override {
    rect = r;
    return true;
  }
  VideoRect rect;
  bool shown = false;
};

class FakeVideoWindows final : public VideoWindows {
 public:
  VideoWindowPort& movie_window() override { return movie; }
  CameraVideoSurface& camera_window() override { return camera; }
  // Clears just the flag; the last rectangle stays readable.
  void HideCameraWindow() override { camera.shown = false; }
  FakeVideoWindow movie;
  FakeCameraSurface camera;
};

// The board session and the picture writer in one: pictures a list, folder or camera writes are
// recorded with the remote commands around them.
class FakeBoardLink final : public BoardLink, public BoardImageWriter {
 public:
  explicit FakeBoardLink(EventLog& log) : log_(log) {}
  void Begin() override {
    log_.push_back("begin");
    listening = true;
  }
  // Leaves listening as it was: ending the session and stopping the listener are separate calls.
  void End() override { log_.push_back("end"); }
  void StopListener() override {
    log_.push_back("stop-listener");
    listening = false;
  }
  // Not logged, unlike Begin(), so tests tell the two apart by the log and read the result from
  // listening.
  void EnsureListener() override { listening = true; }
  bool listening = false;  // a listener runs (Begin or EnsureListener, until StopListener)

  // The board as the stand-by service sees it: writes recorded, answers kept in order.
  struct Write {
    std::int32_t image_id = 0;
    std::vector<std::uint8_t> header_and_colours;
    std::vector<std::uint8_t> rows;
  };
  // Comparable as a whole, so a test can check a list of responses in one expectation.
  struct Response {
    std::int32_t task_id = 0;
    std::int32_t status = 0;
    std::int32_t error = 0;
    bool operator==(const Response&) const = default;
  };
  std::int32_t WriteBMPImg(std::int32_t image_id, std::optional<BoardImageRect> /*rect*/,
                           const BitmapInfoHeader& header, std::span<const std::uint8_t> colours,
                           std::span<const std::uint8_t> rows) override {
    const BitmapInfoHeader::Bytes head = header.ToBytes();
    // The spans belong to the caller, so their bytes are copied. Header and colours end up in one
    // block, header first; the rectangle is not recorded.
    Write write{image_id, {head.begin(), head.end()}, {rows.begin(), rows.end()}};
    write.header_and_colours.insert(write.header_and_colours.end(), colours.begin(), colours.end());
    writes.push_back(std::move(write));
    // The write is recorded even when it is set to fail. A success leaves an earlier error in
    // place until ClearIPError().
    if (write_result != 0)
      last_error = write_error;
    return write_result;
  }
  std::int32_t NotifyImageWritten(std::int32_t image_id) override {
    notified.push_back(image_id);
    return 0;
  }
  std::int32_t GetElementImgID(std::int32_t image_id, std::int32_t element) override {
    // With elements = 2, image 5 has element images 105 and 205, and element 3 gives 0. With the
    // default of 0, element 1 already gives 0.
    return element <= elements ? image_id + 100 * element : 0;
  }
  void ClearIPError() override {
    log_.push_back("clear-error");
    last_error = 0;
  }
  std::int32_t GetIPLastError() override { return last_error; }
  void SignalRespons(std::int32_t task_id, std::int32_t status, std::int32_t error) override {
    responses.push_back({task_id, status, error});
  }
  void Reconnect() override { log_.push_back("reconnect"); }

  std::int32_t elements = 0;  // element images of every image
  std::int32_t write_result = 0;
  std::int32_t write_error = 0;
  std::int32_t last_error = 0;
  std::vector<Write> writes;
  std::vector<std::int32_t> notified;
  std::vector<Response> responses;

 private:
  EventLog& log_;
};

// The playback engine as the next issue will plug it in, reduced to a log.
class FakePlayback final : public PlaybackEngine {
 public:
  explicit FakePlayback(EventLog& log) : log_(log) {}
  bool Play() override { return Log("play"); }
  bool Pause() override { return Log("pause"); }
  bool Stop() override { return Log("stop"); }
  bool StepForward() override { return Log("step-forward"); }
  bool StepBack() override { return Log("step-back"); }
  void SliderMoved() override { Log("slider-moved"); }
  int StartListPlayback() override { return Log("start-list") ? 0 : -1; }
  void StopListPlayback() override { Log("stop-list"); }
  int ShowListFrame() override { return Log("show-list-frame") ? 0 : -1; }

 private:
  // Returns true so that each call can log and report success in one expression; the -1 branches
  // above are therefore not taken.
  bool Log(const char* what) {
    log_.push_back(what);
    return true;
  }
  EventLog& log_;
};

// The image list's timer, ticked by hand: Tick() is one timeout of a running timer.
class FakeListTimer final : public ListTimerPort {
 public:
  void SetTickHandler(std::function<void()> on_tick) override { on_tick_ = std::move(on_tick); }
  void Start(std::chrono::milliseconds p) override {
    // Starting a running timer just replaces the period and counts once more in starts.
    running = true;
    period = p;
    ++starts;
  }
  void Cancel() override { running = false; }
  void Tick(int times = 1) {
    // running is tested before each tick, so a handler that cancels the timer ends the loop early.
    // A handler must have been set before a started timer is ticked.
    for (int i = 0; i < times && running; ++i)
      on_tick_();
  }
  bool running = false;
  std::chrono::milliseconds period{0};
  int starts = 0;

 private:
  std::function<void()> on_tick_;
};

// Logs the start and gives the set result, but changes no command states, so a test that needs the
// stand-by check sets it itself.
class FakeStandby final : public StandbyService {
 public:
  explicit FakeStandby(EventLog& log) : log_(log) {}
  int StartStandby() override {
    log_.push_back("start-standby");
    return start_result;
  }
  void ServeTaskSignal(const TaskSignalEvent& event) override { served.push_back(event); }
  int start_result = 0;
  std::vector<TaskSignalEvent> served;

 private:
  EventLog& log_;
};

// Plays the user in the stand-by settings: OK overwrites the record and formats with the chosen
// ones, and any other answer leaves them alone. Runs are counted either way.
class FakeStandbyDialog final : public StandbySettingsDialogPort {
 public:
  DialogAnswer Run(ParamInfo& record, StandbyFormatSettings& formats) override {
    ++runs;
    if (answer == DialogAnswer::kOk) {
      record = chosen_record;
      formats = chosen_formats;
    }
    return answer;
  }
  DialogAnswer answer = DialogAnswer::kOk;
  ParamInfo chosen_record;
  StandbyFormatSettings chosen_formats;
  int runs = 0;
};

class FakeCaptureModeDialog final : public CaptureModeDialogPort {
 public:
  DialogAnswer Run(CaptureModeChoice& choice) override {
    // Taken before choice is overwritten, so shown holds what the view offered and not what was
    // chosen.
    shown = choice;
    if (answer == DialogAnswer::kOk)
      choice = chosen;
    return answer;
  }
  DialogAnswer answer = DialogAnswer::kOk;
  CaptureModeChoice shown;
  CaptureModeChoice chosen;
};

// Every port of the view as a fake, wired into one ViewPorts, for a fixture to derive from; the
// fakes exist before and outlive whatever the fixture builds on them.
// `record` naming `type` at `name` with `loop_mode`, served into a 64 x 48 rectangle: what the
// stand-by tests hand the view as a host's record.
inline ParamInfo StandbyRecord(ParamInfo record, SourceType type, const std::string& name,
                               std::int32_t loop_mode) {
  // record is a copy, so the caller's own stays unchanged and fields not set here keep their
  // values.
  record.type = type;
  record.loop_mode = loop_mode;
  record.xlng = 64;
  record.ylng = 48;
  SetFieldText(record.param_name, ToUtf16(name));
  return record;
}

// The serve runs on the test's thread, which is the window's: lent work runs at once.
class SameThread final : public WindowThread {
 public:
  // Run() returns after the work is done, so references the work captures stay valid throughout.
  void Run(const std::function<void()>& work) override { work(); }
};

struct ViewPortFakes {
  // Declared first because the fakes below keep a reference to it; members are built in this order
  // and destroyed in reverse.
  EventLog log_;
  FakeStatus status_;
  FakeSurface surface_{log_};
  FakeClose close_;
  RecordingMessagePort messages_;
  FakeFiles files_;
  FakeSlider slider_{log_};
  FakeCameraList camera_list_{log_};
  FakeDataPlayWindow data_play_{log_};
  FakeVideoWindows windows_;
  FakeBoardLink board_{log_};
  SameThread window_thread_;
  // Declared last so that the fakes passed to it have already been built. The order of the
  // arguments follows the members of ViewPorts.
  ViewPorts ports_{status_,      surface_,   close_,   messages_, files_,        slider_,
                   camera_list_, data_play_, windows_, board_,    window_thread_};
};

}  // namespace lumora::testing

#pragma once
// The seams between the view's commands and the pieces that do their work: the playback
// engine, the stand-by service, the screen capture and the three dialogs. The view calls them
// at their points and does nothing of their work itself.
//
// The Null implementations answer "not handled" or failure, so that a command whose piece is
// missing (a test that builds the view alone) does its own part up to the seam and no further.
// In a serving turn.

#include <cstdint>
#include <memory>
#include <string>

#include "board/task_signal.h"
#include "core/compress_range_setting.h"
#include "core/param_info.h"
#include "serving/serving_parts.h"
#include "serving/standby_service.h"

namespace lumora {

// Play, pause, stop, steps and the slider for movies and image lists.
class PlaybackEngine : public ListPictures {
 public:
  // Commands 32774, 32775, 32776, 32811, 32812; false when not handled.
  virtual bool Play() = 0;
  virtual bool Pause() = 0;
  virtual bool Stop() = 0;
  virtual bool StepForward() = 0;
  virtual bool StepBack() = 0;
  // The user moved the position slider (any kind of scroll).
  virtual void SliderMoved() = 0;
  // 0 playing, -1 the list could not be read (reported).
  virtual int StartListPlayback() = 0;
  virtual void StopListPlayback() = 0;
};

// The screen capture, command 32804.
class ScreenCapturePort {
 public:
  virtual ~ScreenCapturePort() = default;
  // False when not handled.
  virtual bool Capture() = 0;
};

enum class DialogAnswer {
  kOk,
  kCancel,
  kUnavailable,  // the dialog is not built: as Cancel
};

// The settings the stand-by settings dialog edits besides the record.
struct StandbyFormatSettings {
  std::uint32_t sub_type = 0;                          // "SubType"
  std::int32_t video_sub_type = 0;                     // "VideoSubType"
  CompressRange compress_range = CompressRange::kOff;  // "CompressRange"
};

// The stand-by settings dialog. The view owns one for its whole life.
class StandbySettingsDialogPort {
 public:
  virtual ~StandbySettingsDialogPort() = default;
  // Loads the dialog from `record` (LoadFromParamInfo) and `formats`, runs it modally and on OK
  // stores its values into both (StoreToParamInfo). Anything but kOk leaves both unchanged.
  virtual DialogAnswer Run(ParamInfo& record, StandbyFormatSettings& formats) = 0;
};

// What the capture mode dialog shows and returns.
struct CaptureModeChoice {
  bool change_settings = false;  // check box 1035, "CapModeFix"
  std::int32_t capture_mode = 0;
  std::int64_t frame_step = 1;  // as typed; the view clamps it to 1..1000
};

// The capture mode dialog.
class CaptureModeDialogPort {
 public:
  virtual ~CaptureModeDialogPort() = default;
  // Presets the dialog from `choice`; on OK `choice` holds the user's values.
  virtual DialogAnswer Run(CaptureModeChoice& choice) = 0;
};

// The image list editor, modal, owned by the view.
class ListEditorPort {
 public:
  virtual ~ListEditorPort() = default;
  virtual DialogAnswer CreateImageList() = 0;
  virtual DialogAnswer EditImageList(const std::string& path) = 0;
};

class NullPlaybackEngine final : public PlaybackEngine {
 public:
  bool Play() override { return false; }
  bool Pause() override { return false; }
  bool Stop() override { return false; }
  bool StepForward() override { return false; }
  bool StepBack() override { return false; }
  void SliderMoved() override {}
  int StartListPlayback() override { return -1; }
  void StopListPlayback() override {}
  int ShowListFrame() override { return -1; }
};

class NullScreenCapture final : public ScreenCapturePort {
 public:
  bool Capture() override { return false; }
};

class NullStandbySettingsDialog final : public StandbySettingsDialogPort {
 public:
  DialogAnswer Run(ParamInfo&, StandbyFormatSettings&) override {
    return DialogAnswer::kUnavailable;
  }
};

class NullCaptureModeDialog final : public CaptureModeDialogPort {
 public:
  DialogAnswer Run(CaptureModeChoice&) override { return DialogAnswer::kUnavailable; }
};

class NullListEditor final : public ListEditorPort {
 public:
  DialogAnswer CreateImageList() override { return DialogAnswer::kUnavailable; }
  DialogAnswer EditImageList(const std::string&) override { return DialogAnswer::kUnavailable; }
};

// The three dialogs, as their maker builds them; a null one stands for its Null implementation.
struct ViewDialogs {
  std::unique_ptr<StandbySettingsDialogPort> standby_settings;
  std::unique_ptr<CaptureModeDialogPort> capture_mode;
  std::unique_ptr<ListEditorPort> list_editor;
};

// Every seam of the view, as the composition root built them (view_assembly.h).
struct ViewSeams {
  PlaybackEngine& playback;
  StandbyService& standby;
  ScreenCapturePort& capture;
  StandbySettingsDialogPort& standby_dialog;
  CaptureModeDialogPort& capture_mode_dialog;
  ListEditorPort& list_editor;
};

}  // namespace lumora

/*
 * Keeps object addresses fixed while implementations change: a slot can be held by its port type,
 * and each call goes through an owning pointer to the current implementation, with arguments and
 * results passed on untouched. Plug moves the new implementation in and destroys the one before
 * it, so nothing else may keep a pointer to the old one, and a slot must not be replugged from
 * inside a call it is forwarding. Neither Plug nor the forwarding calls take a lock, so a swap on
 * one thread must not overlap a call on another.
 */
#pragma once
// One slot per seam: a stable object the view's pieces hold on to, forwarding to whatever
// implementation is plugged in (the Null one until another is). So a seam can be
// built from the view's parts after the view exists, without the pieces noticing.

#include <memory>
#include <string>
#include <utility>

#include "view/view_seams.h"

namespace lumora {

class PlaybackSlot final : public PlaybackEngine {
 public:
  // Takes ownership and must not be given null: the forwarding calls use engine_ unchecked, so the
  // next Play would dereference it.
  void Plug(std::unique_ptr<PlaybackEngine> engine) { engine_ = std::move(engine); }
  bool Play() override { return engine_->Play(); }
  bool Pause() override { return engine_->Pause(); }
  bool Stop() override { return engine_->Stop(); }
  bool StepForward() override { return engine_->StepForward(); }
  bool StepBack() override { return engine_->StepBack(); }
  void SliderMoved() override { engine_->SliderMoved(); }
  int StartListPlayback() override { return engine_->StartListPlayback(); }
  void StopListPlayback() override { engine_->StopListPlayback(); }
  int ShowListFrame() override { return engine_->ShowListFrame(); }
  void PrepareListFrame(std::int32_t index) override { engine_->PrepareListFrame(index); }

 private:
  // Set from construction, so a command that comes before any Plug still has an object to answer
  // it.
  std::unique_ptr<PlaybackEngine> engine_ = std::make_unique<NullPlaybackEngine>();
};

class StandbySlot final : public StandbyService {
 public:
  void Plug(std::unique_ptr<StandbyService> service) { service_ = std::move(service); }
  int StartStandby() override { return service_->StartStandby(); }
  void ServeTaskSignal(const TaskSignalEvent& event) override { service_->ServeTaskSignal(event); }
  std::string DescribeServing() override { return service_->DescribeServing(); }

 private:
  std::unique_ptr<StandbyService> service_ = std::make_unique<NullStandbyService>();
};

class ScreenCaptureSlot final : public ScreenCapturePort {
 public:
  void Plug(std::unique_ptr<ScreenCapturePort> capture) { capture_ = std::move(capture); }
  bool Capture() override { return capture_->Capture(); }

 private:
  std::unique_ptr<ScreenCapturePort> capture_ = std::make_unique<NullScreenCapture>();
};

class StandbySettingsDialogSlot final : public StandbySettingsDialogPort {
 public:
  void Plug(std::unique_ptr<StandbySettingsDialogPort> dialog) { dialog_ = std::move(dialog); }
  // Both arguments go by reference, so what the plugged dialog writes into them lands directly in
  // the caller's objects.
  DialogAnswer Run(ParamInfo& record, StandbyFormatSettings& formats) override {
    return dialog_->Run(record, formats);
  }

 private:
  std::unique_ptr<StandbySettingsDialogPort> dialog_ =
      std::make_unique<NullStandbySettingsDialog>();
};

class CaptureModeDialogSlot final : public CaptureModeDialogPort {
 public:
  void Plug(std::unique_ptr<CaptureModeDialogPort> dialog) { dialog_ = std::move(dialog); }
  DialogAnswer Run(CaptureModeChoice& choice) override { return dialog_->Run(choice); }

 private:
  std::unique_ptr<CaptureModeDialogPort> dialog_ = std::make_unique<NullCaptureModeDialog>();
};

class ListEditorSlot final : public ListEditorPort {
 public:
  void Plug(std::unique_ptr<ListEditorPort> editor) { editor_ = std::move(editor); }
  DialogAnswer CreateImageList() override { return editor_->CreateImageList(); }
  DialogAnswer EditImageList(const std::string& path) override {
    return editor_->EditImageList(path);
  }

 private:
  std::unique_ptr<ListEditorPort> editor_ = std::make_unique<NullListEditor>();
};

// Every seam of the view.
struct SeamSlots {
  // Members are destroyed in reverse order, list_editor first and playback last, each taking its
  // plugged implementation with it.
  PlaybackSlot playback;
  StandbySlot standby;
  ScreenCaptureSlot capture;
  StandbySettingsDialogSlot standby_dialog;
  CaptureModeDialogSlot capture_mode_dialog;
  ListEditorSlot list_editor;
};

}  // namespace lumora

#pragma once
// The camera source: lists the cameras and their formats, connects one at a chosen size and
// format, keeps its newest frame, writes that frame into board image memory and saves it as a
// BMP capture file. Every operation runs in a serving turn (the window's thread or the serving
// core's, one at a time); frames arrive on the grabber's capture thread. Results: 0 success, -1
// failure (reported here, once), 1 where stated.
//
// Life: constructed -> Init (0) -> initialized -> Connect (0) -> connected -> Release.
// EnumerateDevices and EnumerateFormats need Init only.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/camera_choice.h"
#include "core/compress_range_setting.h"
#include "core/message_port.h"
#include "sources/camera/camera_device.h"
#include "sources/camera/camera_format_table.h"
#include "sources/camera/camera_grabber.h"
#include "sources/camera/camera_video_surface.h"
#include "sources/camera/subtype_name_table.h"
#include "sources/common/bitmap_info_header.h"
#include "sources/common/board_image_writer.h"
#include "sources/common/fit_rect.h"

namespace lumora {

// The stored settings the camera source reads; the caller keeps them current.
struct CameraSettings {
  std::uint32_t sub_type = camera_subtype::kYuy2;      // "SubType": the camera's output format
  std::int32_t video_sub_type = 0;                     // "VideoSubType": 0 RGB24, 1 YUY2
  CompressRange compress_range = CompressRange::kOff;  // "CompressRange"
  CameraChoice camera_choice;  // the stored choice that Connect follows (empty: the number alone)
};

class DSFunctionCam {
 public:
  static constexpr std::int32_t kMaxDevices = 10;
  static constexpr std::size_t kNameUnits = 259;  // UTF-16 units a device name keeps
  // The view's text strip below the video.
  static constexpr std::int32_t kTextStripHeight = 18;
  // How long a board write or save waits for the first frame of a stream that just started.
  static constexpr std::chrono::milliseconds kFirstFrameWait{2000};

  explicit DSFunctionCam(MessagePort& messages, CameraEnumerator enumerator = ListSystemCameras);
  ~DSFunctionCam();
  DSFunctionCam(const DSFunctionCam&) = delete;
  DSFunctionCam& operator=(const DSFunctionCam&) = delete;

  void SetSettings(const CameraSettings& settings) { settings_ = settings; }
  const CameraSettings& settings() const { return settings_; }

  // 0 cameras found; 1 no camera (nothing created, no message); -1 failed (reported).
  // Calling it again starts from a released state.
  int Init();
  void Release();

  // Names "デバイス%d : %s" of at most kMaxDevices cameras, in the list's order.
  const std::vector<std::string>& EnumerateDevices();
  // The ids of the same cameras (CameraEntry::id), in the same order.
  std::vector<std::string> DeviceIds() const;
  // The list index that camera number `device` stands for: the index of the stored choice's
  // camera while `device` is the choice's number and that camera is listed, else `device`.
  std::int32_t ChosenDevice(std::int32_t device) const;
  // Fills `table` with the formats of camera `device`: 0, or -1 when it cannot be opened.
  int EnumerateFormats(std::int32_t device, CameraFormatTable& table);
  // The same, and `size_range` gets the device's size range when it takes any size in one
  // (else it is emptied).
  int EnumerateFormats(std::int32_t device, CameraFormatTable& table,
                       std::optional<CameraSizeRange>* size_range);
  // What camera `device` tells about itself (CameraDevice::Describe): 0; 1 when it tells
  // nothing; -1 when it cannot be opened (reported).
  int DescribeDevice(std::int32_t device, std::vector<CameraFact>& facts);
  // Opens camera ChosenDevice(device) at width x height in the "SubType" format (or, when it
  // does not offer that, in its current format after a warning) and prepares frames in the
  // "VideoSubType" format. A format whose frames cannot be converted is refused with a message
  // naming it, and the camera is closed again. 0 or -1.
  int Connect(std::int32_t device, std::int32_t width, std::int32_t height);
  // Sets the first format of the device being connected with this size and the "SubType" code;
  // a device that takes any size in a range takes this size in it as well. 0 or -1 (no
  // message).
  int SelectFormat(std::int32_t width, std::int32_t height);
  // Starts the frames: -1 when not connected or the stream cannot start (reported), else 0.
  int Run();

  // The rectangle in which to show the video in a width x height area; updates fit_mode and
  // video_rect.
  VideoRect FitRect(std::int32_t width, std::int32_t height);
  // Shows the video in `surface` at the fitted rectangle of its owner's client area less the
  // text strip. 0, or -1 when not connected or the surface refuses. The surface must stay alive
  // until Release or DetachVideoWindow.
  int AttachVideoWindow(CameraVideoSurface& surface);
  void DetachVideoWindow(const CameraVideoSurface& surface);
  // Refits for a client area of this size and moves the attached video window there.
  void ResizeVideo(std::int32_t client_width, std::int32_t client_height);

  // Writes the newest frame into board image `image_id` (no rectangle), straight from the
  // grabber's frame unless the range expansion must change it. 0 when not connected; otherwise
  // the board write's result, or -1 when no frame could be taken (reported).
  int WriteFrameToBoard(BoardImageWriter& board, std::int32_t image_id);
  // Saves the newest frame as a BMP capture file (grabber form). 0 saved or not connected; -1.
  int SaveFrame(const std::filesystem::path& path);

  // For the video window and tools: the newest frame (nullptr when there is none) and a wait for
  // a frame newer than `sequence` (true when one came within `limit`).
  std::shared_ptr<const CameraSample> CurrentFrame() const;
  bool WaitForFrameAfter(std::uint64_t sequence, std::chrono::milliseconds limit) const;
  // The sequence number of the frame the last board write or save took (0: none yet).
  std::uint64_t taken_sequence() const { return taken_sequence_; }

  // The list index of the camera connected last (-1: none since Init).
  std::int32_t connected_device() const { return connected_device_; }
  bool initialized() const { return initialized_; }
  bool connected() const { return connected_; }
  std::int32_t device_count() const { return device_count_; }
  const std::vector<std::string>& device_names() const { return device_names_; }
  // Header of the connected format as the grabber delivers it (video_info).
  const BitmapInfoHeader& video_info() const { return video_info_; }
  std::int32_t video_width() const { return video_width_; }
  std::int32_t video_height() const { return video_height_; }
  Stretch stretch() const { return stretch_; }
  void set_stretch(Stretch stretch) { stretch_ = stretch; }
  FitMode fit_mode() const { return fit_mode_; }
  const VideoRect& video_rect() const { return video_rect_; }

 private:
  // Opens camera `device`; reports a failure.
  int SelectDevice(std::int32_t device, std::unique_ptr<CameraDevice>& opened);
  // What a board write and a save both begin with: the newest frame, which matches the
  // connected format; reports a failure.
  int TakeSample(std::shared_ptr<const CameraSample>& sample);

  MessagePort& messages_;
  CameraEnumerator enumerator_;
  CameraSettings settings_;

  bool initialized_ = false;
  bool connected_ = false;
  std::int32_t device_count_ = 0;
  std::vector<std::string> device_names_;
  CameraEntries cameras_;                 // the device list of the last Init
  std::unique_ptr<CameraDevice> device_;  // the device being connected
  std::unique_ptr<CameraGrabber> grabber_;
  CameraVideoSurface* video_window_ = nullptr;  // not owned
  BitmapInfoHeader video_info_;
  std::int32_t video_width_ = 0;
  std::int32_t video_height_ = 0;
  Stretch stretch_ = Stretch::kKeepAspect;
  std::uint64_t taken_sequence_ = 0;
  std::int32_t connected_device_ = -1;
  FitMode fit_mode_ = FitMode::kExactAspect;
  VideoRect video_rect_;
};

}  // namespace lumora

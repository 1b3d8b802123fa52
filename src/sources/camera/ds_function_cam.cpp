/*
 * Turns a list of cameras into a connected stream whose newest frame can be written to board
 * memory or saved to a file. Init stores the camera list, and every later call addresses a camera
 * by its index in that list. Connect opens the device, settles its format, builds a converter for
 * that format and hands device and converter to the grabber, which Run then starts. Board writes
 * and saves both fetch their frame through TakeSample, which relies on connected_ implying a live
 * grabber_.
 */
#include "sources/camera/ds_function_cam.h"

#include "sources/common/frame_bitmap.h"

#include <algorithm>
#include <cerrno>
#include <new>

#include "core/system_error.h"
#include "core/text_convert.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "sources/camera/camera_pixel_formats.h"
#include "sources/common/capture_file.h"
#include "sources/common/compress_range.h"

namespace lumora {
namespace {

// Cuts a UTF-8 text to `units` UTF-16 units without splitting a surrogate pair.
std::string CutToUnits(const std::string& text, std::size_t units) {
  // The limit counts UTF-16 units, so the text has to be measured in that form rather than in
  // UTF-8 bytes.
  std::u16string wide = ToUtf16(text);
  if (wide.size() <= units)
    return text;
  std::size_t keep = units;
  // A high surrogate in the last kept place would lose its partner, so it is dropped as well: with
  // a limit of 259 and a high surrogate at index 258, 258 units remain.
  if (keep > 0 && wide[keep - 1] >= 0xD800 && wide[keep - 1] <= 0xDBFF)
    --keep;
  wide.resize(keep);
  return ToUtf8(wide);
}

}  // namespace

DSFunctionCam::DSFunctionCam(MessagePort& messages, CameraEnumerator enumerator)
    : messages_(messages), enumerator_(std::move(enumerator)) {}

DSFunctionCam::~DSFunctionCam() {
  Release();
}

// The list and initialized_ are set only when a camera was found; with results 1 and -1 the object
// stays in its released state.
int DSFunctionCam::Init() {
  Release();
  if (!enumerator_) {
    ReportFailure(messages_, MessageIcon::kError, kNoSystemReason, string_id::kVideoInterfaceError);
    return -1;
  }
  CameraEntries cameras;
  // A camera list that cannot be read counts as no camera, like an empty one.
  if (enumerator_(cameras) != 0 || cameras.empty())
    return 1;
  cameras_ = std::move(cameras);
  initialized_ = true;
  return 0;
}

// Also serves as the first step of Init and as the destructor, so it must work in any state,
// including a second call in a row. The settings and the stretch choice are kept for the next
// connection.
void DSFunctionCam::Release() {
  // The capture thread ends before the device it reads is closed.
  grabber_.reset();
  device_.reset();
  video_window_ = nullptr;
  cameras_.clear();
  device_names_.clear();
  device_count_ = 0;
  video_info_ = BitmapInfoHeader{};
  connected_device_ = -1;
  initialized_ = false;
  connected_ = false;
}

// Rebuilds the member list on each call, so the returned reference shows new contents after the
// next call and is empty after Release.
const std::vector<std::string>& DSFunctionCam::EnumerateDevices() {
  device_names_.clear();
  const std::size_t count = std::min<std::size_t>(cameras_.size(), kMaxDevices);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string name = FormatString(string_id::kCameraDeviceEntry, static_cast<int>(i),
                                          cameras_[i].card_name.c_str());
    device_names_.push_back(CutToUnits(name, kNameUnits));
  }
  device_count_ = static_cast<std::int32_t>(device_names_.size());
  return device_names_;
}

std::vector<std::string> DSFunctionCam::DeviceIds() const {
  std::vector<std::string> ids;
  const std::size_t count = std::min<std::size_t>(cameras_.size(), kMaxDevices);
  for (std::size_t i = 0; i < count; ++i)
    ids.push_back(cameras_[i].id);
  return ids;
}

// Keeps a stored choice on the same camera when the list order has changed. If the choice is
// number 2 and its id is now found at index 0, device 2 gives 0, while device 1 is returned
// unchanged. A chosen camera that is not listed falls back to the plain number.
std::int32_t DSFunctionCam::ChosenDevice(std::int32_t device) const {
  const CameraChoice& choice = settings_.camera_choice;
  if (choice.empty() || device != choice.number)
    return device;
  const std::size_t count = std::min<std::size_t>(cameras_.size(), kMaxDevices);
  for (std::size_t i = 0; i < count; ++i) {
    if (cameras_[i].id == choice.id)
      return static_cast<std::int32_t>(i);
  }
  return device;
}

// On success the caller owns the device in `opened`; on failure `opened` is null, because whatever
// it held is released before the checks.
int DSFunctionCam::SelectDevice(std::int32_t device, std::unique_ptr<CameraDevice>& opened) {
  opened.reset();
  // Only listed cameras can be chosen: a number past the list binds nothing rather than
  // another camera.
  if (!initialized_ || device < 0 || device >= kMaxDevices ||
      static_cast<std::size_t>(device) >= cameras_.size()) {
    ReportFailure(messages_, MessageIcon::kError, kNoSystemReason, string_id::kVideoInterfaceError);
    return -1;
  }
  // Stays 0 when the opener fails without giving a reason; the report then uses kNoSystemReason.
  int error = 0;
  opened = cameras_[static_cast<std::size_t>(device)].open(error);
  if (!opened) {
    ReportFailure(messages_, MessageIcon::kError, error != 0 ? error : kNoSystemReason,
                  string_id::kVideoInterfaceError);
    return -1;
  }
  return 0;
}

int DSFunctionCam::EnumerateFormats(std::int32_t device, CameraFormatTable& table) {
  return EnumerateFormats(device, table, nullptr);
}

// Failing to list any formats is not an error here: the result is still 0 and the table keeps its
// earlier rows, since it is cleared only once there are formats to put in.
int DSFunctionCam::EnumerateFormats(std::int32_t device, CameraFormatTable& table,
                                    std::optional<CameraSizeRange>* size_range) {
  if (size_range != nullptr)
    size_range->reset();
  // Listing needs no exclusive access, so a camera another instance streams can be listed.
  std::unique_ptr<CameraDevice> listed;
  if (SelectDevice(device, listed) != 0)
    return -1;
  // The device is asked for its range only when the caller wants one; otherwise the test stops at
  // the null pointer.
  if (CameraSizeRange range; size_range != nullptr && listed->SizeRange(range) == 0)
    *size_range = range;
  std::vector<CameraFormat> formats;
  if (listed->ListFormats(formats) != 0 || formats.empty())
    return 0;
  table.Clear();
  for (const CameraFormat& format : formats) {
    if (FrameSizeAllowed(format.width, format.height))  // larger sizes are not offered
      table.Add(format.width, format.height, format.subtype);
  }
  return 0;
}

int DSFunctionCam::DescribeDevice(std::int32_t device, std::vector<CameraFact>& facts) {
  facts.clear();
  std::unique_ptr<CameraDevice> described;
  if (SelectDevice(device, described) != 0)
    return -1;
  return described->Describe(facts) == 0 ? 0 : 1;
}

// connected_ becomes true only at the very end, so each early return leaves the source
// unconnected. The old grabber goes first because it owns the previous device, which may be the
// very camera about to be opened.
int DSFunctionCam::Connect(std::int32_t device, std::int32_t width, std::int32_t height) {
  grabber_.reset();
  connected_ = false;
  // Only here is the stored choice applied; the listing methods take the index as given.
  // connected_device_ later records the translated index.
  device = ChosenDevice(device);
  if (SelectDevice(device, device_) != 0)
    return -1;
  if (SelectFormat(width, height) != 0) {
    ShowToolMessage(messages_, MessageIcon::kWarning,
                    FormatString(string_id::kCameraSizeRefused, width, height));
  }
  // The format is read back instead of assumed, because after a refused size the device still runs
  // in a format of its own.
  CameraFormat current;
  const int read = device_->CurrentFormat(current);
  if (read == 0 && !ConverterTakes(current.pixel_format)) {
    ShowToolMessage(
        messages_, MessageIcon::kError,
        FormatString(string_id::kCameraFormatRefused, CameraFormatLabel(current.subtype).c_str()));
    device_.reset();
    return -1;
  }
  std::unique_ptr<CameraFrameConverter> converter;
  if (read != 0 || CameraFrameConverter::Create(
                       current, GrabberVideoSubtype(settings_.video_sub_type), converter) != 0) {
    ReportFailure(messages_, MessageIcon::kError, read, string_id::kVideoInterfaceError);
    device_.reset();
    return -1;
  }
  // Size and header come from the converter's output, not from the camera's format, since this is
  // what the frames handed out will look like.
  video_info_ = converter->output_header();
  video_width_ = video_info_.width;
  video_height_ = video_info_.height;
  // The grabber takes ownership, so device_ is null from here on and SelectFormat returns -1
  // outside Connect.
  grabber_ = std::make_unique<CameraGrabber>(std::move(device_), std::move(converter));
  connected_device_ = device;
  connected_ = true;
  return 0;
}

int DSFunctionCam::SelectFormat(std::int32_t width, std::int32_t height) {
  if (!device_)
    return -1;
  std::vector<CameraFormat> formats;
  if (device_->ListFormats(formats) != 0)
    return -1;
  // Several entries can share a size and subtype while differing in pixel_format, as MJPG and JPEG
  // do, so a refused entry does not end the search.
  for (const CameraFormat& format : formats) {
    if (format.width != width || format.height != height || format.subtype != settings_.sub_type)
      continue;
    if (device_->SetFormat(format) == 0)
      return 0;
  }
  // A device with size ranges lists a few sizes of each format but takes any size in range.
  CameraSizeRange range;
  if (device_->SizeRange(range) != 0 || !range.Contains(width, height))
    return -1;
  // A listed entry only supplies the pixel format here. With YUY2 listed at 640x480 and a range
  // that contains 800x600, the device is asked for 800x600 in that entry's pixel format. The first
  // entry of the subtype decides the result.
  for (const CameraFormat& format : formats) {
    if (format.subtype == settings_.sub_type)
      return device_->SetFormat({width, height, format.subtype, format.pixel_format}) == 0 ? 0 : -1;
  }
  return -1;
}

// A failed start leaves connected_ set, so Run can be called again without a new Connect.
int DSFunctionCam::Run() {
  if (!connected_)
    return -1;
  const int started = grabber_->Start();
  if (started != 0) {
    ReportFailure(messages_, MessageIcon::kError, started, string_id::kVideoInterfaceError);
    return -1;
  }
  return 0;
}

// The previous fit mode is an input and the new one replaces it, so the result can depend on
// earlier calls as well as on the size.
VideoRect DSFunctionCam::FitRect(std::int32_t width, std::int32_t height) {
  const FitResult fit = FitVideo(video_width_, video_height_, width, height, stretch_, fit_mode_);
  fit_mode_ = fit.mode;
  video_rect_ = fit.rect;
  return video_rect_;
}

// The strip is taken off the height before fitting: a client area 480 high leaves 462 for the
// video. The surface is remembered only after it has agreed to show.
int DSFunctionCam::AttachVideoWindow(CameraVideoSurface& surface) {
  if (!connected_)
    return -1;
  const VideoRect rect =
      FitRect(surface.OwnerClientWidth(), surface.OwnerClientHeight() - kTextStripHeight);
  if (!surface.ShowAt(rect))
    return -1;
  video_window_ = &surface;
  return 0;
}

// The comparison keeps a surface that is no longer attached from detaching the one that replaced
// it.
void DSFunctionCam::DetachVideoWindow(const CameraVideoSurface& surface) {
  if (video_window_ == &surface)
    video_window_ = nullptr;
}

// The fit is recomputed even with no window attached, which keeps video_rect_ current.
void DSFunctionCam::ResizeVideo(std::int32_t client_width, std::int32_t client_height) {
  const VideoRect rect = FitRect(client_width, client_height - kTextStripHeight);
  if (video_window_ != nullptr)
    video_window_->MoveTo(rect);
}

// Callers must check connected_ first, because grabber_ is used here without a null test.
int DSFunctionCam::TakeSample(std::shared_ptr<const CameraSample>& sample) {
  if (video_info_.size_image == 0) {
    ShowToolMessage(messages_, MessageIcon::kWarning, LoadString(string_id::kOutOfMemory));
    return -1;
  }
  // A stream that has just started may not have delivered its first frame yet.
  if (grabber_->failure() == 0 && !grabber_->Current())
    grabber_->WaitForFrameAfter(0, kFirstFrameWait);
  // Read after the wait, so a stream that broke during it is noticed. A failure outweighs a frame
  // that is still held: no old picture is passed off as new.
  const int failure = grabber_->failure();
  const std::shared_ptr<const CameraSample> current = grabber_->Current();
  if (failure != 0 || !current) {
    ReportFailure(messages_, MessageIcon::kWarning, failure, string_id::kCaptureFailed);
    return -1;
  }
  taken_sequence_ = current->sequence;
  sample = current;
  return 0;
}

// Holding `sample` keeps the frame's bytes alive through the board write, even if the grabber
// moves on to a newer frame meanwhile.
int DSFunctionCam::WriteFrameToBoard(BoardImageWriter& board, std::int32_t image_id) {
  if (!connected_)
    return 0;
  std::shared_ptr<const CameraSample> sample;
  if (TakeSample(sample) != 0)
    return -1;
  // The grabber's frame is shared and immutable: only the expansion needs a copy of its own.
  if (CompressRangeOn(settings_.compress_range) && video_info_.bit_count == 16) {
    std::vector<std::uint8_t> expanded;
    try {
      expanded.assign(sample->bytes().begin(), sample->bytes().end());
    } catch (const std::bad_alloc&) {
      ShowToolMessage(messages_, MessageIcon::kWarning, LoadString(string_id::kOutOfMemory));
      return -1;
    }
    ExpandCompressedRange(expanded);
    return board.WriteBMPImg(image_id, std::nullopt, video_info_, {}, expanded);
  }
  return board.WriteBMPImg(image_id, std::nullopt, video_info_, {}, sample->bytes());
}

int DSFunctionCam::SaveFrame(const std::filesystem::path& path) {
  if (!connected_)
    return 0;
  std::shared_ptr<const CameraSample> sample;
  if (TakeSample(sample) != 0)
    return -1;
  if (!WriteCaptureFile(path, BuildGrabberCaptureFile(video_info_, sample->bytes()))) {
    // Saved at once, before the reporting calls can overwrite errno.
    const int error = errno;
    ReportFailure(messages_, MessageIcon::kWarning, error, string_id::kFileOpenError);
    return -1;
  }
  return 0;
}

// The shared pointer lets the caller keep the frame after the grabber has replaced it or gone.
std::shared_ptr<const CameraSample> DSFunctionCam::CurrentFrame() const {
  return grabber_ ? grabber_->Current() : nullptr;
}

bool DSFunctionCam::WaitForFrameAfter(std::uint64_t sequence,
                                      std::chrono::milliseconds limit) const {
  return grabber_ && grabber_->WaitForFrameAfter(sequence, limit);
}

}  // namespace lumora

#include "sources/camera/aravis_camera.h"

#include <arv.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>

#include "sources/camera/camera_frame_converter.h"
#include "sources/camera/camera_pixel_formats.h"

namespace lumora {
namespace {

// The fixed pool a stream fills: one buffer being read, one being filled, two in reserve.
constexpr int kBufferCount = 4;
// How long a streaming camera may send nothing before it is asked whether it is still there.
constexpr std::chrono::seconds kQuietBeforeProbe{2};

struct GObjectUnref {
  void operator()(void* object) const {
    if (object != nullptr)
      g_object_unref(object);
  }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GFreeDeleter {
  void operator()(void* memory) const { g_free(memory); }
};

// Takes ownership of an error a call left (nullptr: none).
class CallError {
 public:
  CallError() = default;
  ~CallError() { Clear(); }
  CallError(const CallError&) = delete;
  CallError& operator=(const CallError&) = delete;
  GError** out() {
    Clear();
    return &error_;
  }
  explicit operator bool() const { return error_ != nullptr; }
  // What the port reports for it: ENODEV for a camera that does not answer, else EIO.
  int code() const {
    if (error_ == nullptr)
      return 0;
    if (error_->domain == ARV_DEVICE_ERROR &&
        (error_->code == ARV_DEVICE_ERROR_TIMEOUT || error_->code == ARV_DEVICE_ERROR_NOT_FOUND ||
         error_->code == ARV_DEVICE_ERROR_NOT_CONNECTED ||
         error_->code == ARV_DEVICE_ERROR_TRANSFER_ERROR))
      return ENODEV;
    return EIO;
  }

 private:
  void Clear() {
    if (error_ != nullptr)
      g_error_free(error_);
    error_ = nullptr;
  }
  GError* error_ = nullptr;
};

// Aravis keeps its interfaces' device lists for the whole process: one listing or opening at a
// time, from whichever thread asks.
std::mutex& AravisMutex() {
  static std::mutex mutex;
  return mutex;
}

ArvInterface* InterfaceInstance(AravisInterfaces one) {
  switch (one) {
    case AravisInterfaces::kGigEVision:
      return arv_gv_interface_get_instance();
    case AravisInterfaces::kUsb3Vision:
      return arv_uv_interface_get_instance();
    case AravisInterfaces::kFake:
      return arv_fake_interface_get_instance();
    case AravisInterfaces::kNone:
      break;
  }
  return nullptr;
}

std::string Text(const char* text) {
  return text != nullptr ? std::string(text) : std::string();
}

// Set by the device's "control-lost" signal, which Aravis raises on its own threads; shared
// with the signal's closure, which may outlive the camera object by one emission.
using LostFlag = std::shared_ptr<std::atomic<bool>>;

void OnControlLost(ArvDevice*, gpointer data) {
  (*static_cast<LostFlag*>(data))->store(true);
}

void ReleaseLostFlag(gpointer data, GClosure*) {
  std::unique_ptr<LostFlag> owned(static_cast<LostFlag*>(data));
}

class AravisCamera final : public CameraDevice {
 public:
  AravisCamera(GObjectPtr<ArvCamera> camera, std::string device_id)
      : camera_(std::move(camera)), device_id_(std::move(device_id)) {
    auto closure_flag = std::make_unique<LostFlag>(lost_);
    handler_ = g_signal_connect_data(device(), "control-lost", G_CALLBACK(OnControlLost),
                                     closure_flag.release(), ReleaseLostFlag, GConnectFlags{});
  }
  ~AravisCamera() override {
    StopStreaming();
    if (handler_ != 0)
      g_signal_handler_disconnect(device(), handler_);
  }
  AravisCamera(const AravisCamera&) = delete;
  AravisCamera& operator=(const AravisCamera&) = delete;

  int ListFormats(std::vector<CameraFormat>& formats) override {
    formats.clear();
    if (lost())
      return ENODEV;
    CallError error;
    guint count = 0;
    const std::unique_ptr<gint64, GFreeDeleter> codes(
        arv_camera_dup_available_pixel_formats(camera_.get(), &count, error.out()));
    if (error)
      return Failed(error);
    CameraSizeRange range;
    if (const int read = SizeRange(range); read != 0)
      return read;
    const std::vector<CameraSize> sizes = SizesInRange(range);
    for (guint i = 0; i < count; ++i) {
      const auto code = static_cast<std::uint32_t>(codes.get()[i]);
      for (const CameraSize& size : sizes)
        formats.push_back({size.width, size.height, code, PixelFormatFromGenicam(code)});
    }
    return 0;
  }

  int SetFormat(const CameraFormat& format) override {
    if (lost())
      return ENODEV;
    CameraSizeRange range;
    if (const int read = SizeRange(range); read != 0)
      return read;
    if (!range.Contains(format.width, format.height))
      return EINVAL;
    CallError error;
    arv_camera_set_pixel_format(camera_.get(), format.subtype, error.out());
    if (error)
      return lost() ? ENODEV : EINVAL;
    // A second pass settles a width the old offsets did not leave room for.
    for (int pass = 0; pass < 2; ++pass)
      arv_camera_set_region(camera_.get(), 0, 0, format.width, format.height, error.out());
    CameraFormat now;
    if (const int read = CurrentFormat(now); read != 0)
      return read;
    return now == format ? 0 : EINVAL;
  }

  int CurrentFormat(CameraFormat& format) override {
    if (lost())
      return ENODEV;
    CallError error;
    const auto code =
        static_cast<std::uint32_t>(arv_camera_get_pixel_format(camera_.get(), error.out()));
    if (error)
      return Failed(error);
    gint x = 0, y = 0, width = 0, height = 0;
    arv_camera_get_region(camera_.get(), &x, &y, &width, &height, error.out());
    if (error)
      return Failed(error);
    format = CameraFormat{width, height, code, PixelFormatFromGenicam(code)};
    return 0;
  }

  int SizeRange(CameraSizeRange& range) override {
    if (lost())
      return ENODEV;
    CallError error;
    gint min = 0, max = 0;
    arv_camera_get_width_bounds(camera_.get(), &min, &max, error.out());
    if (error)
      return Failed(error);
    range.min_width = min;
    range.max_width = max;
    range.width_step = std::max(arv_camera_get_width_increment(camera_.get(), error.out()), 1);
    arv_camera_get_height_bounds(camera_.get(), &min, &max, error.out());
    if (error)
      return Failed(error);
    range.min_height = min;
    range.max_height = max;
    range.height_step = std::max(arv_camera_get_height_increment(camera_.get(), error.out()), 1);
    return 0;
  }

  int Describe(std::vector<CameraFact>& facts) override {
    facts.clear();
    if (lost())
      return ENODEV;
    CallError error;
    facts.push_back({"id", device_id_});
    facts.push_back({"vendor", Text(arv_camera_get_vendor_name(camera_.get(), error.out()))});
    facts.push_back({"model", Text(arv_camera_get_model_name(camera_.get(), error.out()))});
    facts.push_back(
        {"serial", Text(arv_camera_get_device_serial_number(camera_.get(), error.out()))});
    CameraFormat format;
    if (CurrentFormat(format) == 0) {
      facts.push_back({"size", std::to_string(format.width) + "x" + std::to_string(format.height)});
      facts.push_back({"PixelFormat", CameraFormatLabel(format.subtype)});
    }
    const auto number = [&](const char* name, double value, const char* unit) {
      char text[64];
      if (error)
        std::snprintf(text, sizeof text, "not available");
      else
        std::snprintf(text, sizeof text, "%g%s", value, unit);
      facts.push_back({name, text});
    };
    double value = arv_camera_get_frame_rate(camera_.get(), error.out());
    number("AcquisitionFrameRate", value, " Hz");
    value = arv_camera_get_exposure_time(camera_.get(), error.out());
    number("ExposureTime", value, " us");
    value = arv_camera_get_gain(camera_.get(), error.out());
    number("Gain", value, "");
    return lost() ? ENODEV : 0;
  }

  int StartStreaming() override {
    if (stream_)
      return 0;
    if (const int read = CurrentFormat(format_); read != 0)
      return read;
    CallError error;
    const guint payload = arv_camera_get_payload(camera_.get(), error.out());
    if (error)
      return Failed(error);
    GObjectPtr<ArvStream> stream(
        arv_camera_create_stream(camera_.get(), nullptr, nullptr, error.out()));
    if (error || !stream)
      return error ? Failed(error) : EIO;
    // The converter reads a little past a frame's end: each buffer keeps that room spare.
    buffer_size_ = static_cast<std::size_t>(payload) + kScalerPadding;
    for (int i = 0; i < kBufferCount; ++i)
      arv_stream_push_buffer(stream.get(), arv_buffer_new_allocate(buffer_size_));
    arv_camera_set_acquisition_mode(camera_.get(), ARV_ACQUISITION_MODE_CONTINUOUS, error.out());
    arv_camera_start_acquisition(camera_.get(), error.out());
    if (error)
      return Failed(error);
    stream_ = std::move(stream);
    last_sign_of_life_ = std::chrono::steady_clock::now();
    return 0;
  }

  int NextFrame(std::chrono::milliseconds timeout,
                const std::function<void(const RawFrameView&)>& consume) override {
    if (lost())
      return ENODEV;
    if (!stream_)
      return EINVAL;
    const auto wait_us = static_cast<guint64>(std::max<std::int64_t>(timeout.count(), 0)) * 1000;
    ArvBuffer* buffer = arv_stream_timeout_pop_buffer(stream_.get(), wait_us);
    if (buffer == nullptr)
      return ProbeWhileQuiet();
    last_sign_of_life_ = std::chrono::steady_clock::now();
    // Frames that came meanwhile: the newest complete one is the one handed on.
    while (ArvBuffer* newer = arv_stream_try_pop_buffer(stream_.get())) {
      if (arv_buffer_get_status(newer) == ARV_BUFFER_STATUS_SUCCESS ||
          arv_buffer_get_status(buffer) != ARV_BUFFER_STATUS_SUCCESS)
        std::swap(buffer, newer);
      arv_stream_push_buffer(stream_.get(), newer);
    }
    if (arv_buffer_get_status(buffer) == ARV_BUFFER_STATUS_SUCCESS)
      Hand(buffer, consume);
    arv_stream_push_buffer(stream_.get(), buffer);
    return 0;
  }

  void StopStreaming() override {
    if (!stream_)
      return;
    // A camera that no longer answers would only make each command wait for its time-out.
    if (!lost()) {
      CallError error;
      arv_camera_stop_acquisition(camera_.get(), error.out());
    }
    stream_.reset();
  }

  void LoseControl() { g_signal_emit_by_name(device(), "control-lost"); }

 private:
  // No frame came. A camera may stay quiet (a trigger it waits for), but one that no longer
  // answers is gone. GigE Vision reports that through its heartbeat ("control-lost"); for the
  // others (a USB cable pulled) one register read tells, after a quiet while. A GigE Vision read
  // would wait out its retries on the capture thread, so it is not asked. ENODEV when the camera
  // is gone, else ETIMEDOUT.
  int ProbeWhileQuiet() {
    if (lost())
      return ENODEV;
    if (ARV_IS_GV_DEVICE(device()))
      return ETIMEDOUT;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_sign_of_life_ < kQuietBeforeProbe)
      return ETIMEDOUT;
    last_sign_of_life_ = now;
    CallError error;
    arv_camera_get_payload(camera_.get(), error.out());
    if (error.code() == ENODEV)
      lost_->store(true);
    return lost() ? ENODEV : ETIMEDOUT;
  }

  ArvDevice* device() const { return arv_camera_get_device(camera_.get()); }
  bool lost() const { return lost_->load(); }
  int Failed(const CallError& error) const { return lost() ? ENODEV : error.code(); }

  // Hands one complete buffer on if it holds a frame of the format the stream was started in.
  void Hand(ArvBuffer* buffer, const std::function<void(const RawFrameView&)>& consume) {
    if (arv_buffer_get_payload_type(buffer) != ARV_BUFFER_PAYLOAD_TYPE_IMAGE)
      return;
    size_t size = 0;
    const auto* data = static_cast<const std::uint8_t*>(arv_buffer_get_image_data(buffer, &size));
    if (data == nullptr || arv_buffer_get_image_width(buffer) != format_.width ||
        arv_buffer_get_image_height(buffer) != format_.height ||
        arv_buffer_get_image_pixel_format(buffer) != format_.subtype)
      return;
    gint x_padding = 0;
    gint y_padding = 0;
    arv_buffer_get_image_padding(buffer, &x_padding, &y_padding);
    const auto bits = static_cast<std::int64_t>(ARV_PIXEL_FORMAT_BIT_PER_PIXEL(format_.subtype));
    const std::int64_t line = (static_cast<std::int64_t>(format_.width) * bits + 7) / 8 + x_padding;
    size_t whole = 0;
    const auto* start = static_cast<const std::uint8_t*>(arv_buffer_get_data(buffer, &whole));
    const std::size_t offset = start != nullptr && data >= start ? data - start : buffer_size_;
    const std::size_t spare =
        buffer_size_ > offset + size ? buffer_size_ - offset - size : std::size_t{0};
    consume(RawFrameView{format_, {data, size}, static_cast<std::int32_t>(line), spare});
  }

  GObjectPtr<ArvCamera> camera_;
  const std::string device_id_;  // the Aravis device id it was opened by
  LostFlag lost_ = std::make_shared<std::atomic<bool>>(false);
  gulong handler_ = 0;
  // Used by the streaming thread while it streams, by the owner otherwise.
  GObjectPtr<ArvStream> stream_;
  CameraFormat format_;
  std::size_t buffer_size_ = 0;
  std::chrono::steady_clock::time_point last_sign_of_life_;  // a frame, or an answered probe
};

}  // namespace

AravisInterfaces SystemAravisInterfaces() {
  AravisInterfaces interfaces = AravisInterfaces::kGigEVision | AravisInterfaces::kUsb3Vision;
  const char* fake = std::getenv(kGenicamFakeVariable);
  if (fake != nullptr && *fake != '\0' && std::strcmp(fake, "0") != 0)
    interfaces = interfaces | AravisInterfaces::kFake;
  return interfaces;
}

void AppendAravisCameras(CameraEntries& entries, AravisInterfaces interfaces) {
  std::lock_guard lock(AravisMutex());
  for (const AravisInterfaces one :
       {AravisInterfaces::kGigEVision, AravisInterfaces::kUsb3Vision, AravisInterfaces::kFake}) {
    ArvInterface* iface = Has(interfaces, one) ? InterfaceInstance(one) : nullptr;
    if (iface == nullptr)
      continue;
    arv_interface_update_device_list(iface);
    const unsigned count = arv_interface_get_n_devices(iface);
    for (unsigned i = 0; i < count; ++i) {
      const std::string id = Text(arv_interface_get_device_id(iface, i));
      if (id.empty())
        continue;
      const std::string name = Text(arv_interface_get_device_vendor(iface, i)) + " " +
                               Text(arv_interface_get_device_model(iface, i)) + " (" +
                               Text(arv_interface_get_device_serial_nbr(iface, i)) + ")";
      entries.push_back(
          CameraEntry{name, [id, one](int& error) { return OpenAravisCamera(id, one, error); },
                      "genicam:" + id});
    }
  }
}

std::unique_ptr<CameraDevice> OpenAravisCamera(const std::string& device_id,
                                               AravisInterfaces interface, int& error) {
  std::lock_guard lock(AravisMutex());
  ArvInterface* iface = InterfaceInstance(interface);
  if (iface == nullptr) {
    error = ENODEV;
    return nullptr;
  }
  CallError call;
  // Opening by id needs a list that holds it: a camera that came back is found again.
  GObjectPtr<ArvDevice> device(arv_interface_open_device(iface, device_id.c_str(), call.out()));
  if (!device) {
    arv_interface_update_device_list(iface);
    device.reset(arv_interface_open_device(iface, device_id.c_str(), call.out()));
  }
  if (!device) {
    error = ENODEV;
    return nullptr;
  }
  GObjectPtr<ArvCamera> camera(arv_camera_new_with_device(device.get(), call.out()));
  if (!camera) {
    error = call ? call.code() : ENODEV;
    return nullptr;
  }
  error = 0;
  return std::make_unique<AravisCamera>(std::move(camera), device_id);
}

std::vector<CameraSize> SizesInRange(const CameraSizeRange& range) {
  static constexpr CameraSize kCommonSizes[] = {
      {3840, 2160}, {2592, 1944}, {2048, 1536}, {1920, 1200}, {1920, 1080},
      {1600, 1200}, {1280, 1024}, {1280, 960},  {1280, 720},  {1024, 768},
      {800, 600},   {640, 480},   {320, 240},   {160, 120}};
  std::vector<CameraSize> sizes;
  const auto add = [&](CameraSize size) {
    if (range.Contains(size.width, size.height) &&
        std::find(sizes.begin(), sizes.end(), size) == sizes.end())
      sizes.push_back(size);
  };
  // The largest size on the steps: the maxima themselves may lie between two steps.
  if (range.width_step > 0 && range.height_step > 0 && range.max_width >= range.min_width &&
      range.max_height >= range.min_height) {
    add({range.max_width - (range.max_width - range.min_width) % range.width_step,
         range.max_height - (range.max_height - range.min_height) % range.height_step});
  }
  for (const CameraSize& size : kCommonSizes)
    add(size);
  add({range.min_width, range.min_height});
  return sizes;
}

void SimulateControlLost(CameraDevice& device) {
  if (auto* camera = dynamic_cast<AravisCamera*>(&device))
    camera->LoseControl();
}

}  // namespace lumora

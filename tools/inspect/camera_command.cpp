// lumora2-inspect cameras
//   Lists the cameras with their ids, format groups and sizes, as the stand-by settings dialog
//   shows them; a camera that takes any size in a range (GenICam) also shows the range.
// lumora2-inspect camera N|ID --size WxH --out FILE.bmp [--format NAME|CODE]
//                            [--video-subtype RGB24|YUY2] [--show SECONDS]
//   Camera N of the list, or the camera with that id (as `cameras` prints it). Prints what it tells
//   about itself (a GenICam camera: id, model, size, pixel format, frame rate, exposure time and
//   gain), connects it as the tool does and saves one frame as a BMP capture file; with --show the
//   live picture is shown in a video window for that long first.

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "inspect_command.h"
#include "sources/camera/camera_pixel_formats.h"
#include "sources/camera/ds_function_cam.h"
#include "view/qt/camera_video_window.h"

namespace lumora::inspect {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitNoCamera = 1;
constexpr int kExitUsage = 2;
constexpr int kExitFailed = 3;

// Boxes go to standard error, answered with their default button.
class StderrMessagePort final : public MessagePort {
 public:
  MessageAnswer Show(const MessageBox& box) override {
    std::fprintf(stderr, "[%s] %s\n", box.caption.c_str(), box.text.c_str());
    return DefaultAnswer(box.buttons);
  }
};

bool ParseInt(const std::string& text, int& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

bool ParseSize(const std::string& text, int& width, int& height) {
  const std::size_t x = text.find('x');
  return x != std::string::npos && ParseInt(text.substr(0, x), width) &&
         ParseInt(text.substr(x + 1), height) && width > 0 && height > 0;
}

// A code by its name ("MJPG", "Mono8") or as a number ("0x47504A4D").
bool ParseSubtype(const std::string& text, std::uint32_t& code) {
  if (CameraFormatFromName(text, code))
    return true;
  const bool hex = text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0;
  const char* begin = text.data() + (hex ? 2 : 0);
  const auto [end, error] = std::from_chars(begin, text.data() + text.size(), code, hex ? 16 : 10);
  return error == std::errc() && end == text.data() + text.size() && end != begin;
}

int ListCameras(const std::vector<std::string>& args) {
  if (!args.empty()) {
    std::fprintf(stderr, "usage: lumora2-inspect cameras\n");
    return kExitUsage;
  }
  StderrMessagePort messages;
  DSFunctionCam camera(messages);
  const int init = camera.Init();
  if (init == 1) {
    std::printf("no camera\n");
    return kExitNoCamera;
  }
  if (init != 0)
    return kExitFailed;
  const std::vector<std::string> names = camera.EnumerateDevices();
  const std::vector<std::string> ids = camera.DeviceIds();
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::printf("%s\n  id: %s\n", names[i].c_str(), ids[i].c_str());
    CameraFormatTable table;
    std::optional<CameraSizeRange> range;
    if (camera.EnumerateFormats(static_cast<std::int32_t>(i), table, &range) != 0)
      continue;
    if (range) {
      std::printf("  size range: %dx%d to %dx%d, steps %d and %d\n", range->min_width,
                  range->min_height, range->max_width, range->max_height, range->width_step,
                  range->height_step);
    }
    for (std::int32_t g = 0; g < table.group_count; ++g) {
      const CameraFormatGroup& group = table.groups[static_cast<std::size_t>(g)];
      const std::string name(CameraFormatName(group.subtype));
      std::printf("  %s (0x%08X):", name.c_str(), group.subtype);
      for (std::int32_t s = 0; s < group.size_count; ++s) {
        const CameraFrameSize& size = group.sizes[static_cast<std::size_t>(s)];
        std::printf("%s %dx%d", s == 0 ? "" : ",", size.width, size.height);
      }
      std::printf("\n");
    }
  }
  return kExitOk;
}

// Shows the live picture as the view does: the video above an 18-pixel text strip.
void ShowLive(DSFunctionCam& camera, const std::string& title, int seconds) {
  int argc = 1;
  char name[] = "lumora2-inspect";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  QWidget owner;
  owner.setWindowTitle(QString::fromStdString(title));
  owner.setStyleSheet("background: white;");
  owner.resize(800, 600 + DSFunctionCam::kTextStripHeight);
  QLabel strip(QString::fromStdString(title), &owner);
  CameraVideoWindow video(&owner, camera);
  owner.show();
  const auto place = [&] {
    strip.setGeometry(4, owner.height() - DSFunctionCam::kTextStripHeight, owner.width() - 8,
                      DSFunctionCam::kTextStripHeight);
  };
  place();
  camera.AttachVideoWindow(video);
  QTimer follow;
  QObject::connect(&follow, &QTimer::timeout, [&] {
    place();
    camera.ResizeVideo(owner.width(), owner.height());
  });
  follow.start(200);
  QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
  app.exec();
  camera.DetachVideoWindow(video);
}

int SaveOneFrame(const std::vector<std::string>& args) {
  const char* usage =
      "usage: lumora2-inspect camera N|ID --size WxH --out FILE.bmp [--format NAME|CODE] "
      "[--video-subtype RGB24|YUY2] [--show SECONDS]\n";
  int device = -1;
  int width = 0;
  int height = 0;
  int show_seconds = 0;
  std::string out;
  CameraSettings settings;
  // A camera by its number, or by its id as `cameras` prints it (which a changed list keeps).
  std::string camera_id;
  if (args.empty() || (!ParseInt(args[0], device) && args[0].find(':') == std::string::npos)) {
    std::fprintf(stderr, "%s", usage);
    return kExitUsage;
  }
  if (device < 0)
    camera_id = args[0];
  for (std::size_t i = 1; i < args.size(); i += 2) {
    const std::string& option = args[i];
    const bool has_value = i + 1 < args.size();
    const std::string value = has_value ? args[i + 1] : std::string();
    bool ok = has_value;
    if (option == "--size")
      ok = ok && ParseSize(value, width, height);
    else if (option == "--out")
      out = value;
    else if (option == "--format")
      ok = ok && ParseSubtype(value, settings.sub_type);
    else if (option == "--video-subtype" && (value == "RGB24" || value == "YUY2"))
      settings.video_sub_type = value == "YUY2" ? 1 : 0;
    else if (option == "--show")
      ok = ok && ParseInt(value, show_seconds) && show_seconds >= 0;
    else
      ok = false;
    if (!ok) {
      std::fprintf(stderr, "%s", usage);
      return kExitUsage;
    }
  }
  if (width == 0 || out.empty()) {
    std::fprintf(stderr, "%s", usage);
    return kExitUsage;
  }

  StderrMessagePort messages;
  DSFunctionCam camera(messages);
  camera.SetSettings(settings);
  const int init = camera.Init();
  if (init == 1) {
    std::fprintf(stderr, "no camera\n");
    return kExitNoCamera;
  }
  if (init != 0)
    return kExitFailed;
  const std::vector<std::string> names = camera.EnumerateDevices();
  if (!camera_id.empty()) {
    const std::vector<std::string> ids = camera.DeviceIds();
    const auto found = std::find(ids.begin(), ids.end(), camera_id);
    device = found == ids.end() ? -1 : static_cast<int>(found - ids.begin());
  }
  if (device < 0 || device >= static_cast<int>(names.size())) {
    std::fprintf(stderr, "no camera %s\n", args[0].c_str());
    return kExitNoCamera;
  }
  std::printf("%s\n", names[static_cast<std::size_t>(device)].c_str());
  std::vector<CameraFact> facts;
  if (camera.DescribeDevice(device, facts) < 0)
    return kExitFailed;
  for (const CameraFact& fact : facts)
    std::printf("  %s: %s\n", fact.name.c_str(), fact.value.c_str());
  if (camera.Connect(device, width, height) != 0 || camera.Run() != 0)
    return kExitFailed;
  if (show_seconds > 0)
    ShowLive(camera, names[static_cast<std::size_t>(device)], show_seconds);
  if (camera.SaveFrame(out) != 0)
    return kExitFailed;
  const BitmapInfoHeader& header = camera.video_info();
  std::printf("%s: %dx%d, %d bits, %u pixel bytes\n", out.c_str(), header.width, header.height,
              header.bit_count, header.size_image);
  return kExitOk;
}

const InspectCommandRegistration kCameras{
    {"cameras", "cameras                     list cameras, their formats and sizes", ListCameras}};
const InspectCommandRegistration kCamera{
    {"camera",
     "camera N|ID --size WxH --out FILE.bmp [--format NAME|CODE] [--video-subtype RGB24|YUY2] "
     "[--show SECONDS]",
     SaveOneFrame}};

}  // namespace
}  // namespace lumora::inspect

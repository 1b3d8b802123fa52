// lumora2-inspect movie FILE [--frame N] [--subtype rgb24|yuy2] [--media-time] [--out X.bmp]
// Shows how the movie source sees a movie and, with --out, saves frame N exactly as the board
// would receive it, as a BMP capture file.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "inspect_command.h"
#include "sources/movie/ds_function.h"

namespace lumora::inspect {
namespace {

// Boxes go to standard error: there is nobody to click them.
class StderrMessagePort final : public MessagePort {
 public:
  MessageAnswer Show(const MessageBox& box) override {
    std::fprintf(stderr, "%s: %s\n", box.caption.c_str(), box.text.c_str());
    return DefaultAnswer(box.buttons);
  }
};

int Usage() {
  std::fprintf(stderr,
               "usage: lumora2-inspect movie FILE [--frame N] [--subtype rgb24|yuy2] "
               "[--media-time] [--out X.bmp]\n");
  return 2;
}

bool ParseNumber(const std::string& text, long long* value) {
  char* end = nullptr;
  *value = std::strtoll(text.c_str(), &end, 10);
  return !text.empty() && end != nullptr && *end == '\0';
}

int RunMovie(const std::vector<std::string>& args) {
  std::string file;
  std::string out;
  long long frame = 0;
  DSFunction::OpenOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool has_value = i + 1 < args.size();
    if (arg == "--frame" && has_value) {
      if (!ParseNumber(args[++i], &frame) || frame < 0 || frame > INT32_MAX)
        return Usage();
    } else if (arg == "--subtype" && has_value) {
      const std::string& name = args[++i];
      if (name == "rgb24")
        options.video_subtype = kSubtypeRgb24;
      else if (name == "yuy2")
        options.video_subtype = kSubtypeYuy2;
      else
        return Usage();
    } else if (arg == "--out" && has_value) {
      out = args[++i];
    } else if (arg == "--media-time") {
      options.units = PositionUnits::kMediaTime;
    } else if (file.empty() && !arg.starts_with("--")) {
      file = arg;
    } else {
      return Usage();
    }
  }
  if (file.empty())
    return Usage();

  StderrMessagePort messages;
  DSFunction source(messages, nullptr);
  source.Init();
  if (source.OpenFile(file, options) != 0)
    return 1;
  source.SettleEnd();  // the stop position as it stands once the end has been decoded
  // key=value lines, as the other subcommands print.
  std::printf("file=%s\n", file.c_str());
  std::printf("frame_format=%d\npositions=%s\n", source.frame_format(),
              source.frame_format() == 1 ? "frames" : "media-time");
  std::printf("fps=%.6g\n", source.fps());
  std::printf("width=%d\nheight=%d\n", source.video_width(), source.video_height());
  std::printf("stop_position=%lld\n", static_cast<long long>(source.stop_position()));
  std::printf("subtype=%s\n",
              kVideoSubtypeTable[static_cast<std::size_t>(options.video_subtype)].name);
  if (out.empty())
    return 0;
  source.Pause();
  // --frame counts frames in either position format: a frame step from frame 0 reaches it when
  // positions are media time.
  const bool reached = source.frame_format() == 1
                           ? source.SeekTo(frame) == 0
                           : (frame == 0 || source.Step(static_cast<std::int32_t>(frame), 0) == 0);
  if (!reached || source.current_frame() != frame) {
    std::fprintf(stderr, "lumora2-inspect: the movie has no frame %lld\n", frame);
    return 1;
  }
  if (source.SaveFrame(out) != 0)
    return 1;
  std::printf("saved=%s\nposition=%lld\n", out.c_str(),
              static_cast<long long>(source.GetPosition()));
  return 0;
}

const InspectCommandRegistration kRegistration({
    "movie",
    "movie FILE [--frame N] [--subtype rgb24|yuy2] [--media-time] [--out X.bmp]\n"
    "      prints file, frame_format (1 frames, else 100-ns media time), positions, fps, width,\n"
    "      height, stop_position, subtype; --out saves frame N as the board gets it: saved,\n"
    "      position. A movie the tool cannot play: its message on standard error; exit 1",
    &RunMovie,
});

}  // namespace
}  // namespace lumora::inspect

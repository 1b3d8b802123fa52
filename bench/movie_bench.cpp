// The movie source, each figure against references decoded in-process with the same FFmpeg
// libraries and timed alternately with it in the same iterations (no process start in any time),
// by the CPU time of the whole process (the decoders run threads of their own) and by wall time
// (see ratio_report.h):
//
//   step_and_copy  the stand-by pattern: open, then one Step and one board write (a copy of the
//                  frame as the board gets it) per frame, through a 640 x 480, 30 s MPEG-4 AVI;
//                  ratio_decode: against opening the file and decoding every frame;
//                  ratio_decode_convert: against the same plus the conversion of every frame to
//                  BGR24 (what `ffmpeg -f rawvideo -pix_fmt bgr24` does).
//   open           DSFunction::OpenFile of a 300 s 1920 x 1080 H.264 file with groups of 250
//                  frames; ratio: against opening the file and reading every packet in-process
//                  (the work of `ffprobe -count_packets`); ratio_ffprobe_cli: against the
//                  command-line `ffprobe -count_packets` itself, process start included (the
//                  figure issue 15 states its target in), for comparison only.
//
// The movies are generated with the ffmpeg command-line tool into the temporary folder on the
// first run and kept there (the 1080p one takes minutes).

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ratio_report.h"
#include "sources/movie/ds_function.h"

namespace lumora {
namespace {

using bench::Alternation;

class SilentMessagePort final : public MessagePort {
 public:
  MessageAnswer Show(const MessageBox& box) override {
    std::fprintf(stderr, "%s: %s\n", box.caption.c_str(), box.text.c_str());
    return DefaultAnswer(box.buttons);
  }
};

// Copies every frame it is given, as the board's image memory would.
class CopyingBoard final : public BoardImageWriter {
 public:
  std::int32_t WriteBMPImg(std::int32_t, std::optional<BoardImageRect>, const BitmapInfoHeader&,
                           std::span<const std::uint8_t> /*colours*/,
                           std::span<const std::uint8_t> bits) override {
    memory_.resize(bits.size());
    std::memcpy(memory_.data(), bits.data(), bits.size());
    benchmark::DoNotOptimize(memory_.data());
    ++frames;
    return 0;
  }
  std::int64_t frames = 0;

 private:
  std::vector<std::uint8_t> memory_;
};

std::filesystem::path Generated(const std::string& name, const std::string& arguments) {
  const std::filesystem::path movie = std::filesystem::temp_directory_path() / name;
  if (!std::filesystem::exists(movie)) {
    const std::string part = movie.string() + ".part" + movie.extension().string();
    std::fprintf(stderr, "generating %s ...\n", movie.c_str());
    const std::string command = std::string(LUMORA_FFMPEG) + " -v error -y " + arguments + " '" +
                                part + "' && mv '" + part + "' '" + movie.string() + "'";
    if (std::system(command.c_str()) != 0)
      std::fprintf(stderr, "cannot generate %s\n", movie.c_str());
  }
  return movie;
}

const std::filesystem::path& StepMovie() {
  static const std::filesystem::path path =
      Generated("lumora_bench_640x480_30s.avi",
                "-f lavfi -i testsrc2=size=640x480:rate=30:duration=30 -c:v mpeg4 -q:v 4");
  return path;
}

const std::filesystem::path& OpenMovie() {
  static const std::filesystem::path path = Generated(
      "lumora_bench_1080p_300s_gop250.mp4",
      "-f lavfi -i testsrc2=size=1920x1080:rate=25:duration=300 -c:v libx264 -preset veryfast"
      " -g 250 -keyint_min 250 -sc_threshold 0 -bf 2 -pix_fmt yuv420p");
  return path;
}

// The references: the file opened with libavformat, its video decoded with libavcodec (as many
// threads as the machine has, as the source and the command-line tool use), every frame
// optionally converted to BGR24 with libswscale; or only its packets read.
struct Reference {
  std::int64_t frames = 0;
  std::int64_t packets = 0;
  bool ok = false;
};

enum class ReferenceWork { kReadPackets, kDecode, kDecodeAndConvert };

Reference RunReference(const std::filesystem::path& movie, ReferenceWork work) {
  Reference result;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, movie.c_str(), nullptr, nullptr) < 0)
    return result;
  AVCodecContext* codec = nullptr;
  SwsContext* scaler = nullptr;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  std::vector<std::uint8_t> bgr;
  const AVCodec* decoder = nullptr;
  int stream = -1;
  auto receive = [&] {
    while (avcodec_receive_frame(codec, frame) == 0) {
      ++result.frames;
      if (work == ReferenceWork::kDecodeAndConvert) {
        const int stride = (frame->width * 3 + 63) / 64 * 64;
        bgr.resize(static_cast<std::size_t>(stride) * static_cast<std::size_t>(frame->height) + 64);
        scaler = sws_getCachedContext(
            scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
            frame->width, frame->height, AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr, nullptr);
        std::uint8_t* planes[4] = {bgr.data(), nullptr, nullptr, nullptr};
        const int strides[4] = {stride, 0, 0, 0};
        sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
        benchmark::DoNotOptimize(bgr.data());
      }
      av_frame_unref(frame);
    }
  };
  if (avformat_find_stream_info(format, nullptr) >= 0 &&
      (stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0)) >= 0) {
    bool ready = true;
    if (work != ReferenceWork::kReadPackets) {
      codec = avcodec_alloc_context3(decoder);
      ready = codec != nullptr &&
              avcodec_parameters_to_context(codec, format->streams[stream]->codecpar) >= 0;
      if (ready) {
        codec->thread_count = 0;
        ready = avcodec_open2(codec, decoder, nullptr) >= 0;
      }
    }
    while (ready && av_read_frame(format, packet) >= 0) {
      if (packet->stream_index == stream) {
        ++result.packets;
        if (codec != nullptr) {
          avcodec_send_packet(codec, packet);
          receive();
        }
      }
      av_packet_unref(packet);
    }
    if (ready && codec != nullptr) {
      avcodec_send_packet(codec, nullptr);
      receive();
    }
    result.ok = ready;
  }
  sws_freeContext(scaler);
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&codec);
  avformat_close_input(&format);
  return result;
}

void BM_StepAndCopy(benchmark::State& state) {
  const std::filesystem::path& movie = StepMovie();
  const ParamInfo param = ParamInfo::Initial();
  Alternation timing(bench::CpuClock::kProcess);
  std::int64_t frames = 0, reference_frames = 0;
  bool failed = false;
  for (auto _ : state) {
    const double seconds = timing.Run(
        {[&] {
           SilentMessagePort messages;
           CopyingBoard board;
           DSFunction source(messages, &board);
           source.Init();
           if (source.OpenFile(movie, {}) != 0) {
             failed = true;
             return;
           }
           source.Pause();
           do {
             source.WriteFrameToBoard(1, param, CompressRange::kOff);
           } while (source.Step(1, 0) == 0);
           frames = board.frames;
         },
         [&] {
           const Reference r = RunReference(movie, ReferenceWork::kDecode);
           failed = failed || !r.ok;
           reference_frames = r.frames;
         },
         [&] { failed = failed || !RunReference(movie, ReferenceWork::kDecodeAndConvert).ok; }});
    state.SetIterationTime(seconds);
  }
  if (failed || frames != reference_frames) {
    state.SkipWithError("the movie does not open, or frames differ from the reference's");
    return;
  }
  state.counters["frames"] = static_cast<double>(frames);
  state.counters["source_fps"] =
      static_cast<double>(frames) * static_cast<double>(state.iterations()) / timing.total(0).wall;
  timing.Report(state, "ratio_decode", 1);
  timing.Report(state, "ratio_decode_convert", 2);
}

void BM_Open(benchmark::State& state) {
  const std::filesystem::path& movie = OpenMovie();
  const std::string ffprobe = std::string(LUMORA_FFPROBE) +
                              " -v error -count_packets -select_streams v:0 -show_entries "
                              "stream=nb_read_packets -of csv=p=0 '" +
                              movie.string() + "' > /dev/null";
  Alternation timing(bench::CpuClock::kProcess);
  bool failed = false;
  std::int64_t packets = 0;
  SilentMessagePort messages;
  for (auto _ : state) {
    // Made and closed outside the times: only the opening is timed.
    auto source = std::make_unique<DSFunction>(messages, nullptr);
    const double seconds =
        timing.Run({[&] {
                      source->Init();
                      failed = failed || source->OpenFile(movie, {}) != 0;
                      benchmark::DoNotOptimize(source->stop_position());
                    },
                    [&] {
                      const Reference r = RunReference(movie, ReferenceWork::kReadPackets);
                      failed = failed || !r.ok;
                      packets = r.packets;
                    },
                    [&] { failed = failed || std::system(ffprobe.c_str()) != 0; }});
    state.SetIterationTime(seconds);
    source.reset();
  }
  if (failed) {
    state.SkipWithError("the movie does not open");
    return;
  }
  state.counters["packets"] = static_cast<double>(packets);
  timing.Report(state, "ratio", 1);
  timing.Report(state, "ratio_ffprobe_cli", 2);
}

}  // namespace
}  // namespace lumora

int main(int argc, char** argv) {
  using lumora::bench::RatioTable;
  RatioTable table;
  lumora::bench::Register("movie/step_and_copy/640x480_30s_mpeg4", lumora::BM_StepAndCopy)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(3);
  table.Describe("movie/step_and_copy/640x480_30s_mpeg4", "ratio_decode",
                 {"open + decode every frame (libavcodec, in-process)", 0});
  table.Describe("movie/step_and_copy/640x480_30s_mpeg4", "ratio_decode_convert",
                 {"open + decode + convert to BGR24 (in-process)", 0});
  lumora::bench::Register("movie/open/1080p_300s_h264_gop250", lumora::BM_Open)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(3);
  table.Describe("movie/open/1080p_300s_h264_gop250", "ratio",
                 {"open + read every packet (libavformat, in-process)", 1.3});
  table.Describe("movie/open/1080p_300s_h264_gop250", "ratio_ffprobe_cli",
                 {"`ffprobe -count_packets`, process start included", 1.3});
  lumora::bench::Arguments arguments(argc, argv);
  benchmark::Initialize(&arguments.argc(), arguments.argv());
  benchmark::RunSpecifiedBenchmarks(&table);
  table.PrintTable();
  benchmark::Shutdown();
  return 0;
}

/*
 * Runs the ffmpeg and ffprobe command lines through a shell pipe and takes in what they print, as
 * reference frames and frame counts for the movie tests. ToBottomUpBitmap brings such a frame into
 * the row order and padding of a bitmap, and RecordingBoard keeps a copy of each image written to
 * it, so the two can be compared.
 */
#pragma once
// Shared by the movie source tests: the generated movies, frames as the ffmpeg command-line tool
// decodes them, and a board that records what it was given.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "sources/common/bitmap_info_header.h"
#include "sources/common/board_image_writer.h"

namespace lumora::testing {

inline std::filesystem::path TestMovie(const std::string& name) {
  return std::filesystem::path(LUMORA_TEST_MOVIES_DIR) / name;
}

struct PipeCloser {
  void operator()(std::FILE* pipe) const { pclose(pipe); }
};

// The exit status is not handed on: a command that fails shows up as missing or short output.
inline std::vector<std::uint8_t> RunAndRead(const std::string& command) {
  std::vector<std::uint8_t> out;
  std::unique_ptr<std::FILE, PipeCloser> pipe(popen(command.c_str(), "r"));
  if (!pipe)
    return out;
  std::uint8_t buffer[65536];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0)
    out.insert(out.end(), buffer, buffer + n);
  return out;
}

// Frame `index` of `movie` as `ffmpeg -vf select=eq(n\,N)` gives it: top-down rows, unpadded.
inline std::vector<std::uint8_t> FfmpegFrame(const std::filesystem::path& movie, std::int64_t index,
                                             const std::string& pixel_format) {
  // The filter counts frames from 0. The backslash before the comma keeps ffmpeg from reading it
  // as the start of the next filter, and the single quotes keep the shell from removing that
  // backslash; the path must not hold a single quote.
  const std::string command = std::string(LUMORA_FFMPEG) + " -v error -i '" + movie.string() +
                              "' -vf 'select=eq(n\\," + std::to_string(index) +
                              ")' -vsync passthrough -frames:v 1 -f rawvideo -pix_fmt " +
                              pixel_format + " -";
  return RunAndRead(command);
}

// Number of video frames ffmpeg decodes from `movie`.
inline std::int64_t FfmpegFrameCount(const std::filesystem::path& movie) {
  const std::string command = std::string(LUMORA_FFPROBE) +
                              " -v quiet -count_frames -select_streams v:0 -show_entries "
                              "stream=nb_read_frames -of csv=p=0 '" +
                              movie.string() + "'";
  const std::vector<std::uint8_t> out = RunAndRead(command);
  // The conversion stops at the line end after the number and throws when there was no output.
  return std::stoll(std::string(out.begin(), out.end()));
}

// Top-down unpadded rows turned into a bottom-up bitmap with rows padded to 4 bytes.
inline std::vector<std::uint8_t> ToBottomUpBitmap(const std::vector<std::uint8_t>& top_down,
                                                  std::int32_t width, std::int32_t height,
                                                  int bits_per_pixel) {
  const auto stride = static_cast<std::size_t>(BitmapInfoHeader::Stride(width, bits_per_pixel));
  // With 24 bits and width 5 a row has 15 bytes and the stride is 16; the last byte stays 0 from
  // the fill below. Width times bits must give whole bytes.
  const std::size_t used = static_cast<std::size_t>(width) * bits_per_pixel / 8;
  std::vector<std::uint8_t> out(stride * static_cast<std::size_t>(height), 0);
  // Input of the wrong size, such as the empty output of a failed command, gives an empty result
  // instead of a read past the end.
  if (top_down.size() != used * static_cast<std::size_t>(height))
    return {};
  for (std::int32_t row = 0; row < height; ++row) {
    std::memcpy(out.data() + static_cast<std::size_t>(height - 1 - row) * stride,
                top_down.data() + static_cast<std::size_t>(row) * used, used);
  }
  return out;
}

class RecordingBoard final : public BoardImageWriter {
 public:
  struct Write {
    std::int32_t image_id = 0;
    std::vector<std::int32_t> rect;
    BitmapInfoHeader header;
    std::vector<std::uint8_t> bits;
  };

  std::int32_t WriteBMPImg(std::int32_t image_id, std::optional<BoardImageRect> rect,
                           const BitmapInfoHeader& header,
                           std::span<const std::uint8_t> /*colours*/,
                           std::span<const std::uint8_t> bits) override {
    Write write;
    write.image_id = image_id;
    // An empty rect in the record means that the caller passed none.
    if (rect)
      write.rect = {rect->sx, rect->sy, rect->xlng, rect->ylng};
    write.header = header;
    write.bits.assign(bits.begin(), bits.end());
    writes.push_back(std::move(write));
    return result;
  }

  std::vector<Write> writes;
  // Set it to another value to have later writes report that result; they are recorded all the
  // same.
  std::int32_t result = 0;
};

}  // namespace lumora::testing

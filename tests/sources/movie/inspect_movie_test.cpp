// lumora2-inspect movie, run as a user would.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/movie_test_support.h"

namespace lumora {
namespace {

using testing::RunAndRead;
using testing::TestMovie;

// The command runs through a shell, so callers put single quotes round paths. Stderr is folded
// into stdout, which lets a test match an error text in the same string; the exit status is not
// passed on.
std::string Inspect(const std::string& args) {
  const std::vector<std::uint8_t> out =
      RunAndRead(std::string(LUMORA_INSPECT) + " movie " + args + " 2>&1");
  return std::string(out.begin(), out.end());
}

TEST(InspectMovie, DescribesTheMovie) {
  // Each searched text ends in a newline, so a longer value such as 25.5 would not match. This
  // movie has 50 frames, which puts stop_position, the last index, at 49.
  const std::string out = Inspect("'" + TestMovie("h264.mp4").string() + "'");
  EXPECT_NE(out.find("frame_format=1\npositions=frames\n"), std::string::npos) << out;
  EXPECT_NE(out.find("fps=25\n"), std::string::npos) << out;
  EXPECT_NE(out.find("width=162\nheight=120\n"), std::string::npos) << out;
  EXPECT_NE(out.find("stop_position=49\n"), std::string::npos) << out;
}

TEST(InspectMovie, SavesFrameNAsTheBoardWouldReceiveIt) {
  struct Case {
    const char* options;
    const char* pixel_format;
    int bits;
  };
  for (const Case& c : {Case{"--subtype rgb24", "bgr24", 24}, Case{"--subtype yuy2", "yuyv422", 16},
                        Case{"--media-time", "bgr24", 24}}) {
    SCOPED_TRACE(c.options);
    const std::filesystem::path out =
        std::filesystem::path(::testing::TempDir()) / "inspect_frame.bmp";
    // The cases share one output path, so a file left by the previous case could otherwise pass
    // for this one's result.
    std::filesystem::remove(out);
    Inspect("'" + TestMovie("mpeg4.avi").string() + "' --frame 31 " + c.options + " --out '" +
            out.string() + "'");
    std::ifstream in(out, std::ios::binary);
    const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), {}};
    const std::vector<std::uint8_t> expected = testing::ToBottomUpBitmap(
        testing::FfmpegFrame(TestMovie("mpeg4.avi"), 31, c.pixel_format), 162, 120, c.bits);
    ASSERT_FALSE(expected.empty());
    // The first 54 bytes are the 14-byte file header and the 40-byte info header. The size must
    // hold before std::equal, which reads expected.size() bytes from file without checking its
    // end.
    ASSERT_EQ(file.size(), expected.size() + 54);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), file.begin() + 54));
  }
}

TEST(InspectMovie, ReportsAFileThatIsNotAMovie) {
  const std::string out = Inspect("'" + TestMovie("not_a_movie.avi").string() + "'");
  EXPECT_NE(out.find("このファイルは再生できません"), std::string::npos) << out;
}

}  // namespace
}  // namespace lumora

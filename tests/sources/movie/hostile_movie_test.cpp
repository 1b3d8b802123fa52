// Hostile input to the movie source (issue 17, items 1, 3, 4 and 5): files that are not files,
// frames beyond the frame-size limit, names and playlists that point at the network, and
// captures that cannot be written. Reads that could block or run without end run in a child
// process with a time limit.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "resources/string_table.h"
#include "sources/common/capture_file.h"
#include "sources/movie/ds_function.h"
#include "support/movie_test_support.h"
#include "support/recording_message_port.h"
#include "support/watchdog.h"

namespace lumora {
namespace {

using testing::RecordingMessagePort;
using testing::RunAndRead;
using testing::RunInChild;
using testing::TestMovie;

constexpr std::uint32_t kCannotPlay = 151;

class HostileMovieTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "lumora-movie-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path dir_;
};

// 0 opened; 1 refused with the unplayable-movie message; other values: something else.
int OpenMovie(const std::filesystem::path& path) {
  RecordingMessagePort messages;
  DSFunction source(messages, nullptr);
  source.Init();
  const int opened = source.OpenFile(path, {});
  if (opened == 0)
    return 0;
  if (opened == 1 && !messages.shown.empty() &&
      messages.shown.back().text == LoadString(kCannotPlay))
    return 1;
  return 2;
}

// A TCP listener on the loopback address that only counts who knocked.
class Knocks {
 public:
  Knocks() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(fd_, reinterpret_cast<sockaddr*>(&address), length);
    listen(fd_, 8);
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~Knocks() { close(fd_); }
  int port() const { return port_; }
  int Count() {
    int count = 0;
    for (int fd; (fd = accept(fd_, nullptr, nullptr)) >= 0; ++count)
      close(fd);
    return count;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST_F(HostileMovieTest, ANamedPipeOrDevZeroIsNoMovieAndFailsAtOnce) {
  const std::filesystem::path pipe = dir_ / "pipe.avi";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const std::filesystem::path zero = dir_ / "zero.avi";
  std::filesystem::create_symlink("/dev/zero", zero);
  for (const auto& path : {pipe, zero}) {
    SCOPED_TRACE(path.string());
    const auto outcome = RunInChild([&] { return OpenMovie(path); }, std::chrono::seconds(10));
    ASSERT_TRUE(outcome.finished) << "the open blocked or read without end";
    EXPECT_EQ(outcome.exit_code, 1);
  }
}

TEST_F(HostileMovieTest, AFrameBeyondTheFrameSizeLimitMakesTheMovieUnplayable) {
  // A small file of one real MJPEG frame just past the limit (8200 x 8200 of one grey: a few
  // hundred KB): unplayable, and refused before its frame is decoded.
  const std::filesystem::path movie = dir_ / "huge.avi";
  RunAndRead(std::string(LUMORA_FFMPEG) +
             " -v error -y -f lavfi -i color=gray:s=8200x8200 -frames:v 1 -c:v mjpeg '" +
             movie.string() + "'");
  ASSERT_TRUE(std::filesystem::exists(movie));
  ASSERT_LT(std::filesystem::file_size(movie), 4u << 20);
  const auto outcome = RunInChild([&] { return OpenMovie(movie); }, std::chrono::seconds(60));
  ASSERT_TRUE(outcome.finished);
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_LT(outcome.peak_growth_kb, 64 * 1024);

  // A small frame whose JPEG header then claims 16000 x 16000 inside a stream that says 16 x 16.
  const std::filesystem::path lying = dir_ / "lying.avi";
  RunAndRead(std::string(LUMORA_FFMPEG) +
             " -v error -y -f lavfi -i color=gray:s=16x16 -frames:v 1 -c:v mjpeg '" +
             lying.string() + "'");
  std::vector<std::uint8_t> bytes(std::filesystem::file_size(lying));
  {
    std::ifstream in(lying, std::ios::binary);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  int patched = 0;
  for (std::size_t i = 0; i + 9 <= bytes.size(); ++i) {
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0 && bytes[i + 4] == 8 && bytes[i + 5] == 0 &&
        bytes[i + 6] == 16 && bytes[i + 7] == 0 && bytes[i + 8] == 16) {
      bytes[i + 5] = bytes[i + 7] = 0x3E;  // 16000 = 0x3E80
      bytes[i + 6] = bytes[i + 8] = 0x80;
      ++patched;
    }
  }
  ASSERT_EQ(patched, 1);
  {
    std::ofstream out(lying, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  const auto lied = RunInChild([&] { return OpenMovie(lying); }, std::chrono::seconds(60));
  ASSERT_TRUE(lied.finished);
  EXPECT_EQ(lied.exit_code, 1);
  EXPECT_LT(lied.peak_growth_kb, 64 * 1024);
}

TEST_F(HostileMovieTest, APlaylistThatPointsAtTheNetworkIsNotFollowed) {
  Knocks server;
  const std::filesystem::path playlist = dir_ / "list.m3u8";
  std::ofstream(playlist) << "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.0,\nhttp://127.0.0.1:"
                          << server.port() << "/segment.ts\n#EXT-X-ENDLIST\n";
  const auto outcome = RunInChild([&] { return OpenMovie(playlist); }, std::chrono::seconds(20));
  ASSERT_TRUE(outcome.finished);
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_EQ(server.Count(), 0) << "the movie reader went to the network";
}

TEST_F(HostileMovieTest, ANameThatLooksLikeAnAddressIsALocalFile) {
  Knocks server;
  // The relative name "http://127.0.0.1:PORT/clip.avi" is a local file in folders of those names.
  const std::string name = "http://127.0.0.1:" + std::to_string(server.port()) + "/clip.avi";
  std::filesystem::create_directories(dir_ / "http:" /
                                      ("127.0.0.1:" + std::to_string(server.port())));
  std::filesystem::copy_file(TestMovie("mpeg4.avi"), dir_ / name);
  const auto outcome = RunInChild([&] { return chdir(dir_.c_str()) == 0 ? OpenMovie(name) : 3; },
                                  std::chrono::seconds(20));
  ASSERT_TRUE(outcome.finished);
  EXPECT_EQ(outcome.exit_code, 0);  // the local movie plays
  EXPECT_EQ(server.Count(), 0) << "the movie reader took the name for an address";
}

TEST_F(HostileMovieTest, AFailedCaptureWriteIsAFailureAndLeavesNoPartialFile) {
  // The inspector on a full disk: exit status 1, the system's text, no "saved".
  const std::vector<std::uint8_t> out =
      RunAndRead(std::string(LUMORA_INSPECT) + " movie '" + TestMovie("mpeg4.avi").string() +
                 "' --out /dev/full 2>&1; echo \"exit=$?\"");
  const std::string text(out.begin(), out.end());
  EXPECT_EQ(text.find("saved"), std::string::npos) << text;
  EXPECT_NE(text.find("No space left on device"), std::string::npos) << text;
  EXPECT_NE(text.find("exit=1"), std::string::npos) << text;

  // A file that may not grow past 100 bytes: the write fails part-way; nothing stays.
  const std::filesystem::path capture = dir_ / "capture.bmp";
  const auto outcome = RunInChild([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit small{100, 100};
    setrlimit(RLIMIT_FSIZE, &small);
    const std::vector<std::uint8_t> contents(4096, 0x42);
    const bool written = WriteCaptureFile(capture, contents);
    return written ? 1 : (errno == EFBIG ? 0 : 2);
  });
  ASSERT_TRUE(outcome.finished);
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_FALSE(std::filesystem::exists(capture));
  EXPECT_TRUE(std::filesystem::is_empty(dir_)) << "a temporary file was left behind";
}

}  // namespace
}  // namespace lumora

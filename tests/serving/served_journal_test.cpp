// The served-picture journal on its own: the line each answer becomes, the file that stays
// below its size, and the writer thread that keeps going when the disk does not.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "core/journal_file.h"
#include "serving/served_journal.h"
#include "support/temp_dir.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

std::vector<std::string> Lines(const fs::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

TEST(ServedJournalLine, TimeIsUtcWithMicroseconds) {
  const struct {
    std::int64_t micros;  // since 1970-01-01 00:00:00 UTC
    const char* text;
  } cases[] = {
      {std::int64_t{1797378721} * 1'000'000 + 42, "2026-12-15T23:52:01.000042Z"},
      {std::int64_t{1797378721} * 1'000'000, "2026-12-15T23:52:01.000000Z"},  // a whole second
      {999'999, "1970-01-01T00:00:00.999999Z"},
      {-1, "1969-12-31T23:59:59.999999Z"},  // a clock set before 1970
      {-1'000'000, "1969-12-31T23:59:59.000000Z"},
  };
  for (const auto& c : cases) {
    const auto time = std::chrono::system_clock::time_point(std::chrono::microseconds(c.micros));
    EXPECT_EQ(IsoUtcMicros(time), c.text) << c.micros;
  }
}

// Each source names its pictures its own way; the fields of another source are left out.
TEST(ServedJournalLine, EachSourceNamesItsPictures) {
  struct Case {
    const char* type;
    ServedPicture picture;
    Json expected;
  };
  ServedPicture list;
  list.image_id = 105;
  list.list_index = 3;
  list.file = "/data/p3.bmp";
  ServedPicture movie;
  movie.image_id = 1;
  movie.frame = 12;
  movie.time_us = 480000;
  ServedPicture camera;
  camera.image_id = 2;
  camera.result = -1;
  camera.sequence = 977;
  const std::vector<Case> cases = {
      {"list",
       list,
       {{"image_id", 105}, {"list_index", 3}, {"file", "/data/p3.bmp"}, {"result", 0}}},
      {"movie", movie, {{"image_id", 1}, {"frame", 12}, {"time_us", 480000}, {"result", 0}}},
      {"camera", camera, {{"image_id", 2}, {"sequence", 977}, {"result", -1}}},
  };
  for (const Case& c : cases) {
    ServedRecord record;
    record.board = 2;
    record.task_id = 7;
    record.image_id = c.picture.image_id;
    record.source_type = c.type;
    record.source = "name";
    record.pictures = {c.picture};
    record.status = 1;
    record.error = 0x20307;
    record.latency_us = 850;
    const std::string text = JournalLine(record);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    const Json line = Json::parse(text);
    EXPECT_EQ(line["pictures"], Json::array({c.expected})) << c.type;
    EXPECT_EQ(line["source"], (Json{{"type", c.type}, {"name", "name"}}));
    EXPECT_EQ(line["board"], 2);
    EXPECT_EQ(line["task_id"], 7);
    EXPECT_EQ(line["status"], 1);
    EXPECT_EQ(line["error"], 0x20307);
    EXPECT_EQ(line["latency_us"], 850);
    EXPECT_FALSE(line.contains("request"));
  }
}

TEST(JournalFileTest, RotatesBeforePassingItsSizeAndKeepsOneOldFile) {
  testing::TempDir dir("lumora2-journal");
  const fs::path path = dir.path() / "served.jsonl";
  constexpr std::uint64_t kMax = 4096;
  JournalFile file(path.string(), kMax);
  for (int i = 0; i < 200; ++i) {
    std::string line = "line " + std::to_string(i) + " ";
    line.resize(99, 'x');
    ASSERT_EQ(file.Append(line + "\n"), 0) << i;
  }
  EXPECT_LE(fs::file_size(path), kMax);
  EXPECT_LE(fs::file_size(path.string() + ".1"), kMax);
  EXPECT_FALSE(fs::exists(path.string() + ".2"));
  // The old file and the current one hold the newest lines, whole and in order.
  std::vector<std::string> lines = Lines(path.string() + ".1");
  const std::vector<std::string> current = Lines(path);
  lines.insert(lines.end(), current.begin(), current.end());
  ASSERT_FALSE(lines.empty());
  const int first = 200 - static_cast<int>(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i)
    EXPECT_EQ(lines[i].rfind("line " + std::to_string(first + static_cast<int>(i)) + " ", 0), 0u);
  EXPECT_GE(lines.size(), kMax / 100);  // at least a file's worth is kept
}

// Lines that fill the file to its size exactly stay in it; only the next line moves it.
TEST(JournalFileTest, LinesThatExactlyFillTheSizeDoNotRotate) {
  testing::TempDir dir("lumora2-journal");
  const fs::path path = dir.path() / "served.jsonl";
  JournalFile file(path.string(), 4096);
  std::string line(1023, 'x');
  line += '\n';
  for (int i = 0; i < 4; ++i)
    ASSERT_EQ(file.Append(line), 0);
  EXPECT_EQ(fs::file_size(path), 4096u);
  EXPECT_FALSE(fs::exists(path.string() + ".1"));
  ASSERT_EQ(file.Append(line), 0);
  EXPECT_EQ(fs::file_size(path.string() + ".1"), 4096u);
  EXPECT_EQ(fs::file_size(path), 1024u);
}

// A pipe is never waited on without end: with no reader the open fails at once, and a reader that
// takes nothing fails the write once the stall limit has passed, keeping only whole lines.
TEST(JournalFileTest, APipeNobodyReadsFailsInsteadOfHolding) {
  testing::TempDir dir("lumora2-journal");
  const fs::path pipe = dir.path() / "journal.fifo";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::string line(99, 'x');
  line += '\n';
  std::size_t kept = 1;
  JournalFile unread(pipe.string(), 4096);
  EXPECT_EQ(unread.Append(line, &kept), ENXIO);
  EXPECT_EQ(kept, 0u);

  const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  JournalFile stalled(pipe.string(), 4096);
  std::string lines;
  for (int i = 0; i < 2000; ++i)  // 200 kB, more than a pipe holds
    lines += line;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(stalled.Append(lines, &kept), EAGAIN);
  EXPECT_GE(std::chrono::steady_clock::now() - start, JournalFile::kStallLimit);
  EXPECT_GT(kept, 0u);
  EXPECT_LT(kept, 2000u);
  // What the reader finds is whole lines only.
  std::string read(kept * line.size() + line.size(), '\0');
  const ssize_t n = ::read(reader, read.data(), read.size());
  ::close(reader);
  ASSERT_GT(n, 0);
  EXPECT_EQ(static_cast<std::size_t>(n) % line.size(), 0u);
}

TEST(JournalFileTest, FailuresAreReportedAndADeviceIsNeverMoved) {
  JournalFile full("/dev/full", 4096);
  std::string line(1000, 'x');
  line += '\n';
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(full.Append(line), ENOSPC);
  struct stat st {};
  ASSERT_EQ(::stat("/dev/full", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  EXPECT_FALSE(fs::exists("/dev/full.1"));

  JournalFile nowhere("/nonexistent-folder/served.jsonl", 4096);
  EXPECT_EQ(nowhere.Append(line), ENOENT);
}

TEST(ServedJournalTest, WriterFormatsEveryQueuedRecordAndRotates) {
  testing::TempDir dir("lumora2-journal");
  const fs::path path = dir.path() / "served.jsonl";
  {
    ServedJournal journal(path.string(), 4096);
    for (int i = 1; i <= 300; ++i) {
      ServedRecord record;
      record.task_id = i;
      record.source_type = "folder";
      record.source = "/data";
      ServedPicture picture;
      picture.image_id = 1;
      picture.list_index = i % 10;
      record.pictures = {picture};
      journal.Queue(std::move(record));
    }
  }  // the writer writes what is queued before it ends
  std::vector<std::string> lines = Lines(path.string() + ".1");
  const std::vector<std::string> current = Lines(path);
  lines.insert(lines.end(), current.begin(), current.end());
  ASSERT_FALSE(lines.empty());
  int task = 300 - static_cast<int>(lines.size());
  for (const std::string& text : lines) {
    const Json line = Json::parse(text, nullptr, false);
    ASSERT_TRUE(line.is_object()) << text;
    EXPECT_EQ(line["task_id"], ++task);
  }
  EXPECT_EQ(task, 300);
  EXPECT_LE(fs::file_size(path), 4096u);
}

TEST(ServedJournalTest, AFailureIsHandedOverOnce) {
  ServedJournal journal("/dev/full", 4096);
  std::optional<JournalFailure> failure;
  for (int i = 0; i < 3000 && !failure; ++i) {
    journal.Queue(ServedRecord{});
    failure = journal.TakeFailure();
    if (!failure)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->path, "/dev/full");
  EXPECT_EQ(failure->error, ENOSPC);
  for (int i = 0; i < 20; ++i) {
    journal.Queue(ServedRecord{});
    EXPECT_FALSE(journal.TakeFailure().has_value());
  }
}

}  // namespace
}  // namespace lumora

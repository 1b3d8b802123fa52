#include <gtest/gtest.h>
#include <poll.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "core/param_info.h"
#include "core/text_convert.h"
#include "lumora2_host.h"
#include "platform/control_socket.h"
#include "platform/host_event.h"
#include "platform/shared_block.h"
#include "platform/shared_block_lock.h"
#include "support/runtime_fixture.h"

extern "C" int lumora2_host_header_is_c(void);

namespace lumora {
namespace {

lumora::ParamInfo::Bytes BytesOf(const Lumora2ParamInfo& record) {
  ParamInfo::Bytes bytes{};
  std::memcpy(bytes.data(), &record, bytes.size());
  return bytes;
}

TEST(HostLibrary, RecordIsTheToolsWireFormat) {
  EXPECT_EQ(lumora2_host_header_is_c(), -1);
  Lumora2ParamInfo record;
  lumora2_param_init(&record);
  EXPECT_EQ(ParamInfo::FromBytes(BytesOf(record)), ParamInfo::Initial());

  record.board = 3;
  record.type = 2;
  ASSERT_EQ(lumora2_param_set_text(record.param_name, "/動画/a.avi"), 0);
  record.loop_mode = 1;
  record.sx = 1;
  record.sy = 2;
  record.xlng = 640;
  record.ylng = 480;
  ASSERT_EQ(lumora2_param_set_text(record.event_name, "HostReady"), 0);
  const ParamInfo tool = ParamInfo::FromBytes(BytesOf(record));
  EXPECT_EQ(tool.board, 3);
  EXPECT_EQ(tool.type, SourceType::kMovie);
  EXPECT_EQ(FieldText(tool.param_name), u"/動画/a.avi");
  EXPECT_EQ(tool.loop_mode, 1);
  EXPECT_EQ(tool.sx, 1);
  EXPECT_EQ(tool.sy, 2);
  EXPECT_EQ(tool.xlng, 640);
  EXPECT_EQ(tool.ylng, 480);
  EXPECT_EQ(FieldText(tool.event_name), u"HostReady");
}

TEST(HostLibrary, TextFieldsHoldAtMost259UnitsOfValidUtf8) {
  uint16_t field[LUMORA2_TEXT_UNITS];
  ASSERT_EQ(lumora2_param_set_text(field, "映像\xF0\x9F\x98\x80"), 0);
  EXPECT_EQ(field[2], 0xD83D);  // a surrogate pair
  char out[32];
  ASSERT_EQ(lumora2_param_get_text(field, out, sizeof(out)), 0);
  EXPECT_STREQ(out, "映像\xF0\x9F\x98\x80");
  EXPECT_EQ(lumora2_param_get_text(field, out, 5), -1);

  EXPECT_EQ(lumora2_param_set_text(field, std::string(259, 'a').c_str()), 0);
  const char* refused[] = {"\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xFF"};
  for (const char* text : refused)
    EXPECT_EQ(lumora2_param_set_text(field, text), -1);
  EXPECT_EQ(lumora2_param_set_text(field, std::string(260, 'a').c_str()), -1);
  EXPECT_EQ(field[258], 'a');  // unchanged by the refusals
}

// Plays the running tool: takes the record from the block and signals the event it names
// (or, with `serve` false, takes it and signals nothing, as when stand-by cannot start). A
// request that names its block takes only that block, as lumora2 does. With `board` set it
// answers status requests as the tool of that board, naming the last record's source, failed
// with message 136 when `fail` is set.
class FakeTool final : public platform::ControlHandler {
 public:
  std::int32_t OnCopyData(std::uint32_t, std::span<const std::uint8_t, 1068>) override { return 0; }
  void OnFetchRecord() override { Take(nullptr); }
  void OnFetchBlock(const platform::BlockIdentity& block) override { Take(&block); }
  void OnBringToFront() override {}
  std::optional<std::string> OnQueryStatus() override {
    std::lock_guard lock(mutex);
    if (board < 0)
      return std::nullopt;
    const std::string name = records.empty() ? "" : ToUtf8(FieldText(records.back().param_name));
    const bool failed = fail && !records.empty();
    const std::string error = failed
                                  ? R"(,"error":{"message":136,"text":"lstファイルオープンエラー",)"
                                    R"("text_en":"Cannot open the .lst file."})"
                                  : "";
    return R"({"board":)" + std::to_string(board) + R"(,"source":{"type":"list","name":")" + name +
           R"(","failed":)" + (failed ? "true" : "false") + error + "}}";
  }
  // With a delay the record is taken later, off the window's thread, which goes on answering
  // status requests meanwhile (as a tool does while a box holds the records back).
  void Take(const platform::BlockIdentity* block) {
    ++requests;
    if (take_delay.count() == 0) {
      TakeNow(block);
      return;
    }
    std::lock_guard lock(mutex);
    const std::optional<platform::BlockIdentity> named =
        block != nullptr ? std::optional(*block) : std::nullopt;
    takers.emplace_back([this, named] {
      std::this_thread::sleep_for(take_delay);
      TakeNow(named ? &*named : nullptr);
    });
  }
  void TakeNow(const platform::BlockIdentity* block) {
    std::array<std::uint8_t, 1068> bytes{};
    if (platform::TakeRecordFromSharedBlock(bytes, platform::kSharedBlockName, ::geteuid(),
                                            block) != platform::BlockResult::kTaken)
      return;
    std::lock_guard lock(mutex);
    records.push_back(ParamInfo::FromBytes(bytes));
    taken = records.back();
    platform::HostEvent event;
    if (serve && platform::HostEvent::Open(FieldText(taken.event_name), event))
      event.Signal();
  }
  ~FakeTool() override {
    for (std::thread& taker : takers)
      taker.join();
  }
  std::vector<ParamInfo> Records() {
    std::lock_guard lock(mutex);
    return records;
  }
  bool serve = true;
  bool fail = false;
  int board = -1;
  std::chrono::milliseconds take_delay{0};
  std::atomic<int> requests{0};  // fetch requests read
  std::mutex mutex;
  ParamInfo taken;
  std::vector<ParamInfo> records;
  std::vector<std::thread> takers;
};

class HostSendTest : public testing::RuntimeDirFixture {
 protected:
  // Serves `title`; with `pause`, the window reads nothing until it is set false (a tool busy
  // with a modal box or stopped).
  void Serve(const std::string& title) {
    ASSERT_TRUE(platform::ControlServer::Listen(title, server_));
    thread_ = std::thread([this] {
      while (!stop_) {
        if (pause_) {
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
          continue;
        }
        pollfd p{server_.fd(), POLLIN, 0};
        if (::poll(&p, 1, 10) > 0)
          server_.ServePending(tool_);
      }
    });
  }
  void TearDown() override {
    stop_ = true;
    if (thread_.joinable())
      thread_.join();
    platform::SharedBlockWriter::Unlink();
    RuntimeDirFixture::TearDown();
  }
  Lumora2ParamInfo Record() {
    Lumora2ParamInfo record;
    lumora2_param_init(&record);
    record.board = 2;
    record.type = 3;
    lumora2_param_set_text(record.param_name, "/lists/a.lst");
    record.xlng = 64;
    record.ylng = 48;
    const std::string event = "lumora2-test-send-" + std::to_string(::getpid());
    lumora2_param_set_text(record.event_name, event.c_str());
    return record;
  }
  static bool BlockExists() { return std::filesystem::exists("/dev/shm/Lumora Object"); }

  platform::ControlServer server_;
  FakeTool tool_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> pause_{false};
  std::thread thread_;
};

TEST_F(HostSendTest, RecordReachesTheWindowOfItsBoardAndTheEventIsSignalled) {
  Serve("Lumora2 [BOARD#2]");
  const Lumora2ParamInfo record = Record();
  Lumora2SendResult result{};
  EXPECT_EQ(lumora2_send(nullptr, &record, 20000, &result), 0);
  EXPECT_EQ(result.posted, 1);
  stop_ = true;
  thread_.join();
  EXPECT_EQ(tool_.taken.ToBytes(), BytesOf(record));
}

TEST_F(HostSendTest, TakenButNotSignalledIsATimeout) {
  tool_.serve = false;
  Serve("Lumora2");
  const Lumora2ParamInfo record = Record();
  Lumora2SendResult result{};
  EXPECT_EQ(lumora2_send("Lumora2", &record, 200, &result), 1);
  EXPECT_EQ(result.posted, 1);
  EXPECT_EQ(result.taken, 1);
}

TEST_F(HostSendTest, NoWindowIsAnError) {
  const Lumora2ParamInfo record = Record();
  Lumora2SendResult result{};
  EXPECT_EQ(lumora2_send(nullptr, &record, 100, &result), LUMORA2_E_NO_WINDOW);
  EXPECT_EQ(result.posted, 0);
}

// Another host is within its wait: it holds the turn and its record has not been taken yet. A
// second send neither writes over that record nor removes the block; it waits for its turn.
TEST_F(HostSendTest, ASendWaitsForTheTurnOfAHostStillWaiting) {
  Serve("Lumora2");
  Lumora2ParamInfo other = Record();
  lumora2_param_set_text(other.param_name, "/lists/other.lst");
  platform::InstanceLock turn;
  ASSERT_EQ(platform::AcquireSharedBlockLock(std::chrono::steady_clock::now(), turn),
            platform::BlockLockResult::kAcquired);
  platform::SharedBlockWriter block;
  ASSERT_EQ(platform::SharedBlockWriter::Create(block), platform::BlockResult::kTaken);
  block.Write(BytesOf(other));

  const Lumora2ParamInfo record = Record();
  Lumora2SendResult result{};
  EXPECT_EQ(lumora2_send("Lumora2", &record, 200, &result), LUMORA2_TIMEOUT);
  EXPECT_EQ(result.posted, 0);
  std::array<std::uint8_t, 1068> held{};
  ASSERT_EQ(platform::TakeRecordFromSharedBlock(held), platform::BlockResult::kTaken);
  EXPECT_EQ(ParamInfo::FromBytes(held).ToBytes(), BytesOf(other));

  // The other host is done: the block is gone with its turn, and the send goes through.
  platform::SharedBlockWriter::Unlink();
  turn.Release();
  EXPECT_EQ(lumora2_send("Lumora2", &record, 20000, &result), 0);
  stop_ = true;
  thread_.join();
  EXPECT_EQ(tool_.taken.ToBytes(), BytesOf(record));
}

// Every field out of the range the header gives is refused, named, before anything is written;
// lumora2-host names it in the command line's words.
TEST_F(HostSendTest, ARecordOutOfRangeIsRefusedNamedAndNothingIsWritten) {
  tool_.board = 2;
  Serve("Lumora2 [BOARD#2]");
  struct Case {
    const char* field;
    void (*spoil)(Lumora2ParamInfo&);
  };
  const Case cases[] = {
      {"board", [](Lumora2ParamInfo& r) { r.board = 16; }},
      {"board", [](Lumora2ParamInfo& r) { r.board = -1; }},
      {"type", [](Lumora2ParamInfo& r) { r.type = 7; }},
      {"type", [](Lumora2ParamInfo& r) { r.type = 0; }},
      {"param_name", [](Lumora2ParamInfo& r) { r.type = 1; }},  // a path is no camera digit
      {"param_name", [](Lumora2ParamInfo& r) { std::memset(r.param_name, 0, 520); }},
      {"loop_mode", [](Lumora2ParamInfo& r) { r.loop_mode = 2; }},
      {"sx", [](Lumora2ParamInfo& r) { r.sx = 2048; }},
      {"sy", [](Lumora2ParamInfo& r) { r.sy = -1; }},
      {"xlng", [](Lumora2ParamInfo& r) { r.xlng = 0; }},
      {"ylng", [](Lumora2ParamInfo& r) { r.ylng = 2049; }},
      {"event_name", [](Lumora2ParamInfo& r) { lumora2_param_set_text(r.event_name, "a/b"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    Lumora2ParamInfo record = Record();
    c.spoil(record);
    ASSERT_NE(lumora2_param_check(&record), nullptr);
    EXPECT_STREQ(lumora2_param_check(&record), c.field);
    Lumora2SendResult result{};
    EXPECT_EQ(lumora2_send(nullptr, &record, 2000, &result), LUMORA2_E_ARGUMENT);
    EXPECT_EQ(result.posted, 0);
    EXPECT_FALSE(BlockExists());
  }
  const Lumora2ParamInfo good = Record();
  EXPECT_EQ(lumora2_param_check(&good), nullptr);
  EXPECT_TRUE(tool_.Records().empty());

  struct Line {
    const char* arguments;
    const char* said;
  };
  for (const Line& l : {Line{"2 7 /lists/a.lst 0 0 0 64 48", "TYPE must be 1..4"},
                        Line{"2 3 /lists/a.lst 0 0 0 0 48", "XLNG must be 1..2048"}}) {
    const std::string out = (root_ / "host.err").string();
    const int status = std::system(
        (std::string(LUMORA2_HOST_PATH) + " send " + l.arguments + " 2> '" + out + "'").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    std::ifstream in(out);
    std::stringstream read;
    read << in.rdbuf();
    const std::string said = read.str();
    EXPECT_NE(said.find(l.said), std::string::npos) << said;
  }
  EXPECT_TRUE(tool_.Records().empty());
  EXPECT_FALSE(BlockExists());
}

// The plain title serves whichever board is the only one attached: a send for another board
// finds no tool there, and nothing reaches it.
TEST_F(HostSendTest, ASendReachesOnlyTheToolOfItsBoard) {
  tool_.board = 0;
  Serve("Lumora2");
  Lumora2ParamInfo record = Record();
  record.board = 5;
  Lumora2SendResult result{};
  EXPECT_EQ(lumora2_send(nullptr, &record, 2000, &result), LUMORA2_E_NO_WINDOW);
  EXPECT_EQ(lumora2_send("Lumora2", &record, 2000, &result), LUMORA2_E_NO_WINDOW);
  EXPECT_TRUE(tool_.Records().empty());
  EXPECT_FALSE(BlockExists());
  record.board = 0;
  EXPECT_EQ(lumora2_send(nullptr, &record, 20000, &result), LUMORA2_OK);
  EXPECT_EQ(tool_.Records().size(), 1u);
}

// The tool took the record and its source failed: the send says so at once, with the tool's
// message, rather than waiting out its time for an event that never comes.
TEST_F(HostSendTest, ASourceThatFailedIsToldAtOnce) {
  tool_.board = 2;
  tool_.serve = false;
  tool_.fail = true;
  Serve("Lumora2 [BOARD#2]");
  const Lumora2ParamInfo record = Record();
  Lumora2SendResult result{};
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(lumora2_send(nullptr, &record, 20000, &result), LUMORA2_E_SOURCE);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(result.taken, 1);
  EXPECT_EQ(result.source_error.message, 136);
  EXPECT_STREQ(result.source_error.text, "lstファイルオープンエラー");
  EXPECT_STREQ(result.source_error.text_en, "Cannot open the .lst file.");
}

// The first host's turn lasts until its tool took the record: a second send meanwhile gets no
// turn within its shorter time, writes nothing, and the first record arrives intact.
TEST_F(HostSendTest, ASecondSendWaitsUntilTheToolTookTheFirstRecord) {
  tool_.take_delay = std::chrono::milliseconds(800);
  Serve("Lumora2");
  Lumora2ParamInfo first = Record();
  lumora2_param_set_text(first.param_name, "/lists/first.lst");
  Lumora2ParamInfo second = Record();
  lumora2_param_set_text(second.param_name, "/lists/second.lst");
  lumora2_param_set_text(second.event_name, "lumora2-test-send-second");
  int first_rc = -100;
  Lumora2SendResult first_result{};
  std::thread host([&] { first_rc = lumora2_send("Lumora2", &first, 20000, &first_result); });
  // The first send has posted; the tool takes its time over the record.
  while (tool_.requests == 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  Lumora2SendResult second_result{};
  EXPECT_EQ(lumora2_send("Lumora2", &second, 200, &second_result), LUMORA2_TIMEOUT);
  EXPECT_EQ(second_result.posted, 0);
  host.join();
  EXPECT_EQ(first_rc, LUMORA2_OK);
  const std::vector<ParamInfo> records = tool_.Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].ToBytes(), BytesOf(first));
}

// A tool busy past the host's time limit reads the request after its host gave up: the record
// was withdrawn and its block removed, so nothing is taken; nor is a block another host made
// since then.
TEST_F(HostSendTest, ARequestReadAfterItsHostGaveUpTakesNothing) {
  pause_ = true;  // before the window serves at all
  Serve("Lumora2 [BOARD#2]");
  const Lumora2ParamInfo record = Record();
  Lumora2SendResult result{};
  EXPECT_EQ(lumora2_send(nullptr, &record, 300, &result), LUMORA2_TIMEOUT);
  EXPECT_EQ(result.posted, 0);
  EXPECT_EQ(result.taken, 0);
  EXPECT_FALSE(BlockExists());
  // Another host's block, not yet posted.
  platform::SharedBlockWriter other;
  ASSERT_EQ(platform::SharedBlockWriter::Create(other), platform::BlockResult::kTaken);
  Lumora2ParamInfo others = Record();
  lumora2_param_set_text(others.param_name, "/lists/other.lst");
  other.Write(BytesOf(others));
  pause_ = false;
  // The stale request is read and dropped; a status request after it shows it was served.
  std::string text;
  platform::QueryStatus("Lumora2 [BOARD#2]", text, 5000);
  EXPECT_TRUE(tool_.Records().empty());
  EXPECT_FALSE(other.Done());
}

}  // namespace
}  // namespace lumora

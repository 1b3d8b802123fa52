#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "core/param_info.h"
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
// (or, with `serve` false, takes it and signals nothing, as when stand-by cannot start).
class FakeTool final : public platform::ControlHandler {
 public:
  std::int32_t OnCopyData(std::uint32_t, std::span<const std::uint8_t, 1068>) override { return 0; }
  void OnFetchRecord() override {
    std::array<std::uint8_t, 1068> bytes{};
    if (platform::TakeRecordFromSharedBlock(bytes) != platform::BlockResult::kTaken)
      return;
    taken = ParamInfo::FromBytes(bytes);
    platform::HostEvent event;
    if (serve && platform::HostEvent::Open(FieldText(taken.event_name), event))
      event.Signal();
  }
  void OnBringToFront() override {}
  bool serve = true;
  ParamInfo taken;
};

class HostSendTest : public testing::RuntimeDirFixture {
 protected:
  void Serve(const std::string& title) {
    ASSERT_TRUE(platform::ControlServer::Listen(title, server_));
    thread_ = std::thread([this] {
      while (!stop_) {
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
  platform::ControlServer server_;
  FakeTool tool_;
  std::atomic<bool> stop_{false};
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

}  // namespace
}  // namespace lumora

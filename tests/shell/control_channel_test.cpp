/*
 * Drives the control channel's handlers directly, against an application started on fake ports. A
 * host's record arrives either as copied bytes or through a shared memory block; the channel puts
 * it into the application's context and runs the restart hook. On the fetch path a successful
 * restart is followed by opening and signalling the event the record names. The fakes and the
 * hooks write to one log, so comparing it whole checks both what happened and in which order.
 */
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "fake_ports.h"
#include "platform/shared_block.h"
#include "resources/string_ids.h"
#include "resources/string_table.h"
#include "shell/control_channel.h"
#include "support/recording_message_port.h"
#include "support/temp_dir.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;

// A running instance: started in the plain form with one board.
class ControlChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    dir_ = folder_.path();
    ASSERT_FALSE(dir_.empty());
    // The process id and test name keep test runs side by side from sharing a block. The unlink
    // that follows clears one left behind by an earlier process with the same id.
    block_name_ = "/lumora2-test-channel-" + std::to_string(::getpid()) + "-" + test;
    ::shm_unlink(block_name_.c_str());
    // Both settings files lie in the temporary folder, so the tests do not touch real settings.
    store_ = std::make_unique<SettingsStore>(
        SettingsLocations{(dir_ / "m.ini").string(), (dir_ / "u.ini").string()});
    board_.Attach({0});
    app_ = std::make_unique<CLumoraApp>(
        StartupPorts{board_, objects_, messages_, chooser_, frame_, system_, *store_});
    ASSERT_TRUE(app_->InitInstance({}));
    // Starting the application may log through the fakes; the tests compare only what comes after.
    log_.clear();
    // The hooks read restart_result_ and status_text_ when they are called, so a test can set them
    // after SetUp.
    channel_ = std::make_unique<ControlChannel>(
        app_->context(),
        ControlChannel::Hooks{[this] {
                                log_.push_back("restart");
                                return restart_result_;
                              },
                              [this] { log_.push_back("front"); }, [this] { return status_text_; }},
        block_name_);
  }
  void TearDown() override { ::shm_unlink(block_name_.c_str()); }

  // The board number matches the one attached in SetUp. The path has non-ASCII characters, so
  // comparing records also covers UTF-16 text carried through the bytes.
  static ParamInfo HostRecord(const std::u16string& event) {
    ParamInfo record = ParamInfo::Initial();
    record.board = 0;
    record.type = SourceType::kMovie;
    SetFieldText(record.param_name, u"/movies/今日.avi");
    record.loop_mode = 1;
    record.sx = 16;
    record.sy = 32;
    record.xlng = 640;
    record.ylng = 480;
    SetFieldText(record.event_name, event);
    return record;
  }

  lumora::testing::TempDir folder_{"lumora2-channel"};
  fs::path dir_;
  std::string block_name_;
  // Declared before the fakes, which write to it: members are destroyed in reverse order, so the
  // log outlives them, and the channel goes before the application it works on.
  testing::Log log_;
  testing::FakeBoard board_{log_};
  testing::FakeObjects objects_{log_};
  testing::FakeChooser chooser_{log_};
  testing::FakeFrame frame_{log_};
  testing::FakeSystem system_{log_};
  lumora::testing::RecordingMessagePort messages_;
  std::unique_ptr<SettingsStore> store_;
  std::unique_ptr<CLumoraApp> app_;
  std::string status_text_;  // what the view would describe
  std::unique_ptr<ControlChannel> channel_;
  // What the restart hook returns: 0 for success, -1 in the tests where the restart fails.
  int restart_result_ = 0;
};

TEST_F(ControlChannelTest, CopyDataReplacesTheRecordAndRestartsWithoutSignalling) {
  const ParamInfo record = HostRecord(u"HostReady");
  const ParamInfo::Bytes bytes = record.ToBytes();
  EXPECT_EQ(channel_->OnCopyData(0, bytes), 0);
  EXPECT_EQ(app_->context().record(), record);
  EXPECT_EQ(app_->context().settings().wakeup_mode, WakeupMode::kHost);
  EXPECT_EQ(log_, std::vector<std::string>{"restart"});  // the sender signals, not we
}

// The writer plays the host: it creates the block, writes the record and learns through Done that
// the record was taken.
TEST_F(ControlChannelTest, FetchTakesTheBlockAndSignalsTheRecordsEvent) {
  platform::SharedBlockWriter writer;
  ASSERT_EQ(platform::SharedBlockWriter::Create(writer, block_name_),
            platform::BlockResult::kTaken);
  const ParamInfo record = HostRecord(u"FromBlock");
  writer.Write(record.ToBytes());

  channel_->OnFetchRecord();
  EXPECT_TRUE(writer.Done());
  EXPECT_EQ(app_->context().record(), record);
  EXPECT_EQ(app_->context().settings().wakeup_mode, WakeupMode::kHost);
  EXPECT_EQ(log_, (std::vector<std::string>{"restart", "open-event FromBlock", "signal-event"}));

  // A board failure later signals the event now held.
  log_.clear();
  // The event stays open after the fetch, so this logs a signal without a second open.
  app_->context().host_event().Signal();
  EXPECT_EQ(log_, std::vector<std::string>{"signal-event"});
}

// SetUp removed any block of this name and none is created here, so the fetch finds nothing. The
// record must stay as it is, and its own event is still signalled after the restart.
TEST_F(ControlChannelTest, FetchWithoutBlockRestartsWithTheCurrentRecord) {
  ParamInfo current = app_->context().record();
  SetFieldText(current.event_name, u"Current");
  app_->context().ReplaceRecord(current);
  const ParamInfo before = app_->context().record();
  channel_->OnFetchRecord();
  EXPECT_EQ(app_->context().record(), before);
  EXPECT_EQ(log_, (std::vector<std::string>{"restart", "open-event Current", "signal-event"}));
}

// Taking the record and signalling are separate steps: the block is marked done although the
// restart fails, but the event is not even opened.
TEST_F(ControlChannelTest, FailedRestartSignalsNothingButTheRecordIsTaken) {
  platform::SharedBlockWriter writer;
  ASSERT_EQ(platform::SharedBlockWriter::Create(writer, block_name_),
            platform::BlockResult::kTaken);
  writer.Write(HostRecord(u"FromBlock").ToBytes());
  restart_result_ = -1;
  channel_->OnFetchRecord();
  EXPECT_TRUE(writer.Done());
  EXPECT_EQ(log_, std::vector<std::string>{"restart"});
}

TEST_F(ControlChannelTest, UnknownEventSignalsNothing) {
  // The fake now fails to open the event. No event is then held, which is why the later Signal
  // logs nothing.
  objects_.event_exists = false;
  channel_->OnFetchRecord();
  EXPECT_EQ(log_, (std::vector<std::string>{"restart", "open-event "}));
  log_.clear();
  app_->context().host_event().Signal();
  EXPECT_TRUE(log_.empty());
}

TEST_F(ControlChannelTest, BringToFront) {
  channel_->OnBringToFront();
  EXPECT_EQ(log_, std::vector<std::string>{"front"});
}

// The status request only reads: no restart, no event, and a view that describes nothing is
// refused like an unknown request. The answer carries this process's id.
TEST_F(ControlChannelTest, StatusAnswersTheViewsTextAndChangesNothing) {
  const ParamInfo before = app_->context().record();
  // The status text is still empty here, and that counts as no answer.
  EXPECT_EQ(channel_->OnQueryStatus(), std::nullopt);
  status_text_ = R"({"board":0})";
  const std::optional<std::string> answer = channel_->OnQueryStatus();
  ASSERT_TRUE(answer);
  const nlohmann::json json = nlohmann::json::parse(*answer);
  EXPECT_EQ(json["board"], 0);
  // The view's text holds only the board; the channel adds the process id to that JSON object.
  EXPECT_EQ(json["pid"], ::getpid());
  EXPECT_TRUE(log_.empty());
  EXPECT_EQ(app_->context().record(), before);
}

// A request that names its block is served only from that block while its host still waits:
// a block withdrawn, gone or replaced changes nothing at all.
TEST_F(ControlChannelTest, ARequestNamingItsBlockIsDroppedOnceItsHostGaveUp) {
  const ParamInfo before = app_->context().record();
  platform::SharedBlockWriter writer;
  ASSERT_EQ(platform::SharedBlockWriter::Create(writer, block_name_),
            platform::BlockResult::kTaken);
  writer.Write(HostRecord(u"FromBlock").ToBytes());
  // The identity stands for this one block, not its name, so a later block under the same name can
  // be told apart.
  const platform::BlockIdentity block = writer.identity();
  // Succeeds because nobody has taken the record yet.
  ASSERT_TRUE(writer.Withdraw());
  channel_->OnFetchBlock(block);  // withdrawn
  ::shm_unlink(block_name_.c_str());
  channel_->OnFetchBlock(block);  // gone
  EXPECT_TRUE(log_.empty());
  EXPECT_EQ(app_->context().record(), before);

  // Same name, new block: the old identity must no longer match it.
  platform::SharedBlockWriter next;
  ASSERT_EQ(platform::SharedBlockWriter::Create(next, block_name_), platform::BlockResult::kTaken);
  const ParamInfo record = HostRecord(u"Next");
  next.Write(record.ToBytes());
  channel_->OnFetchBlock(block);  // another host's block
  EXPECT_TRUE(log_.empty());
  // The other host's block is left untaken, so the request that names it can still be served
  // below.
  EXPECT_FALSE(next.Done());
  channel_->OnFetchBlock(next.identity());
  EXPECT_TRUE(next.Done());
  EXPECT_EQ(app_->context().record(), record);
  EXPECT_EQ(log_, (std::vector<std::string>{"restart", "open-event Next", "signal-event"}));
}

// A source that failed is named with the message the view showed for it, by number; a box of an
// earlier record does not count.
TEST_F(ControlChannelTest, AFailedSourceIsNamedWithItsMessage) {
  MessageNotes notes(messages_);
  // Replaces the fixture's channel with one that also gets the notes. Its restart shows a message
  // box and fails, as a view would with a list it cannot open.
  channel_ = std::make_unique<ControlChannel>(
      app_->context(),
      ControlChannel::Hooks{
          [&] {
            notes.Show({"Lumora2", LoadString(string_id::kListOpenError), MessageIcon::kWarning});
            return -1;
          },
          {},
          [this] { return status_text_; },
          &notes},
      block_name_);
  // Shown before the request, so it must not be reported as the reason for the failure.
  notes.Show({"Lumora2", "an earlier failure", MessageIcon::kError});
  status_text_ = R"({"board":0,"source":{"type":"list","name":"/a.lst","failed":true}})";
  channel_->OnFetchRecord();
  // The view's text says only that the source failed; the channel adds the error object with the
  // message's number and text.
  nlohmann::json json = nlohmann::json::parse(*channel_->OnQueryStatus());
  EXPECT_EQ(json["source"]["error"]["message"], 136);
  EXPECT_EQ(json["source"]["error"]["text"], LoadString(string_id::kListOpenError));
  // The earlier box and the restart's box: the notes record messages and still pass them to the
  // real port.
  EXPECT_EQ(messages_.shown.size(), 2u);  // passed on

  // A format with the path in it: found by its fixed parts.
  const SourceMessage read =
      DescribeSourceMessage(FormatString(string_id::kReadFailed, "/p/x.bmp"));
  EXPECT_EQ(read.id, string_id::kReadFailed);
  // Number 0 means the text matches no known message.
  EXPECT_EQ(DescribeSourceMessage("something else").id, 0u);

  // Serving: no error object.
  status_text_ = R"({"board":0,"source":{"type":"list","name":"/a.lst","failed":false}})";
  // No request has come since the failed restart, so it is the view's failed flag that decides
  // whether an error is reported.
  json = nlohmann::json::parse(*channel_->OnQueryStatus());
  EXPECT_FALSE(json["source"].contains("error"));
}

}  // namespace
}  // namespace lumora

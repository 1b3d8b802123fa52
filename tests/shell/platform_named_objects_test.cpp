// The named objects as start-up uses them (issue 17, items 8 and 11): a hand-over to a stopped
// instance ends within its stated limit, and an unusable runtime folder is said in a warning.

#include "shell/platform_named_objects.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "platform/control_socket.h"
#include "support/recording_message_port.h"
#include "support/runtime_fixture.h"
#include "support/watchdog.h"

namespace lumora {
namespace {

using PlatformNamedObjectsTest = testing::RuntimeDirFixture;

TEST_F(PlatformNamedObjectsTest, AHandOverToAStoppedInstanceEndsWithinItsLimit) {
  platform::ControlServer stopped;  // listens, never reads: an instance stopped with SIGSTOP
  ASSERT_TRUE(platform::ControlServer::Listen("Lumora2", stopped));
  const auto outcome = testing::RunInChild(
      [] {
        PlatformNamedObjects objects;
        const auto start = std::chrono::steady_clock::now();
        if (!objects.FindWindow("Lumora2"))
          return 2;
        objects.SendCopyData("Lumora2", ParamInfo::Initial().ToBytes());
        objects.BringToFront("Lumora2");
        const auto took = std::chrono::steady_clock::now() - start;
        return took < std::chrono::milliseconds(kHandOverLimitMs + 1000) ? 0 : 1;
      },
      std::chrono::milliseconds(kHandOverLimitMs * 3));
  ASSERT_TRUE(outcome.finished) << "the hand-over waited without limit";
  EXPECT_EQ(outcome.exit_code, 0);
}

TEST_F(PlatformNamedObjectsTest, AnUnusableRuntimeFolderIsSaidInAWarning) {
  const std::string folder = (root_ / "lumora2").string();
  ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
  testing::RecordingMessagePort messages;
  PlatformNamedObjects objects(&messages);
  EXPECT_EQ(objects.AcquireInstanceLock("LumoraMutex0"), LockOutcome::kFailed);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].icon, MessageIcon::kWarning);
  EXPECT_NE(messages.shown[0].text.find(folder), std::string::npos) << messages.shown[0].text;
  EXPECT_NE(messages.shown[0].text.find("0777"), std::string::npos) << messages.shown[0].text;
  // A usable folder gives the lock and says nothing.
  ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
  EXPECT_EQ(objects.AcquireInstanceLock("LumoraMutex0"), LockOutcome::kAcquired);
  EXPECT_EQ(messages.shown.size(), 1u);
}

}  // namespace
}  // namespace lumora

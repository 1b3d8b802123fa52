// lumora2 end to end: the real executable in non-interactive mode, against the named objects.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/control_socket.h"
#include "platform/host_event.h"
#include "platform/instance_lock.h"
#include "support/emulator.h"
#include "support/process.h"
#include "support/runtime_fixture.h"
#include "support/temp_dir.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;
using testing::Eventually;
using testing::Process;

class EndToEndTest : public ::testing::Test {
 protected:
  // Clearing the variable leaves the --non-interactive flag as what selects the mode. The process
  // id in the event name keeps test processes running side by side apart: process 4242 uses
  // lumora2-e2e-4242.
  void SetUp() override {
    dir_ = folder_.path();
    ASSERT_FALSE(dir_.empty());
    // Everything the children touch lives in this folder.
    testing::KeepChildrenIn(dir_);
    ::unsetenv("LUMORA2_NONINTERACTIVE");
    event_name_ = u"lumora2-e2e-" + Utf16(std::to_string(::getpid()));
  }
  void TearDown() override { platform::HostEvent::Unlink(event_name_); }
  // Widens char by char, so the text must be ASCII; a multi-byte character would be split into
  // several wrong units.
  static std::u16string Utf16(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
  }
  std::string EventName() const { return std::string(event_name_.begin(), event_name_.end()); }

  // Puts the program path and the flag in front, so {"7"} is run as path, --non-interactive, 7.
  std::unique_ptr<Process> Lumora2(std::vector<std::string> arguments,
                                   const std::string& input = "") {
    arguments.insert(arguments.begin(), {LUMORA2_PATH, "--non-interactive"});
    return std::make_unique<Process>(dir_, std::move(arguments), input);
  }
  // Tries to take the lock from the test process, so a true result means another process has it.
  // Other results read as false.
  static bool LockHeldElsewhere(const std::string& name) {
    platform::InstanceLock probe;
    return platform::InstanceLock::Acquire(name, probe) == platform::LockResult::kHeldElsewhere;
  }

  testing::TempDir folder_{"lumora2-e2e"};
  fs::path dir_;
  std::u16string event_name_;
};

TEST_F(EndToEndTest, UnitFormRunsWithoutEnumerationAndHoldsItsLock) {
  // The unit form enumerates no board; the view's board session then opens unit 7.
  testing::Emulator emulator;
  ASSERT_TRUE(emulator.Start({"--boards", "7"}));
  auto first = Lumora2({"7"});
  // Start-up runs in the child, so the window is polled for. Once it exists, the lock and the
  // still empty error output can be checked.
  ASSERT_TRUE(Eventually([] { return platform::ControlWindowExists("Lumora2 [Unit7]"); }))
      << first->Stderr();
  EXPECT_TRUE(first->Running());
  EXPECT_TRUE(LockHeldElsewhere("LumoraMutex7"));
  EXPECT_TRUE(first->StderrLines("[").empty()) << first->Stderr();

  // A second instance for the same unit brings the first to the front and ends.
  auto second = Lumora2({"7"});
  EXPECT_EQ(second->Wait(), 0);
  EXPECT_TRUE(second->StderrLines("[").empty()) << second->Stderr();
  EXPECT_TRUE(first->Running());
}

TEST_F(EndToEndTest, KilledInstanceLeavesNoLockBehind) {
  testing::Emulator emulator;
  ASSERT_TRUE(emulator.Start({"--boards", "4"}));
  auto first = Lumora2({"4"});
  ASSERT_TRUE(Eventually([] { return platform::ControlWindowExists("Lumora2 [Unit4]"); }));
  // SIGKILL cannot be caught, so no clean-up code of the child runs. Wait() then makes sure the
  // process has ended before the lock and the window are probed.
  first->Kill(SIGKILL);
  first->Wait();
  EXPECT_FALSE(LockHeldElsewhere("LumoraMutex4"));
  EXPECT_FALSE(platform::ControlWindowExists("Lumora2 [Unit4]"));

  auto next = Lumora2({"4"});
  ASSERT_TRUE(Eventually([] { return platform::ControlWindowExists("Lumora2 [Unit4]"); }));
  EXPECT_TRUE(next->Running());
  EXPECT_TRUE(LockHeldElsewhere("LumoraMutex4"));
}

TEST_F(EndToEndTest, HostEventThatDoesNotExistEndsWithMessage168) {
  // Nothing in the fixture creates the event named by the last argument, so the host form has no
  // event to open and must exit with 1.
  auto host = Lumora2({"0", "2", "/movies/a.avi", "0", "0", "0", "640", "480", EventName()});
  EXPECT_EQ(host->Wait(), 1);
  EXPECT_EQ(host->StderrLines("["),
            std::vector<std::string>{"[Lumora2] error: 画像処理ボードとのインターフェースエラー"});
}

}  // namespace
}  // namespace lumora

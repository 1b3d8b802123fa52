#pragma once
// Gives each test its own runtime directory, so locks and sockets never meet other tests'; and
// keeps what the tools a test starts touch inside one folder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/temp_dir.h"

namespace lumora::testing {

class RuntimeDirFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = folder_.path();
    ASSERT_FALSE(root_.empty());
    ::setenv("XDG_RUNTIME_DIR", root_.c_str(), 1);
  }
  TempDir folder_{"lumora2-rt"};
  std::filesystem::path root_;
};

// The tools this process starts from now on keep their runtime folder (locks, sockets) and
// both settings files in `dir`, and draw off screen.
inline void KeepChildrenIn(const std::filesystem::path& dir) {
  ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  ::setenv("LUMORA2_MACHINE_SETTINGS", (dir / "machine.ini").c_str(), 1);
  ::setenv("LUMORA2_USER_SETTINGS", (dir / "user.ini").c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

}  // namespace lumora::testing

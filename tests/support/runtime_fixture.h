#pragma once
// Gives each test its own runtime directory, so locks and sockets never meet other tests'.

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

}  // namespace lumora::testing

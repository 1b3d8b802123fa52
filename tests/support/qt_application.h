#pragma once
// One application for a test program, made before the first test and gone before Qt's own
// globals are (a static application object would outlive them): the tool's own, which keeps the
// window's events in line with the serving core. Include it in one file of the program, which
// links lumora_serving_application.

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

#include "view/qt/serving_application.h"

namespace lumora::testing {

class QtApplicationEnvironment final : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "lumora2-test";
    static char* argv[] = {name, nullptr};
    if (QApplication::instance() == nullptr)
      application_ = std::make_unique<ServingApplication>(argc, argv);
  }
  void TearDown() override { application_.reset(); }

 private:
  std::unique_ptr<ServingApplication> application_;
};

inline ::testing::Environment* const kQtApplication =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

}  // namespace lumora::testing

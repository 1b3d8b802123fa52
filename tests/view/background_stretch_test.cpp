// The stretch of served pictures on a thread of its own: the last request wins, each result
// names its picture, a target given back is written over, and a stretch in flight at the end
// neither hangs nor outlives its owner (the sanitizer builds watch the threads).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

#include "view/qt/background_stretch.h"

namespace lumora {
namespace {

// A 24-bit picture of one grey level.
std::shared_ptr<const FrameBitmap> Grey(std::uint8_t level) {
  std::optional<FrameBitmap> frame = FrameBitmap::Create(64, 48, 24);
  std::fill(frame->pixels.begin(), frame->pixels.end(), level);
  return std::make_shared<const FrameBitmap>(std::move(*frame));
}

void WaitUntilDone(const BackgroundStretch& stretch) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (stretch.pending() && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_FALSE(stretch.pending());
}

TEST(BackgroundStretchTest, TheLastRequestIsStretchedAndNamesItsPicture) {
  std::atomic<int> done{0};
  BackgroundStretch stretch([&] { ++done; });
  std::shared_ptr<const FrameBitmap> last;
  for (int level = 1; level <= 50; ++level) {
    last = Grey(static_cast<std::uint8_t>(level));
    stretch.Request(last, {32, 24});
  }
  WaitUntilDone(stretch);
  std::optional<BackgroundStretch::Stretched> result = stretch.Take();
  ASSERT_TRUE(result.has_value());
  EXPECT_GE(done.load(), 1);
  EXPECT_LE(done.load(), 50);  // requests waiting behind a stretch were replaced, not queued
  EXPECT_EQ(result->frame, last);
  ASSERT_EQ(result->image.size(), QSize(32, 24));
  EXPECT_EQ(result->image.pixel(5, 5), qRgb(50, 50, 50));
  EXPECT_FALSE(stretch.Take().has_value());  // once
}

TEST(BackgroundStretchTest, AnImageGivenBackIsWrittenOver) {
  BackgroundStretch stretch([] {});
  stretch.Request(Grey(10), {32, 24});
  WaitUntilDone(stretch);
  QImage first = stretch.Take()->image;
  const uchar* memory = first.constBits();
  stretch.GiveBack(std::move(first));
  stretch.Request(Grey(20), {32, 24});
  WaitUntilDone(stretch);
  const std::optional<BackgroundStretch::Stretched> second = stretch.Take();
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->image.constBits(), memory);
  EXPECT_EQ(second->image.pixel(0, 0), qRgb(20, 20, 20));
}

TEST(BackgroundStretchTest, EndsWithAStretchInFlight) {
  std::weak_ptr<const FrameBitmap> watched;
  {
    BackgroundStretch stretch([] {});
    std::shared_ptr<const FrameBitmap> big = [] {
      std::optional<FrameBitmap> frame = FrameBitmap::Create(1920, 1080, 24);
      return std::make_shared<const FrameBitmap>(std::move(*frame));
    }();
    watched = big;
    stretch.Request(std::move(big), {1280, 757});
    stretch.Request(Grey(1), {1280, 757});
  }
  EXPECT_TRUE(watched.expired());  // nothing kept the picture
}

}  // namespace
}  // namespace lumora

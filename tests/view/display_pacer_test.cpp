// When a new picture may be stretched: every picture between slow signals, a small share of the
// thread during a fast run of signals, and at once when the run ends; what signals changed is
// shown at most once a frame.
#include "view/display_pacer.h"

#include <gtest/gtest.h>

namespace lumora {
namespace {

using std::chrono::milliseconds;
using Clock = DisplayPacer::Clock;

constexpr milliseconds kFrame{16};
constexpr milliseconds kStretch{13};  // a full-size picture

class DisplayPacerTest : public ::testing::Test {
 protected:
  // Signals every `gap` from `from` to `until`.
  void ServeSignals(milliseconds from, milliseconds gap, milliseconds until) {
    for (milliseconds at = from; at <= until; at += gap)
      pacer_.SignalServed(t0_ + at);
  }
  Clock::time_point At(milliseconds ms) const { return t0_ + ms; }

  DisplayPacer pacer_{kFrame};
  Clock::time_point t0_ = Clock::now();
};

TEST_F(DisplayPacerTest, TheFirstPictureIsStretchedAtOnce) {
  EXPECT_EQ(pacer_.WaitBeforeStretch(At(milliseconds(0))), Clock::duration::zero());
}

TEST_F(DisplayPacerTest, BetweenSlowSignalsEveryPictureIsShownAtMostOnceAFrame) {
  ServeSignals(milliseconds(0), milliseconds(50), milliseconds(200));  // 20 a second
  pacer_.Stretched(At(milliseconds(200)), kStretch);
  // The next signal's picture, 50 ms later, is stretched at once; one within the frame waits.
  pacer_.SignalServed(At(milliseconds(250)));
  EXPECT_EQ(pacer_.WaitBeforeStretch(At(milliseconds(250))), Clock::duration::zero());
  EXPECT_EQ(pacer_.WaitBeforeStretch(At(milliseconds(206))), milliseconds(10));
}

TEST_F(DisplayPacerTest, AFastRunOfSignalsLeavesTheStretchASmallShareOfTheThread) {
  ServeSignals(milliseconds(0), milliseconds(1), milliseconds(500));  // a thousand a second
  pacer_.Stretched(At(milliseconds(500)), kStretch);
  for (milliseconds at{501}; at < milliseconds(760); ++at) {
    pacer_.SignalServed(At(at));
    EXPECT_GT(pacer_.WaitBeforeStretch(At(at)), Clock::duration::zero()) << at.count();
    // Asked again often enough to see the run end.
    EXPECT_LE(pacer_.WaitBeforeStretch(At(at)), DisplayPacer::kBusyGapInStretches * kStretch);
  }
  // Twenty stretches' time after the last one, the next is due even while signals go on.
  pacer_.SignalServed(At(milliseconds(760)));
  EXPECT_EQ(pacer_.WaitBeforeStretch(At(milliseconds(760))), Clock::duration::zero());
}

TEST_F(DisplayPacerTest, TheLastPictureOfARunIsShownAsSoonAsTheSignalsStop) {
  ServeSignals(milliseconds(0), milliseconds(1), milliseconds(500));
  pacer_.Stretched(At(milliseconds(500)), kStretch);
  // Signals stop at 510: within a frame nothing changes, after the quiet time it is stretched.
  ServeSignals(milliseconds(501), milliseconds(1), milliseconds(510));
  EXPECT_GT(pacer_.WaitBeforeStretch(At(milliseconds(511))), Clock::duration::zero());
  const Clock::time_point quiet =
      At(milliseconds(510)) + DisplayPacer::kBusyGapInStretches * kStretch;
  EXPECT_EQ(pacer_.WaitBeforeStretch(quiet), Clock::duration::zero());
}

// What served signals changed is shown at most once a frame, and not before its picture's
// stretch is due.
TEST_F(DisplayPacerTest, WhatSignalsChangedIsShownAtMostOnceAFrame) {
  EXPECT_EQ(pacer_.WaitBeforeShow(At(milliseconds(0))), Clock::duration::zero());
  pacer_.Shown(At(milliseconds(0)));
  EXPECT_EQ(pacer_.WaitBeforeShow(At(milliseconds(4))), milliseconds(12));
  EXPECT_EQ(pacer_.WaitBeforeShow(At(milliseconds(16))), Clock::duration::zero());
  // A stretch that is not due yet holds the show back too.
  pacer_.Stretched(At(milliseconds(20)), kStretch);
  pacer_.Shown(At(milliseconds(10)));
  EXPECT_EQ(pacer_.WaitBeforeShow(At(milliseconds(27))), milliseconds(9));
}

}  // namespace
}  // namespace lumora

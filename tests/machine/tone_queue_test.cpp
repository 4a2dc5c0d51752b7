// The speaker's queue on its own: where each segment falls in the schedule,
// which pitches sound, and when the queue is full.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <optional>

#include "machine/tone_queue.h"

namespace quendarilo::machine {
namespace {

using std::chrono::milliseconds;

TEST(ToneQueue, SegmentsFollowEachOtherAndStartNowOnceTheQueueRanDry) {
  ToneQueue queue;
  const auto first = queue.schedule(440, milliseconds(100), milliseconds(0));
  // Asked for before the first ended: it starts where the first ends.
  const auto second = queue.schedule(880, milliseconds(50), milliseconds(30));
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*first, (ToneSegment{440, milliseconds(0), milliseconds(100)}));
  EXPECT_EQ(*second, (ToneSegment{880, milliseconds(100), milliseconds(50)}));
  EXPECT_EQ(queue.end(), milliseconds(150));
  // Asked for after everything ended: no gap is made up for, it starts now.
  const auto third = queue.schedule(440, milliseconds(10), milliseconds(400));
  ASSERT_TRUE(third);
  EXPECT_EQ(third->start, milliseconds(400));
  EXPECT_EQ(queue.end(), milliseconds(410));
}

TEST(ToneQueue, SilenceAndPitchesTheSpeakerCannotMakeKeepTheirTimeAsAGap) {
  struct Case {
    double frequencyHz;
    bool sounds;
  };
  for (const Case c : {Case{0, false}, Case{-440, false}, Case{kMinFrequencyHz - 0.01, false},
                       Case{kMinFrequencyHz, true}, Case{kMaxFrequencyHz, true}, Case{kMaxFrequencyHz + 0.01, false},
                       Case{std::nan(""), false}}) {
    SCOPED_TRACE(c.frequencyHz);
    ToneQueue queue;
    EXPECT_EQ(queue.schedule(c.frequencyHz, milliseconds(20), milliseconds(5)).has_value(), c.sounds);
    EXPECT_EQ(queue.end(), milliseconds(25));
    // The next tone comes after the gap.
    const auto next = queue.schedule(440, milliseconds(10), milliseconds(5));
    ASSERT_TRUE(next);
    EXPECT_EQ(next->start, milliseconds(25));
  }
}

TEST(ToneQueue, ASegmentOfNoLengthIsNothing) {
  ToneQueue queue;
  queue.schedule(440, milliseconds(10), milliseconds(0));
  for (const auto length : {milliseconds(0), milliseconds(-5)}) {
    EXPECT_FALSE(queue.schedule(440, length, milliseconds(0)));
    EXPECT_EQ(queue.end(), milliseconds(10));
  }
}

TEST(ToneQueue, FullWhileCapacitySoundingSegmentsHaveNotEnded) {
  ToneQueue queue(2);
  EXPECT_EQ(queue.fullUntil(milliseconds(0)), std::nullopt);
  for (int i = 0; i < 2; ++i) queue.admit(*queue.schedule(440, milliseconds(100), milliseconds(0)));
  // Silence between them takes no room.
  EXPECT_FALSE(queue.schedule(0, milliseconds(100), milliseconds(0)));
  EXPECT_EQ(queue.fullUntil(milliseconds(0)), milliseconds(100));
  EXPECT_EQ(queue.fullUntil(milliseconds(99)), milliseconds(100));
  // A segment is over at its end: there is room then.
  EXPECT_EQ(queue.fullUntil(milliseconds(100)), std::nullopt);
  queue.admit(*queue.schedule(440, milliseconds(100), milliseconds(100)));
  EXPECT_EQ(queue.fullUntil(milliseconds(100)), milliseconds(200));
}

}  // namespace
}  // namespace quendarilo::machine

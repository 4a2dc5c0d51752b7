// The random generator on its own: how it runs on with time, its scripted
// values and its seed.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "machine/timed_random.h"

namespace quendarilo::machine {
namespace {

using std::chrono::microseconds;

constexpr Nanos kUnit = microseconds(1500);

// The values a generator seeded at time 0 gives when asked `count` times at once.
std::vector<float> drawnAtOnce(double seed, int count) {
  TimedRandom random(kUnit, Nanos::zero());
  random.seed(seed, Nanos::zero());
  std::vector<float> values;
  for (int i = 0; i < count; ++i) values.push_back(random.next(Nanos::zero()));
  return values;
}

TEST(TimedRandom, EveryWholeUnitThatPassedSkipsOneValue) {
  // Large jumps are made in one step of work; they must land where single steps do.
  for (const int units : {0, 1, 2, 7, 64, 1000, 12345}) {
    SCOPED_TRACE(units);
    const std::vector<float> stepped = drawnAtOnce(3, units + 1);
    TimedRandom random(kUnit, Nanos::zero());
    random.seed(3, Nanos::zero());
    EXPECT_EQ(random.next(kUnit * units), stepped.back());
  }
}

TEST(TimedRandom, APartOfAUnitIsKeptForTheNextDraw) {
  const std::vector<float> stepped = drawnAtOnce(5, 4);
  TimedRandom random(kUnit, Nanos::zero());
  random.seed(5, Nanos::zero());
  EXPECT_EQ(random.next(kUnit * 6 / 10), stepped[0]) << "part of a unit skips nothing";
  EXPECT_EQ(random.next(kUnit * 12 / 10), stepped[2]) << "two parts make the unit that skips one value";
  EXPECT_EQ(random.next(kUnit * 12 / 10), stepped[3]);
}

TEST(TimedRandom, ScriptedValuesComeFirstWhileTheGeneratorRunsOnWithTime) {
  const std::vector<float> stepped = drawnAtOnce(9, 4);
  TimedRandom random(kUnit, Nanos::zero());
  random.script({0.5F, 0.25F});
  random.seed(9, Nanos::zero());  // a seed does not drop what was scripted
  EXPECT_EQ(random.next(Nanos::zero()), 0.5F);
  EXPECT_EQ(random.next(kUnit * 2), 0.25F);
  EXPECT_EQ(random.next(kUnit * 2), stepped[2]);
}

TEST(TimedRandom, ASeedRestartsTheSequenceAndTheClock) {
  const std::vector<float> fresh = drawnAtOnce(42, 3);
  TimedRandom random(kUnit, Nanos::zero());
  random.seed(42, Nanos::zero());
  random.next(kUnit * 10);
  // Reseeded later: the time before the seed moves nothing on.
  random.seed(42, kUnit * 50);
  EXPECT_EQ(random.next(kUnit * 50), fresh[0]);
  EXPECT_EQ(random.next(kUnit * 51), fresh[2]);
  random.seed(43, kUnit * 60);
  EXPECT_NE(random.next(kUnit * 60), fresh[0]);
}

}  // namespace
}  // namespace quendarilo::machine

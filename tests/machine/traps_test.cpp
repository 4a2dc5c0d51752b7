// The traps on their own: the timer's ticks, the key numbers, and a handler
// that rebinds its own trap. (How the machine delivers them at its safe
// points is in machine_test.cpp.)
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <stdexcept>

#include "machine/traps.h"

namespace quendarilo::machine {
namespace {

using std::chrono::milliseconds;

TEST(Traps, TheTimerTicksAPeriodAfterItWasSwitchedOnAndThenAfterEachTick) {
  Traps traps;
  int ticks = 0;
  traps.bindTimer(milliseconds(1000), [&] { ++ticks; });
  EXPECT_EQ(traps.nextTick(), std::nullopt) << "off";
  traps.timerOn(milliseconds(500));
  EXPECT_EQ(traps.nextTick(), milliseconds(1500));
  traps.checkTimer(milliseconds(1499));
  EXPECT_FALSE(traps.runTimer());
  traps.checkTimer(milliseconds(1600));
  EXPECT_EQ(traps.nextTick(), std::nullopt) << "a tick waits: nothing to wake for";
  EXPECT_TRUE(traps.runTimer());
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(traps.nextTick(), milliseconds(2600));
  // Switched on again while on: the count goes on.
  traps.timerOn(milliseconds(2000));
  EXPECT_EQ(traps.nextTick(), milliseconds(2600));
  // Switched off with a tick waiting: the tick is forgotten.
  traps.checkTimer(milliseconds(2600));
  traps.timerOff();
  traps.timerOn(milliseconds(2700));
  EXPECT_FALSE(traps.runTimer());
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(traps.nextTick(), milliseconds(3700));
}

TEST(Traps, OnlyF1ToF10HaveTraps) {
  Traps traps;
  EXPECT_THROW(traps.bindKey(0, [] {}), std::out_of_range);
  EXPECT_THROW(traps.keyOn(11), std::out_of_range);
  EXPECT_THROW(static_cast<void>(traps.keyIsOn(-1)), std::out_of_range);
  for (int n = 1; n <= kFunctionKeys; ++n) traps.keyOn(n);
  EXPECT_TRUE(traps.takesKey(functionKey(1)));
  EXPECT_TRUE(traps.takesKey(functionKey(10)));
  EXPECT_FALSE(traps.takesKey(Key::ordinary('1')));
  EXPECT_FALSE(traps.takesKey(Key::extended(scan::kF10 + 1)));
}

TEST(Traps, AHandlerThatRebindsItsOwnTrapRunsToItsEnd) {
  Traps traps;
  int first = 0;
  int second = 0;
  traps.bindKey(3, [&] {
    traps.bindKey(3, [&] { ++second; });
    ++first;  // still the first handler's own code
  });
  traps.keyOn(3);
  ASSERT_TRUE(traps.takesKey(functionKey(3)));
  EXPECT_TRUE(traps.runKey(3));
  ASSERT_TRUE(traps.takesKey(functionKey(3)));
  EXPECT_TRUE(traps.runKey(3));
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  EXPECT_FALSE(traps.runKey(3)) << "nothing pending";
}

}  // namespace
}  // namespace quendarilo::machine

// --speed: the same whole game, title included, at speed 1 and at speed 2 on
// the headless machine, with the same dice and the same choices. At speed 2 it
// takes half the virtual time, and every tune and sweep plays the same
// pitches in notes half as long.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <vector>

#include "support/games_support.h"

namespace quendarilo::testing {
namespace {

using machine::Nanos;
using machine::ToneSegment;

struct Played {
  Nanos length{0};
  std::vector<ToneSegment> tones;
  std::size_t rolls = 0;
  int noMoveMessages = 0;
};

Played playOneGame(int speed) {
  BoardFixture f(GameOptions{}, speed);
  f.headless.setIdleLimit(std::chrono::hours(1));
  std::mt19937 random(2024);
  Player player(f);
  player.playerCount = 2;
  player.nextFace = [&] { return std::uniform_int_distribution<int>(1, 6)(random); };
  player.spaces = [&] { return std::uniform_int_distribution<int>(0, 2)(random); };
  Played played;
  player.atQuitQuestion = [&] {
    played.length = f.headless.now();
    throw StopRun{};
  };
  try {
    f.game.setupGame();
  } catch (const StopRun&) {
  }
  played.tones = f.headless.tones();
  played.rolls = player.rolls.size();
  played.noMoveMessages = player.noMoveMessages;
  return played;
}

TEST(Speed, TwiceAsFastHalvesAWholeGameAndKeepsItsPitches) {
  const Played normal = playOneGame(1);
  const Played fast = playOneGame(2);
  ASSERT_GT(normal.length, std::chrono::minutes(1)) << "the game did not reach its end";
  ASSERT_GT(normal.rolls, 60U);
  // The same game: the same rolls, the same messages.
  EXPECT_EQ(fast.rolls, normal.rolls);
  EXPECT_EQ(fast.noMoveMessages, normal.noMoveMessages);

  const double ratio = static_cast<double>(fast.length.count()) / static_cast<double>(normal.length.count());
  const auto seconds = [](machine::Nanos length) { return std::chrono::duration<double>(length).count(); };
  ::testing::Test::RecordProperty("speed1_seconds", std::to_string(seconds(normal.length)));
  ::testing::Test::RecordProperty("speed2_seconds", std::to_string(seconds(fast.length)));
  EXPECT_NEAR(ratio, 0.5, 0.01) << "speed 1: " << seconds(normal.length) << " s, speed 2: " << seconds(fast.length)
                                << " s";

  ASSERT_EQ(fast.tones.size(), normal.tones.size());
  ASSERT_GT(normal.tones.size(), 100U);
  for (std::size_t i = 0; i < normal.tones.size(); ++i) {
    EXPECT_EQ(fast.tones[i].frequencyHz, normal.tones[i].frequencyHz) << "tone " << i;
    EXPECT_NEAR(static_cast<double>(fast.tones[i].duration.count()),
                static_cast<double>(normal.tones[i].duration.count()) / 2, 1.0)
        << "tone " << i;
  }
}

TEST(Speed, TheUnitInForceIsTheUnitDividedBySpeed) {
  for (int speed = 1; speed <= 4; ++speed) {
    headless::Headless headless(std::chrono::microseconds(1500), speed);
    EXPECT_EQ(headless.machine().pacingUnit(), std::chrono::microseconds(1500) / speed);
    const Nanos start = headless.now();
    headless.machine().pauseUnits(2000);
    EXPECT_EQ(headless.now() - start, std::chrono::milliseconds(3000) / speed);
    // The error sound: two eighth notes at tempo 120, 0.5 s in all at speed 1.
    headless.machine().playMusic("O2 L8 G G");
    ASSERT_EQ(headless.tones().size(), 2U);
    EXPECT_EQ(headless.tones()[0].duration, Nanos(218750000) / speed);
    EXPECT_NEAR(headless.tones()[0].frequencyHz, 396.0, 0.01);
  }
}

}  // namespace
}  // namespace quendarilo::testing

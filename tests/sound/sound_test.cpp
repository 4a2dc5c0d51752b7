/*
 * Plays each sound operation of the game on the headless machine under each sound flag and
 * compares the recorded tones, in seconds, with expected tones worked out here. One table pairs an
 * operation with the flag that silences it and with its tones, a second lists the flag settings,
 * and the parameterised test picks one entry from each by index. The instantiation takes its index
 * ranges from the table sizes, so a new row is tested without further change. The last test checks
 * the pause by itself against the headless clock and the waiting keys.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "support/fixture.h"

namespace quendarilo::testing {
namespace {

using machine::Nanos;
using machine::ToneSegment;

constexpr double kUnitSeconds = 0.0015;  // the fixture's pacing unit
constexpr double kTickSeconds = 1 / 18.2;

// Pitches of octave 2 (the octave-0 table doubled twice) and of octave 3.
constexpr double C2 = 264.0, D2 = 296.8, Fs2 = 374.0, F2 = 352.0, G2 = 396.0, Gs2 = 418.0, A2 = 440.0, As2 = 466.8,
                 B2 = 494.8, C3 = 528.0, D3 = 593.6, E3 = 660.0;

// A tone the speaker should have played, in seconds from the start of the operation.
struct Expected {
  double hz;
  double start;
  double duration;
};

struct Played {
  std::vector<Expected> tones;
  double returnsAfter;  // seconds the operation holds the game up
};

// Notes of one length, each sounding 7/8 of it; the player returns when the last note's sound ends.
Played music(double leadSeconds, std::vector<double> pitches, double noteSeconds, double trailSeconds = 0) {
  Played played;
  double at = leadSeconds;
  for (double hz : pitches) {
    played.tones.push_back({hz, at, noteSeconds * 7 / 8});
    at += noteSeconds;
  }
  // The last note is silent for the final eighth of its slot, so that part is taken off: two notes
  // of 1/16 s end at 0.125 - 0.0078125 = 0.1171875 s.
  played.returnsAfter = at - noteSeconds / 8 + trailSeconds;
  return played;
}

// A rising sweep after a lead of 300 * 0.0015 = 0.45 s: 31 tones from 350 to 500 Hz of half a tick
// each, then 11 from 501 to 651 Hz of a fifth of a tick. They follow without gaps for 17.7 ticks,
// about 0.97 s.
Played captureSweep() {
  Played played;
  double at = 300 * kUnitSeconds;
  played.returnsAfter = at;  // the sweep plays on while the game goes on
  for (int hz = 350; hz <= 500; hz += 5) {
    played.tones.push_back({static_cast<double>(hz), at, 0.5 * kTickSeconds});
    at += 0.5 * kTickSeconds;
  }
  for (int hz = 501; hz <= 651; hz += 15) {
    played.tones.push_back({static_cast<double>(hz), at, 0.2 * kTickSeconds});
    at += 0.2 * kTickSeconds;
  }
  return played;
}

std::vector<double> repeat(std::vector<double> figure, int times) {
  std::vector<double> all;
  for (int i = 0; i < times; ++i) all.insert(all.end(), figure.begin(), figure.end());
  return all;
}

struct SoundOperation {
  const char* name;
  void (Game::*play)();
  // The flag that silences this operation besides soundDisabled; several operations may share one,
  // as the marble sounds do.
  int GameState::*ownFlag;
  Played played;
};

const SoundOperation kOperations[] = {
    {"Step", &Game::playStepSound, &GameState::marbleSoundOff, music(0, {F2, A2}, 1.0 / 16)},
    {"Error", &Game::playErrorSound, &GameState::errorSoundOff, music(0, {G2, G2}, 1.0 / 4)},
    {"Capture", &Game::playCaptureSound, &GameState::marbleSoundOff, captureSweep()},
    {"Dice", &Game::playDiceSound, &GameState::diceSoundOff, music(0, repeat({A2, C2, D2}, 5), 1.0 / 16)},
    {"Home", &Game::playHomeTune, &GameState::marbleSoundOff,
     music(300 * kUnitSeconds, {Fs2, Gs2, As2, C3, D3, E3}, 1.0 / 8)},
    {"Finish", &Game::playFinishTune, &GameState::marbleSoundOff,
     music(400 * kUnitSeconds,
           repeat({B2, C2, D2, C2, D2, B2, D2, B2, C2, B2, C2, D2, C2, D2, B2, D2, B2, C2, B2, C2, D2}, 1), 1.0 / 8,
           400 * kUnitSeconds)},
};

struct FlagSetting {
  const char* name;
  int GameState::*flag;  // null: every sound on
};

const FlagSetting kFlags[] = {
    {"AllOn", nullptr},
    {"SoundDisabled", &GameState::soundDisabled},
    {"DiceSoundOff", &GameState::diceSoundOff},
    {"MarbleSoundOff", &GameState::marbleSoundOff},
    {"ErrorSoundOff", &GameState::errorSoundOff},
};

double seconds(Nanos n) { return std::chrono::duration<double>(n).count(); }

class SoundEffects : public ::testing::Test,
                     public GameFixture,
                     public ::testing::WithParamInterface<std::tuple<int, int>> {};

TEST_P(SoundEffects, PlayExactlyTheirTonesUnlessSilenced) {
  const SoundOperation& op = kOperations[std::get<0>(GetParam())];
  const FlagSetting& setting = kFlags[std::get<1>(GetParam())];
  // A null member pointer must not be applied to the state, so the all-on setting changes nothing.
  if (setting.flag != nullptr) game.state.*setting.flag = 1;
  // Another sound's flag must leave this one playing: Dice is heard under ErrorSoundOff but not
  // under DiceSoundOff.
  const bool silent = setting.flag == &GameState::soundDisabled || setting.flag == op.ownFlag;

  (game.*op.play)();

  const std::vector<ToneSegment>& tones = headless.tones();
  if (silent) {
    EXPECT_TRUE(tones.empty());
    EXPECT_EQ(headless.now(), Nanos{0}) << "a silenced sound skips its pauses too";
    return;
  }
  const Played& want = op.played;
  // Stops on a wrong count, because the loop indexes the expected tones by the played ones.
  ASSERT_EQ(tones.size(), want.tones.size());
  for (std::size_t i = 0; i < tones.size(); ++i) {
    EXPECT_NEAR(tones[i].frequencyHz, want.tones[i].hz, 0.05) << "tone " << i;
    EXPECT_NEAR(seconds(tones[i].start), want.tones[i].start, 1e-6) << "tone " << i;
    EXPECT_NEAR(seconds(tones[i].duration), want.tones[i].duration, 1e-6) << "tone " << i;
  }
  // For the capture sweep the clock stands at 0.45 s, just where the first recorded tone starts.
  EXPECT_NEAR(seconds(headless.now()), want.returnsAfter, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(OperationsAndFlags, SoundEffects,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(kOperations))),
                                            ::testing::Range(0, static_cast<int>(std::size(kFlags)))),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>>& testCase) {
                           // Joins both names, as in DiceMarbleSoundOff; GoogleTest needs them
                           // unique and without spaces or punctuation.
                           return std::string(kOperations[std::get<0>(testCase.param)].name) +
                                  kFlags[std::get<1>(testCase.param)].name;
                         });

TEST(Pause, WaitsItsCountAndLeavesItAndTheKeyboardAlone) {
  GameFixture f;
  f.headless.type("k");
  f.game.state.pauseCount = 800;
  f.game.pause();
  EXPECT_NEAR(seconds(f.headless.now()), 800 * kUnitSeconds, 1e-9);
  EXPECT_EQ(f.game.state.pauseCount, 800);
  EXPECT_EQ(f.machine().pollKey(), "k") << "a pause reads no key";

  // The clock already stands at 1.2 s from the first pause, so these counts are measured from a
  // fresh reading.
  for (long count : {0L, -3L}) {
    SCOPED_TRACE(count);
    const Nanos before = f.headless.now();
    f.game.state.pauseCount = count;
    f.game.pause();
    EXPECT_EQ(f.headless.now(), before);
  }
}

}  // namespace
}  // namespace quendarilo::testing

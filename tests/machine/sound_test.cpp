/*
 * Checks how music strings and single tones become timed segments on the headless host, which
 * records pitch, start and duration. Notes and tones are laid end to end on one schedule.
 * playMusic returns when the last note has sounded, while tone returns at once unless the queue is
 * full. Expected lengths follow from a tempo of 120, where a whole note lasts 2 s.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "hosts/headless/headless.h"
#include "machine/music.h"

namespace quendarilo::machine {
namespace {

using headless::Headless;

using std::chrono::duration;
using std::chrono::milliseconds;

double secondsOf(Nanos n) { return duration<double>(n).count(); }

struct SoundTest : ::testing::Test {
  Headless headless{milliseconds(1)};
  Machine& machine = headless.machine();
};

TEST(NoteFrequency, FollowsThePitchTableAndDoublesPerOctave) {
  // The arguments are octave and semitone, both from 0. Octave 0 holds the table's pitches and
  // each octave up doubles them, so (3, 1) is 70.1 * 8 = 560.8 Hz.
  EXPECT_DOUBLE_EQ(noteFrequency(0, 0), 66.0);
  EXPECT_DOUBLE_EQ(noteFrequency(0, 11), 123.7);
  EXPECT_DOUBLE_EQ(noteFrequency(2, 9), 440.0);
  EXPECT_DOUBLE_EQ(noteFrequency(3, 1), 70.1 * 8);
  EXPECT_DOUBLE_EQ(noteFrequency(6, 11), 123.7 * 64);
}

TEST_F(SoundTest, SettingsCarryOverFromOneStringToTheNext) {
  machine.playMusic("O2 L8 G G");
  machine.playMusic("A");
  const auto& tones = headless.tones();
  ASSERT_EQ(tones.size(), 3U);
  EXPECT_DOUBLE_EQ(tones[2].frequencyHz, 440.0);
  // An eighth note lasts 0.25 s and sounds for 7/8 of it. With the defaults, octave 4 and length
  // 4, the A would be higher and twice as long.
  EXPECT_NEAR(secondsOf(tones[2].duration), 0.25 * 7 / 8, 1e-6);
}

TEST_F(SoundTest, AWholeStringPlaysItsNotesAtTheirPitchesAndLengths) {
  // The dice figure: A C D five times as 32nd notes of octave 2.
  machine.playMusic("L32 O2 A C D A C D A C D A C D A C D");
  const auto& tones = headless.tones();
  ASSERT_EQ(tones.size(), 15U);
  const double noteSeconds = 2.0 / 32;
  for (std::size_t i = 0; i < tones.size(); ++i) {
    const double expectedHz = std::vector<double>{440.0, 264.0, 296.8}[i % 3];
    EXPECT_DOUBLE_EQ(tones[i].frequencyHz, expectedHz) << i;
    EXPECT_NEAR(secondsOf(tones[i].duration), noteSeconds * 7 / 8, 1e-6) << i;
    EXPECT_NEAR(secondsOf(tones[i].start), noteSeconds * static_cast<double>(i), 1e-6) << i;
  }
  // playMusic holds the game until the last note's sound is over.
  EXPECT_NEAR(secondsOf(headless.now()), noteSeconds * 14 + noteSeconds * 7 / 8, 1e-6);
}

TEST_F(SoundTest, NoteNumbersSharpsFlatsAndRests) {
  // Note numbers count semitones from 1: N31 is 30 = 2 * 12 + 6, so octave 2, semitone 6. N0 and
  // P4 are rests and record no tone, which leaves seven.
  machine.playMusic("O3 L16 N31 N0 N1 N84 C# D- E+ B- P4");
  const auto& tones = headless.tones();
  ASSERT_EQ(tones.size(), 7U);
  EXPECT_DOUBLE_EQ(tones[0].frequencyHz, noteFrequency(2, 6));  // F sharp of octave 2
  EXPECT_DOUBLE_EQ(tones[1].frequencyHz, 66.0);
  EXPECT_DOUBLE_EQ(tones[2].frequencyHz, noteFrequency(6, 11));
  EXPECT_DOUBLE_EQ(tones[3].frequencyHz, noteFrequency(3, 1));
  EXPECT_DOUBLE_EQ(tones[4].frequencyHz, noteFrequency(3, 1));
  EXPECT_DOUBLE_EQ(tones[5].frequencyHz, noteFrequency(3, 5));
  EXPECT_DOUBLE_EQ(tones[6].frequencyHz, noteFrequency(3, 10));
  // The N0 rest left a 16th-note gap.
  EXPECT_NEAR(secondsOf(tones[1].start - tones[0].start), 2 * 0.125, 1e-6);
}

TEST_F(SoundTest, BadMusicIsSkippedNeverFatal) {
  for (const char* bad : {"O9 A", "N85", "L0 A", "L65 A", "N", "XYZ!? A", "O", "T999 A", "A99", "O0 C-", "O6 B#",
                          "L4......... A", "N99999999999999999999"}) {
    SCOPED_TRACE(bad);
    // A new host for each string keeps one string's settings from reaching the next.
    Headless fresh{milliseconds(1)};
    fresh.machine().playMusic(bad);
    for (const ToneSegment& t : fresh.tones()) {
      EXPECT_GT(t.frequencyHz, 60.0);
      EXPECT_GT(t.duration, Nanos::zero());
    }
  }
  // Out-of-range values leave the settings alone.
  MusicPlayer player;
  player.parse("O9 L0 L65 T5");
  EXPECT_EQ(player.octave(), 4);
  EXPECT_EQ(player.length(), 4);
  EXPECT_EQ(player.tempo(), 120);
}

TEST_F(SoundTest, TonesAreQueuedAndPlayOnWhileTheGameGoesOn) {
  machine.tone(350, 0.5);
  machine.tone(355, 0.5);
  EXPECT_EQ(headless.now(), Nanos::zero());
  ASSERT_EQ(headless.tones().size(), 2U);
  // Tone lengths are in ticks of 1/18.2 s, so half a tick is about 27 ms.
  EXPECT_NEAR(secondsOf(headless.tones()[1].start), 0.5 / 18.2, 1e-6);
}

TEST_F(SoundTest, ToneWaitsOnlyWhileTheQueueIsFull) {
  for (std::size_t i = 0; i < kToneQueueLength; ++i) machine.tone(440, 1);
  EXPECT_EQ(headless.now(), Nanos::zero());
  machine.tone(440, 1);
  EXPECT_NEAR(secondsOf(headless.now()), 1 / 18.2, 1e-6);  // room once the first one ended
}

TEST_F(SoundTest, BadTonesKeepTheGameSafe) {
  machine.tone(20, 1);  // below the speaker's range: its time passes in silence
  machine.tone(440, -1);
  machine.tone(440, 0);
  machine.tone(440, std::nan(""));
  machine.tone(440, 1);
  // Only the last call sounds. The 20 Hz tone leaves a silent gap of one tick, and the negative,
  // zero and NaN lengths take no time.
  ASSERT_EQ(headless.tones().size(), 1U);
  EXPECT_NEAR(secondsOf(headless.tones()[0].start), 1 / 18.2, 1e-6);
}

}  // namespace
}  // namespace quendarilo::machine

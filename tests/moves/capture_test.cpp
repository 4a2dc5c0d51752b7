// Leaving the base onto the start square, and captures sending a marble back
// to its own base cell, on the board and in the sounds.
#include <gtest/gtest.h>

#include <vector>

#include "rules/legal_moves.h"
#include "support/games_support.h"

namespace quendarilo::testing {
namespace {

struct MoveFixture : BoardFixture {
  // Rolls `roll` for seat `seat` and carries out the move of `marble`, as the
  // turn does after the choice.
  void move(int seat, int marble, int roll) {
    GameState& s = game.state;
    s.curSeat = seat;
    s.dieValue = roll;
    computeLegalMoves(s);
    ASSERT_EQ(s.marbleMovable[marble], 1) << "marble " << marble << " of seat " << seat << " cannot move " << roll;
    s.curMarble = marble;
    game.dispatchMove();
  }

  std::vector<int> tonesHz() const {
    std::vector<int> out;
    for (const auto& tone : headless.tones()) out.push_back(static_cast<int>(tone.frequencyHz + 0.5));
    return out;
  }
};

std::vector<int> captureSweep() {
  std::vector<int> hz;
  for (int f = 350; f <= 500; f += 5) hz.push_back(f);
  for (int f = 501; f <= 651; f += 15) hz.push_back(f);
  return hz;
}

TEST(LeavingTheBase, CapturesAMarbleOnTheStartSquare) {
  MoveFixture f;
  f.prepare(4);
  f.put(2, 1, 1);  // green on blue's start square
  ASSERT_EQ(f.look(61), emptyBaseCell());

  std::vector<std::vector<Look>> frames;
  f.headless.setPresentHook([&](const machine::Console&) {
    const std::vector<Look> now = {f.look(57), f.look(1), f.look(61)};
    if (frames.empty() || frames.back() != now) frames.push_back(now);
  });
  const auto start = f.headless.now();
  f.move(1, 1, 6);
  f.headless.setPresentHook(nullptr);

  // The base cell goes black, then the blue marble covers the green one.
  const std::vector<std::vector<Look>> want = {
      {marbleIn(1), marbleIn(2), emptyBaseCell()},
      {emptyBaseCell(), marbleIn(2), emptyBaseCell()},
      {emptyBaseCell(), marbleIn(1), emptyBaseCell()},
  };
  EXPECT_EQ(frames, want);
  // Green is back on its own base cell, drawn in green.
  EXPECT_EQ(f.look(61), marbleIn(2));
  EXPECT_EQ(f.game.state.marblePos[2][1], 61);
  EXPECT_EQ(f.game.state.marblePos[1][1], 1);
  EXPECT_TRUE(positionFaults(f.game.state).empty());
  EXPECT_TRUE(boardFaults(f).empty());

  // The step sound, then the sweep, which starts after its 300-unit pause.
  std::vector<int> wantHz = {352, 440};  // F and A of octave 2
  for (int hz : captureSweep()) wantHz.push_back(hz);
  EXPECT_EQ(f.tonesHz(), wantHz);
  const auto& tones = f.headless.tones();
  ASSERT_EQ(tones.size(), wantHz.size());
  EXPECT_GE(tones[2].start - start, f.machine().pacingUnit() * (100 + 100 + 300));
}

TEST(Captures, SendTheMarbleToTheBaseCellItStartedOn) {
  MoveFixture f;
  f.prepare(4);
  f.put(3, 1, 40);
  f.put(3, 3, 30);  // red marble 3 on 30, red's base cells 65 and 67 both empty
  f.put(1, 2, 26);
  f.move(1, 2, 4);
  EXPECT_EQ(f.game.state.marblePos[3][3], 67);
  EXPECT_EQ(f.look(67), marbleIn(4));
  EXPECT_EQ(f.look(65), emptyBaseCell());
  EXPECT_EQ(f.look(30), marbleIn(1));
  EXPECT_TRUE(boardFaults(f).empty());
  EXPECT_EQ(f.game.state.lastMarble[1], 2);
}

TEST(Captures, NoneWithoutLandingOnAnotherSeatsMarble) {
  struct Case {
    const char* what;
    int seat;
    int from;
    int roll;
    std::size_t tones;  // two notes a step, six for the home tune, none for a capture
  };
  const std::vector<Case> cases = {
      {"a track move passing over marbles of other seats", 1, 26, 6, 12},
      {"a move inside the home", 1, 73, 2, 4},
      {"a move into the home", 1, 53, 4, 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MoveFixture f;
    f.prepare(4);
    f.put(3, 2, 30);
    f.put(2, 4, 28);
    f.put(c.seat, 1, c.from);
    f.move(c.seat, 1, c.roll);
    EXPECT_EQ(f.game.state.marblePos[3][2], 30);
    EXPECT_EQ(f.game.state.marblePos[2][4], 28);
    EXPECT_TRUE(boardFaults(f).empty()) << ::testing::PrintToString(boardFaults(f));
    EXPECT_EQ(f.tonesHz().size(), c.tones);
  }
}

TEST(Captures, SilencedMarbleSoundsCaptureWithoutSoundOrPause) {
  MoveFixture f;
  f.prepare(4);
  f.game.state.marbleSoundOff = 1;
  f.put(4, 2, 5);
  f.put(1, 1, 3);
  const auto start = f.headless.now();
  f.move(1, 1, 2);
  // The step pauses, and the little the drawing of each step takes: far less
  // than a sound or a further pause.
  EXPECT_GE(f.headless.now() - start, f.machine().pacingUnit() * (2 * 2 * 100));
  EXPECT_LE(f.headless.now() - start, f.machine().pacingUnit() * (2 * 2 * 100 + 2 * 10));
  EXPECT_TRUE(f.headless.tones().empty());
  EXPECT_EQ(f.game.state.marblePos[4][2], 70);
  EXPECT_EQ(f.look(70), marbleIn(5));
}

}  // namespace
}  // namespace quendarilo::testing

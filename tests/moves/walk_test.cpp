// The animated walks, watched frame by frame on the board: every frame the
// player could see while the marble walks is recorded at the machine's present
// points, so each lift, restore and landing shows as one frame.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "support/games_support.h"

namespace quendarilo::testing {
namespace {

struct Frame {
  std::vector<Look> cells;
  std::size_t tonesAtFirst = 0;
  std::size_t tonesAtLast = 0;
};

struct WalkFixture : BoardFixture {
  std::vector<int> path;
  std::vector<Frame> frames;

  // Records what the cells of `watched` show at every present, one frame per change.
  void watch(std::vector<int> watched) {
    path = std::move(watched);
    headless.setPresentHook([this](const machine::Console&) {
      std::vector<Look> now;
      for (int cell : path) now.push_back(look(cell));
      if (frames.empty() || frames.back().cells != now) frames.push_back({now, headless.tones().size(), 0});
      frames.back().tonesAtLast = headless.tones().size();
    });
  }

  // The frames a walk along `path` must show: the marble on each cell in turn,
  // and between two cells every cell back as it was before the marble came,
  // the first one as `leftBehind`.
  std::vector<std::vector<Look>> expectedFrames(int seat, Look leftBehind) const {
    std::vector<Look> before;
    for (int cell : path) before.push_back(look(cell));
    before[0] = leftBehind;
    std::vector<std::vector<Look>> want;
    for (std::size_t at = 0; at < path.size(); ++at) {
      std::vector<Look> withMarble = before;
      withMarble[at] = marbleIn(colourOf(seat));
      if (at == 0) withMarble[0] = look(path[0]);  // as the choice left it
      want.push_back(withMarble);
      if (at + 1 < path.size()) want.push_back(before);
    }
    return want;
  }

  void walk(int seat, int marble, int roll, void (Game::*mover)()) {
    game.state.curSeat = seat;
    game.state.curMarble = marble;
    game.state.dieValue = roll;
    (game.*mover)();
    headless.setPresentHook(nullptr);
  }

  std::vector<std::vector<Look>> seen() const {
    std::vector<std::vector<Look>> out;
    for (const Frame& frame : frames) out.push_back(frame.cells);
    return out;
  }
};

TEST(Walks, EveryStepLiftsRestoresAndLands) {
  struct Case {
    const char* what;
    int seat;
    int roll;
    void (Game::*mover)();
    std::vector<int> path;
    std::vector<std::array<int, 3>> others;  // seat, marble, cell
  };
  const std::vector<Case> cases = {
      {"seat 2 wraps from 54 over blue's start square to 3", 2, 5, &Game::moveAlongTrack, {54, 55, 56, 1, 2, 3}, {}},
      {"seat 1 from 27 over red's empty start square", 1, 4, &Game::moveAlongTrack, {27, 28, 29, 30, 31}, {}},
      {"seat 2 passes over a blue marble on 20", 2, 3, &Game::moveAlongTrack, {18, 19, 20, 21}, {{1, 1, 20}}},
      {"seat 1 passes over marbles on a start square", 1, 3, &Game::moveAlongTrack, {14, 15, 16, 17}, {{3, 2, 15}}},
      {"seat 1 from 52 into its home", 1, 6, &Game::moveIntoHome, {52, 53, 54, 55, 73, 74, 75}, {}},
      {"seat 2 from 10 into its home", 2, 4, &Game::moveIntoHome, {10, 11, 12, 13, 77}, {}},
      {"seat 3 inside its home", 3, 2, &Game::moveInsideHome, {81, 82, 83}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WalkFixture f;
    f.prepare(4);
    f.put(c.seat, 1, c.path.front());
    for (const auto& other : c.others) f.put(other[0], other[1], other[2]);
    // Blinking, as the choice leaves it: the first step ends the blink.
    f.drawAt(c.path.front(), kMarbleChar, colourOf(c.seat) + 16);
    f.watch(c.path);
    const Look leftBehind = c.path.front() == 1 || c.path.front() == 15 || c.path.front() == 29 || c.path.front() == 43
                                ? startMarkIn(colourOf((c.path.front() - 1) / 14 + 1))
                                : hole();
    const auto want = f.expectedFrames(c.seat, leftBehind);
    f.walk(c.seat, 1, c.roll, c.mover);
    EXPECT_EQ(f.seen(), want);
    EXPECT_EQ(f.game.state.marblePos[c.seat][1], c.path.back());
  }
}

TEST(Walks, StartSquaresGetTheirMarkBackInTheirOwnersColour) {
  WalkFixture f;
  f.prepare(4);
  // A blue marble that had stopped on green's start square moves on.
  f.put(1, 1, 15);
  f.walk(1, 1, 2, &Game::moveAlongTrack);
  EXPECT_EQ(f.look(15), startMarkIn(2));
  EXPECT_EQ(f.look(17), marbleIn(1));

  // Red's start square passed over on the way: its red "s" stays.
  f.put(1, 2, 27);
  f.walk(1, 2, 4, &Game::moveAlongTrack);
  EXPECT_EQ(f.look(29), startMarkIn(4));
  EXPECT_EQ(f.look(27), hole());
  EXPECT_EQ(f.look(31), marbleIn(1));
}

TEST(Walks, HomeTuneSoundsBetweenEntrySquareAndFirstHomeCell) {
  WalkFixture f;
  f.prepare(4);
  f.put(1, 1, 52);
  f.watch({52, 53, 54, 55, 73, 74, 75});
  f.walk(1, 1, 6, &Game::moveIntoHome);

  // Frames: 52, lifted, 53, lifted, 54, lifted, 55, lifted, 73, ...
  ASSERT_GE(f.frames.size(), 9U);
  const Frame& betweenEntryAndHome = f.frames[7];
  EXPECT_EQ(betweenEntryAndHome.cells[3], hole());
  EXPECT_EQ(betweenEntryAndHome.cells[4], hole());
  const auto& tones = f.headless.tones();
  std::vector<int> tune;
  for (std::size_t i = betweenEntryAndHome.tonesAtFirst; i < betweenEntryAndHome.tonesAtLast; ++i) {
    tune.push_back(static_cast<int>(tones[i].frequencyHz + 0.5));
  }
  // F sharp, G sharp, A sharp of octave 2, then C, D, E of octave 3.
  EXPECT_EQ(tune, (std::vector<int>{374, 418, 467, 528, 594, 660}));
  // No other frame of the walk holds the tune: only step sounds, two notes each.
  for (std::size_t i = 0; i < f.frames.size(); ++i) {
    if (i == 7) continue;
    EXPECT_LE(f.frames[i].tonesAtLast - f.frames[i].tonesAtFirst, 2U) << "frame " << i;
  }
}

TEST(Walks, SilencedMarbleSoundsKeepOnlyTheStepPauses) {
  for (int flag = 0; flag < 2; ++flag) {
    SCOPED_TRACE(flag == 0 ? "soundDisabled" : "marbleSoundOff");
    WalkFixture f;
    f.prepare(4);
    (flag == 0 ? f.game.state.soundDisabled : f.game.state.marbleSoundOff) = 1;
    f.put(2, 3, 10);
    const auto start = f.headless.now();
    f.walk(2, 3, 4, &Game::moveIntoHome);
    // The step pauses, and the little the drawing of each step takes: far
    // less than a sound or a further pause.
    EXPECT_GE(f.headless.now() - start, f.machine().pacingUnit() * (4 * 2 * 100));
    EXPECT_LE(f.headless.now() - start, f.machine().pacingUnit() * (4 * 2 * 100 + 4 * 10));
    EXPECT_TRUE(f.headless.tones().empty());
    EXPECT_EQ(f.game.state.marblePos[2][3], 77);
  }
}

}  // namespace
}  // namespace quendarilo::testing

// Drawing takes time, and the screen is shown while it passes: what the
// display is shown, present by present, while the game draws in view or
// behind its cover page; and the die, whose value follows the moment its key
// arrives.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "support/games_support.h"
#include "support/screens_fixture.h"

namespace quendarilo::testing {
namespace {

using machine::Console;

// The colours of the thank-you box's border cells (rows 11 to 15, columns 14
// to 67 of the 80-column page 1), in the order the border is drawn.
std::vector<int> thankYouBorderColours(const Console& c) {
  std::vector<int> colours;
  const auto add = [&](int row, int column) {
    const machine::Cell& cell = c.cell(1, row, column);
    if (cell.code != ' ') colours.push_back(machine::attrForeground(cell.attr));
  };
  for (int column = 14; column <= 67; ++column) add(11, column);
  for (int row = 12; row <= 14; ++row) {
    add(row, 14);
    add(row, 67);
  }
  for (int column = 14; column <= 67; ++column) add(15, column);
  return colours;
}

TEST(DrawingTime, TheThankYouBoxIsSeenInEachOfItsFiveColoursInTurn) {
  ScreensFixture f;
  f.startPlay();
  // The border's colours in drawing order, present by present, while the box
  // is in view.
  std::vector<std::vector<int>> shown;
  f.observe = [&](const Console& c) {
    if (c.width() != 80 || c.visualPage() != 1) return;
    std::vector<int> colours = thankYouBorderColours(c);
    colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
    if (!colours.empty()) shown.push_back(colours);
  };
  f.headless.press(functionKey(10));
  f.pressOnceShown("Quit  (Y/N)?", letter('y'));
  f.pressOnceShown(" << Press any key >> ", letter('k'));
  EXPECT_THROW(f.idle(), machine::ProgramEnd);

  // A frame shows at most two colours: a pass sweeping over the one before,
  // the new colour ahead on the border, the old one behind. Read oldest
  // first, the frames give every colour of the passes in their order.
  std::vector<int> order;
  for (const std::vector<int>& colours : shown) {
    EXPECT_LE(colours.size(), 2U);
    for (auto colour = colours.rbegin(); colour != colours.rend(); ++colour) {
      if (std::find(order.begin(), order.end(), *colour) == order.end()) order.push_back(*colour);
    }
  }
  EXPECT_EQ(order, (std::vector<int>{5, 4, 3, 2, 1}));
  // Each colour is on screen for several displayed frames, and the last stays.
  for (int colour : {5, 4, 3, 2, 1}) {
    const auto frames = std::count_if(shown.begin(), shown.end(), [&](const std::vector<int>& c) {
      return std::find(c.begin(), c.end(), colour) != c.end();
    });
    EXPECT_GE(frames, 3) << "colour " << colour;
  }
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), std::vector<int>{1});
}

TEST(DrawingTime, AFrameDrawnInViewSweepsOverSeveralDisplayedFrames) {
  GameFixture f;
  f.machine().setColor(5, 0);
  FrameParams frame{.screenWidth = 40, .width = 38, .height = 22};  // the help page's, rows 2 to 23
  // Presents while the frame is half drawn: how many, and whether the bottom
  // edge was ever begun before the top edge and both sides were done.
  int halfDrawn = 0;
  bool outOfOrder = false;
  f.headless.setPresentHook([&](const Console& c) {
    const bool topDone = c.cell(0, 2, 39).code == 187;
    const bool sidesDone = c.cell(0, 22, 39).code == 186;
    const bool bottomBegun = c.cell(0, 23, 2).code == 200;
    const bool bottomDone = c.cell(0, 23, 39).code == 188;
    if (c.cell(0, 2, 2).code == 201 && !bottomDone) ++halfDrawn;
    if (bottomBegun && !(topDone && sidesDone)) outOfOrder = true;
  });
  const Nanos start = f.headless.now();
  f.game.drawCentredFrame(frame);
  f.machine().payDrawing();

  EXPECT_GE(halfDrawn, 5);
  EXPECT_FALSE(outOfOrder);
  // 114 one-character prints in view: about a pacing unit each.
  const Nanos took = f.headless.now() - start;
  EXPECT_GE(took, 114 * f.machine().pacingUnit());
  EXPECT_LT(took, 130 * f.machine().pacingUnit());
}

TEST(DrawingTime, TheCoverPageShowsBrieflyWhileAGameIsPrepared) {
  GameFixture f;
  std::optional<Nanos> coverFrom;
  std::optional<Nanos> coverUntil;
  int coverFrames = 0;
  f.headless.setPresentHook([&](const Console& c) {
    const bool cover = c.visualPage() == coverPage && f.headless.shows("One moment please...");
    if (cover) {
      ++coverFrames;
      if (!coverFrom) coverFrom = f.headless.now();
    } else if (coverFrom && !coverUntil) {
      coverUntil = f.headless.now();
    }
    if (f.headless.shows("How many PLAYERS")) throw StopRun{};
  });
  EXPECT_THROW(f.game.newGameRestart(), StopRun);

  ASSERT_TRUE(coverFrom);
  ASSERT_TRUE(coverUntil);
  EXPECT_GE(coverFrames, 2);
  EXPECT_GT(*coverUntil - *coverFrom, std::chrono::milliseconds(100));
  EXPECT_LT(*coverUntil - *coverFrom, std::chrono::seconds(1));
}

// Five rolls of seat 1 from the same seed, each die stopped `waits` after its
// prompt shows.
std::vector<int> rollsAfter(const std::vector<Nanos>& waits) {
  BoardFixture f;
  f.prepare(2);
  f.game.state.curSeat = 1;
  f.game.state.soundDisabled = 1;
  f.machine().seedRandom(37);
  std::vector<int> faces;
  std::size_t roll = 0;
  bool prompted = false;
  f.headless.setPresentHook([&](const Console&) {
    const bool prompt = f.headless.shows("<Press any key>");
    if (prompt && !prompted) f.headless.pressAt(f.headless.now() + waits[roll], Key::ordinary('r'));
    prompted = prompt;
  });
  for (roll = 0; roll < waits.size(); ++roll) {
    f.game.rollDie();
    faces.push_back(f.game.state.dieValue);
  }
  return faces;
}

TEST(DrawingTime, TheDieFollowsTheMomentItsKeyArrives) {
  using std::chrono::milliseconds;
  const std::vector<Nanos> slow{milliseconds(900), milliseconds(1300), milliseconds(700), milliseconds(2100),
                                milliseconds(500), milliseconds(1100)};
  std::vector<Nanos> quick = slow;
  for (Nanos& wait : quick) wait += milliseconds(20);
  const std::vector<int> slowFaces = rollsAfter(slow);
  EXPECT_EQ(rollsAfter(slow), slowFaces) << "the same waits give the same dice";
  EXPECT_NE(rollsAfter(quick), slowFaces) << "20 ms more at each prompt gives other dice";
  for (int face : slowFaces) {
    EXPECT_GE(face, 1);
    EXPECT_LE(face, 6);
  }
}

}  // namespace
}  // namespace quendarilo::testing

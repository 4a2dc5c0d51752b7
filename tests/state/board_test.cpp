#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <utility>

#include "machine/console.h"
#include "support/fixture.h"
#include "support/golden.h"

namespace quendarilo::testing {
namespace {

using machine::Key;
using machine::makeAttr;

// The board as setup draws it: tables loaded, board page drawn behind the cover.
struct BoardTest : ::testing::Test, GameFixture {
  void SetUp() override {
    game.state.seatCount = kSeats;
    game.state.marbleCount = kMarbles;
    game.loadColourTable();
    machine().selectPages(boardPage, coverPage);
    game.drawBoard();
  }
  const GameState& s() const { return game.state; }
  const machine::Cell& boardCell(int row, int column) const { return cell(boardPage, row, column); }
};

TEST_F(BoardTest, CellsLandOnTheirScreenPlaces) {
  EXPECT_EQ(s().cellScreen[1], (ScreenPlace{3, 12}));
  EXPECT_EQ(s().cellScreen[57], (ScreenPlace{3, 3}));
  EXPECT_EQ(s().cellScreen[89], (ScreenPlace{10, 10}));

  std::set<std::pair<int, int>> places;
  for (int cell = 1; cell <= kCells; ++cell) {
    const int row = s().cellScreen[cell].row;
    const int column = s().cellScreen[cell].column;
    EXPECT_TRUE(row >= 3 && row <= 17 && column >= 3 && column <= 17) << "cell " << cell;
    EXPECT_TRUE(places.emplace(row, column).second) << "cell " << cell << " shares its place";
  }
}

TEST_F(BoardTest, EveryTrackCellTouchesTheNextAndTheTrackCloses) {
  for (int cell = 1; cell <= kTrackCells; ++cell) {
    const int next = cell % kTrackCells + 1;
    const int distance = std::abs(s().cellScreen[cell].row - s().cellScreen[next].row) +
                         std::abs(s().cellScreen[cell].column - s().cellScreen[next].column);
    EXPECT_EQ(distance, 1) << "cell " << cell << " and cell " << next;
  }
}

TEST_F(BoardTest, SeatTablesAreLoaded) {
  EXPECT_EQ(s().marblePos[3][4], 68);
  EXPECT_EQ(s().baseCell[3][4], 68);
  EXPECT_EQ(s().homeCell[4][1], 85);
  const SeatTable colours{0, 1, 2, 4, 5};
  const SeatTable starts{0, 1, 15, 29, 43};
  const SeatTable entries{0, 55, 13, 27, 41};
  EXPECT_EQ(s().seatColour, colours);
  EXPECT_EQ(s().startSquare, starts);
  EXPECT_EQ(s().entrySquare, entries);
  // The moves walk a home by adding to the cell number, so each seat's cells must run on.
  for (int seat = 1; seat <= kSeats; ++seat) {
    EXPECT_EQ(s().lastMarble[seat], 1);
    for (int k = 1; k <= kMarbles; ++k) {
      EXPECT_EQ(s().baseCell[seat][k], 56 + 4 * (seat - 1) + k);
      EXPECT_EQ(s().marblePos[seat][k], s().baseCell[seat][k]);
      EXPECT_EQ(s().homeCell[seat][k], 72 + 4 * (seat - 1) + k);
    }
  }
}

TEST_F(BoardTest, StartMarksMarblesAndTheCentre) {
  struct Expected {
    int row;
    int column;
    int code;
    int colour;
  };
  const Expected cells[] = {
      {3, 12, 's', 1},  {12, 17, 's', 2}, {17, 8, 's', 4}, {8, 3, 's', 5},  // start squares 1, 15, 29, 43
      {10, 10, 254, 7},                                                     // the centre stays an empty hole
      {3, 17, 254, 2},  {16, 4, 254, 5},                                    // seats 2 and 4 are drawn too
      {6, 12, 254, 7},  {8, 10, 219, 1},                                    // a track hole, a home frame block
  };
  for (const Expected& e : cells) {
    EXPECT_EQ(boardCell(e.row, e.column).code, e.code) << e.row << "," << e.column;
    EXPECT_EQ(boardCell(e.row, e.column).attr, makeAttr(e.colour, 0)) << e.row << "," << e.column;
  }
  EXPECT_EQ(machine().console().visualPage(), coverPage) << "the board is drawn out of sight";
}

// The whole board page right after setup, every glyph and colour.
TEST(BoardGolden, BoardPageAfterSetup) {
  GameFixture f;
  f.headless.type("2");
  f.headless.type("ann\r");  // the run stops while the second name is awaited
  f.playUntilScriptEnds();
  ASSERT_EQ(f.game.state.seatName[1], "ANN");
  expectMatchesGolden("board", f.headless.dumpPage(boardPage));
}

}  // namespace
}  // namespace quendarilo::testing

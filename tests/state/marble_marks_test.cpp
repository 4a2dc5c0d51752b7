// The game's description of the marble marks, which the program hands to the
// terminal as it is: every marble on the board gets its seat's mark, nothing
// outside the board field does.
#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "machine/marks.h"
#include "state/marble_marks.h"
#include "support/games_support.h"

namespace quendarilo::testing {
namespace {

using machine::makeAttr;
using machine::markAt;

// A cell with the marble character on black. The tests build a hole with the same character, so
// only the colour tells the two apart.
machine::Cell marble(int colour) { return {static_cast<std::uint8_t>(kMarbleChar), makeAttr(colour, Black)}; }

// Takes each seat's mark at row 10, column 10 as the reference and expects the same mark on every
// board cell, so a mark may depend on the seat's colour but not on the place.
TEST(MarbleMarksOfTheGame, EverySeatsMarblesHaveAMarkOfTheirOwnOnEveryCellOfTheBoard) {
  BoardFixture board;
  board.prepare(4);
  const GameState& s = board.game.state;
  const machine::MarkRules rules = marbleMarks();
  std::set<char32_t> shapes;
  std::set<char> standIns;
  for (int seat = 1; seat <= kSeats; ++seat) {
    const std::optional<machine::Mark> mark = markAt(rules, marble(s.seatColour[seat]), boardPage, 40, 10, 10);
    // Must hold before the mark is dereferenced below.
    ASSERT_TRUE(mark) << "seat " << seat;
    shapes.insert(mark->shape);
    standIns.insert(mark->standIn);
    for (int cell = 1; cell <= kCells; ++cell) {
      const int row = s.cellScreen[cell].row;
      const int column = s.cellScreen[cell].column;
      // Adding kBlink to the colour makes the marble blink, which must not change its mark.
      EXPECT_EQ(markAt(rules, marble(s.seatColour[seat] + kBlink), boardPage, 40, row, column), mark)
          << "seat " << seat << ", cell " << cell;
      EXPECT_EQ(markAt(rules, marble(kHoleColour), boardPage, 40, row, column), std::nullopt)
          << "a hole, cell " << cell;
    }
  }
  EXPECT_EQ(shapes.size(), 4U);
  EXPECT_EQ(standIns.size(), 4U);
  EXPECT_EQ(standIns.count('s'), 0U) << "a stand-in looks like a start square";
}

// One pair of bounds serves rows and columns alike, so the field is square. Each outside case
// steps one past a single bound and keeps the other coordinate within the field, so that bound
// alone decides the result; the two corner cases show that the bounds themselves belong to the
// field.
TEST(MarbleMarksOfTheGame, AMarbleJustOutsideTheBoardFieldStaysUnmarked) {
  const machine::MarkRules rules = marbleMarks();
  const machine::Cell blue = marble(Blue);
  struct Case {
    const char* where;
    int row;
    int column;
    bool marked;
  };
  const int first = kBoardFieldFirst;
  const int last = kBoardFieldLast;
  for (const Case& c : {Case{"top left of the field", first, first, true},
                        Case{"bottom right of the field", last, last, true},
                        Case{"a row above", first - 1, first, false},
                        Case{"a row below", last + 1, last, false},
                        Case{"a column left", first, first - 1, false},
                        Case{"a column right", last, last + 1, false},
                        Case{"a column right, top row", first, last + 1, false}}) {
    EXPECT_EQ(markAt(rules, blue, boardPage, 40, c.row, c.column).has_value(), c.marked) << c.where;
  }
  // The board page's field in 80 columns (the closing screens), or another page: no marks.
  EXPECT_EQ(markAt(rules, blue, boardPage, 80, 10, 10), std::nullopt);
  EXPECT_EQ(markAt(rules, blue, setupPage, 40, 10, 10), std::nullopt);
}

}  // namespace
}  // namespace quendarilo::testing

/*
 * Draws box frames and scans a whole text page to prove that exactly the border cells changed.
 * Each FrameCase describes one frame; paramsOf turns it into the FrameParams record, the
 * parameterised test has the game draw it directly or centred, and expectFrame compares the page
 * with the case. A centred draw must also write its position and characters back into the record.
 * A last test draws over existing text, which the blank pages of the other cases can't cover.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "support/fixture.h"

namespace quendarilo::testing {
namespace {

using machine::makeAttr;

using CharacterSet = std::array<int, 6>;  // topLeft, topRight, horizontal, vertical, bottomLeft, bottomRight
constexpr CharacterSet kDouble{201, 187, 205, 186, 200, 188};
// Shares the horizontal 205 with kDouble but differs in the vertical and all four corners, so a
// direct frame drawn with the wrong set fails there.
constexpr CharacterSet kPanel{213, 184, 205, 179, 212, 190};

// bottom and right repeat what top, left and the size imply, so they must agree: top 11 with
// height 5 gives bottom 15, left 7 with width 28 gives right 34.
struct FrameCase {
  const char* name;
  bool centred;
  CharacterSet set;
  int screenWidth;
  int width;
  int height;
  int top;  // where a direct frame is asked to go; where a centred one must land
  int bottom;
  int left;
  int right;
  int foreground;
  int background;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// FrameCase; otherwise failures print the raw bytes of the struct.
void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

// Every border cell holds its character in the frame's colour; the cells just
// outside and the whole inside are as they were.
void expectFrame(const GameFixture& f, int page, const FrameCase& c) {
  const int width = c.screenWidth;
  for (int row = 1; row <= machine::kRows; ++row) {
    for (int column = 1; column <= width; ++column) {
      const bool onTop = row == c.top, onBottom = row == c.bottom;
      const bool onLeft = column == c.left, onRight = column == c.right;
      const bool insideRows = row >= c.top && row <= c.bottom;
      const bool insideColumns = column >= c.left && column <= c.right;
      // Stays -1 for a cell the frame must not touch, a value no character of either set has.
      int expected = -1;
      if (insideRows && insideColumns) {
        // Corners come before edges because a corner cell also satisfies onTop or onBottom. In the
        // two by two case every cell of the frame ends in one of these four branches.
        if (onTop && onLeft)
          expected = c.set[0];
        else if (onTop && onRight)
          expected = c.set[1];
        else if (onBottom && onLeft)
          expected = c.set[4];
        else if (onBottom && onRight)
          expected = c.set[5];
        else if (onTop || onBottom)
          expected = c.set[2];
        else if (onLeft || onRight)
          expected = c.set[3];
      }
      const machine::Cell& cell = f.cell(page, row, column);
      if (expected < 0) {
        // An ASSERT stops at the first wrong cell, so a shifted frame gives one message and not
        // one per cell. It leaves only this function; the caller still goes on to its cursor
        // checks.
        ASSERT_EQ(cell, machine::Cell{}) << c.name << " touched " << row << "," << column;
      } else {
        ASSERT_EQ(cell.code, expected) << c.name << " at " << row << "," << column;
        ASSERT_EQ(cell.attr, makeAttr(c.foreground, c.background)) << c.name << " at " << row << "," << column;
      }
    }
  }
}

FrameParams paramsOf(const FrameCase& c) {
  FrameParams frame;
  frame.screenWidth = c.screenWidth;
  frame.width = c.width;
  frame.height = c.height;
  if (!c.centred) {
    frame.top = c.top;
    frame.left = c.left;
    frame.topLeft = c.set[0];
    frame.topRight = c.set[1];
    frame.horizontal = c.set[2];
    frame.vertical = c.set[3];
    frame.bottomLeft = c.set[4];
    frame.bottomRight = c.set[5];
  } else {
    // Whatever the caller left in the record, a centred frame is double-lined.
    frame.top = frame.left = 99;
    // With 99 for the position and x for the characters, any value drawCentredFrame took over from
    // the record would fail the comparison.
    frame.topLeft = frame.topRight = frame.horizontal = frame.vertical = frame.bottomLeft = frame.bottomRight = 'x';
  }
  return frame;
}

class GameFrames : public ::testing::Test, public GameFixture, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(GameFrames, LandOnTheirRowsAndColumns) {
  const FrameCase& c = GetParam();
  // Only the 80-column cases switch the width; the others rely on the width the machine starts
  // with.
  if (c.screenWidth == 80) machine().setTextWidth(80);
  machine().setColor(c.foreground, c.background);
  // Not const, since drawCentredFrame stores the position it works out. The expected values fit
  // halving the free space and adding one: width 28 of 40 gives 12 / 2 + 1 = column 7.
  FrameParams frame = paramsOf(c);
  if (c.centred) {
    game.drawCentredFrame(frame);
    EXPECT_EQ(frame.top, c.top);
    EXPECT_EQ(frame.left, c.left);
    EXPECT_EQ((CharacterSet{frame.topLeft, frame.topRight, frame.horizontal, frame.vertical, frame.bottomLeft,
                            frame.bottomRight}),
              kDouble);
  } else {
    game.drawFrame(frame);
  }
  expectFrame(*this, 0, c);
  // The drawing has to leave the cursor at home and must not scroll, even for ClosingNotice, whose
  // right border lies in column 80, the last one.
  EXPECT_EQ(console().cursorRow(), 1);
  EXPECT_EQ(console().cursorColumn(), 1);
  EXPECT_EQ(console().scrolls(), 0U);
}

// After the character set the numbers are screen width, width, height, top, bottom, left, right,
// foreground and background. InstructionPanel is thus 34 by 21, on rows 2 to 22 and columns 5 to
// 38, in colour 15 on 6.
INSTANTIATE_TEST_SUITE_P(EveryFrameOfTheGame, GameFrames,
                         ::testing::Values(FrameCase{"PlayerCount", true, kDouble, 40, 28, 5, 11, 15, 7, 34, 2, 0},
                                           FrameCase{"NameEntry", true, kDouble, 40, 28, 7, 10, 16, 7, 34, 15, 0},
                                           FrameCase{"StatusBox", false, kDouble, 40, 39, 5, 20, 24, 1, 39, 6, 0},
                                           FrameCase{"KeyHintBox", false, kDouble, 40, 20, 3, 1, 3, 20, 39, 3, 0},
                                           FrameCase{"StandingsBox", false, kDouble, 40, 20, 11, 5, 15, 20, 39, 3, 0},
                                           FrameCase{"HelpPage", true, kDouble, 40, 38, 22, 2, 23, 2, 39, 5, 0},
                                           FrameCase{"NewGameQuestion", true, kDouble, 40, 28, 5, 11, 15, 7, 34, 1, 0},
                                           FrameCase{"InstructionPanel", false, kPanel, 40, 34, 21, 2, 22, 5, 38, 15,
                                                     6},
                                           FrameCase{"QuitDuringPlay", true, kDouble, 40, 16, 5, 11, 15, 13, 28, 4, 0},
                                           FrameCase{"QuitAfterGame", false, kDouble, 40, 20, 3, 17, 19, 20, 39, 3, 0},
                                           FrameCase{"ThankYouBox", true, kDouble, 80, 54, 5, 11, 15, 14, 67, 5, 0},
                                           FrameCase{"ClosingNotice", true, kDouble, 80, 80, 22, 2, 23, 1, 80, 5, 0},
                                           // The smallest frames: corners only, no edge cells between them.
                                           FrameCase{"TwoByTwo", false, kDouble, 40, 2, 2, 5, 6, 5, 6, 7, 0},
                                           FrameCase{"TwoWide", false, kPanel, 40, 2, 4, 5, 8, 5, 6, 7, 0},
                                           FrameCase{"TwoHigh", false, kPanel, 40, 6, 2, 5, 6, 5, 10, 7, 0}),
                         [](const ::testing::TestParamInfo<FrameCase>& testCase) {
                           // GoogleTest builds the test name from this, so each case needs a
                           // unique name without spaces or punctuation.
                           return std::string(testCase.param.name);
                         });

TEST(Frames, DrawnOverTextChangeOnlyTheBorder) {
  GameFixture f;
  // The text covers one row above and one below the frame, so a border drawn a row too far would
  // overwrite an o.
  for (int row = 10; row <= 16; ++row) {
    f.machine().locate(row, 1);
    f.machine().printText(std::string(40, 'o'));
  }
  // Set after the text is printed, so the text keeps 7 on 0 and a recoloured cell inside the frame
  // can be told from an untouched one.
  f.machine().setColor(4, 0);
  FrameParams frame;
  frame.width = 16;
  frame.height = 5;
  f.game.drawCentredFrame(frame);  // rows 11 to 15, columns 13 to 28
  for (int row = 10; row <= 16; ++row) {
    for (int column = 1; column <= 40; ++column) {
      const bool border = (row == 11 || row == 15) ? column >= 13 && column <= 28
                                                   : row > 11 && row < 15 && (column == 13 || column == 28);
      if (border) continue;
      EXPECT_EQ(f.cell(0, row, column), (machine::Cell{'o', makeAttr(7, 0)})) << row << "," << column;
    }
  }
  // The loop skips the border, so this one cell, the left side at its middle row, shows that a
  // frame was drawn at all.
  EXPECT_EQ(f.cell(0, 13, 13).code, 186);
}

}  // namespace
}  // namespace quendarilo::testing

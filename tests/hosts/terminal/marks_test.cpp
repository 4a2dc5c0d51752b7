// Marble marks on the board as the terminal shows it: the game's own board,
// composed for a terminal with the game's own marks (the description the
// program passes to the terminal), compared whole with a golden screen, and
// the rules of the marks one by one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "machine/cp437.h"
#include "hosts/terminal/frame.h"
#include "state/marble_marks.h"
#include "support/games_support.h"

namespace quendarilo::terminal {
namespace {

using testing::BoardFixture;

bool anyGlyphDrawable(char32_t) { return true; }

GlyphTable glyphTable(bool unicode) { return makeGlyphTable(unicode, anyGlyphDrawable); }

machine::MarkRules boardMarks(bool unicode) { return drawableMarks(marbleMarks(), unicode, anyGlyphDrawable); }

// A frame of one column a cell as text rows, a blank line, then the
// foreground colour of every cell as one hex digit.
std::string screenText(const Frame& frame) {
  std::ostringstream out;
  for (int row = 0; row < frame.rows(); ++row) {
    for (int column = 0; column < frame.columns(); ++column) out << machine::utf8(frame.at(row, column).glyph);
    out << '\n';
  }
  out << '\n';
  for (int row = 0; row < frame.rows(); ++row) {
    for (int column = 0; column < frame.columns(); ++column) out << "0123456789ABCDEF"[frame.at(row, column).foreground];
    out << '\n';
  }
  return out.str();
}

std::string readText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A board in the middle of a game of four: marbles of every seat on the
// track, in bases and in homes, one of them blinking as the choice offers it.
struct MarkedBoard : BoardFixture {
  MarkedBoard() {
    prepare(4);
    put(1, 1, 5);
    put(1, 2, game.state.homeCell[1][1]);
    put(2, 1, 20);
    put(2, 2, game.state.homeCell[2][3]);
    put(3, 1, 33);
    put(3, 2, 40);
    put(4, 1, 50);
    put(4, 2, game.state.homeCell[4][4]);
    drawAt(game.state.marblePos[3][2], kMarbleChar, game.state.seatColour[3] + 16);
  }
  const machine::Cell& cellOf(int seat, int marble) const {
    const auto& place = game.state.cellScreen[game.state.marblePos[seat][marble]];
    return console().cell(boardPage, place.row, place.column);
  }
  char32_t shown(const Frame& frame, int boardCell) const {
    const auto& place = game.state.cellScreen[boardCell];
    return frame.at(place.row - 1, place.column - 1).glyph;
  }
};

TEST(MarbleMarks, TheBoardWithMarksMatchesItsGolden) {
  MarkedBoard board;
  const Composed composed = composeFrame(board.console(), 25, 40, true, glyphTable(true), boardMarks(true));
  const std::filesystem::path golden = std::filesystem::path(QUENDARILO_TEST_DATA) / "golden" / "board_marks.txt";
  const std::string actual = screenText(composed.frame);
  std::filesystem::path actualPath = golden;
  actualPath += ".actual";
  if (readText(golden) != actual) {
    std::ofstream(actualPath, std::ios::binary) << actual;
    FAIL() << golden << " is missing or differs; the screen is in " << actualPath << ":\n" << actual;
  }
  std::filesystem::remove(actualPath);
}

TEST(MarbleMarks, EverySeatHasItsOwnMarkAndEverythingElseStays) {
  for (const bool unicode : {true, false}) {
    SCOPED_TRACE(unicode ? "unicode" : "ascii");
    MarkedBoard board;
    const GlyphTable glyphs = glyphTable(unicode);
    const machine::MarkRules rules = boardMarks(unicode);
    const Frame plain = composeFrame(board.console(), 25, 40, true, glyphs).frame;
    const Frame marked = composeFrame(board.console(), 25, 40, true, glyphs, rules).frame;
    const GameState& s = board.game.state;

    std::set<char32_t> marks;
    for (int seat = 1; seat <= kSeats; ++seat) {
      std::set<char32_t> ofSeat;
      for (int marble = 1; marble <= kMarbles; ++marble) {
        if (marble == 2 && seat == 3) continue;  // blinking: checked below
        ofSeat.insert(board.shown(marked, s.marblePos[seat][marble]));
      }
      EXPECT_EQ(ofSeat.size(), 1U) << "seat " << seat << " marbles on track, base and home look alike";
      marks.insert(*ofSeat.begin());
    }
    const char32_t hole = board.shown(plain, kCentreCell);
    EXPECT_EQ(marks.size(), 4U);
    EXPECT_EQ(marks.count(hole), 0U) << "a mark looks like an empty hole";
    EXPECT_EQ(marks.count(U's'), 0U) << "a mark looks like a start square";

    // Only marbles change; their colours stay.
    for (int row = 0; row < 25; ++row) {
      for (int column = 0; column < 40; ++column) {
        const FrameCell& a = plain.at(row, column);
        const FrameCell& b = marked.at(row, column);
        EXPECT_EQ(a.foreground, b.foreground);
        EXPECT_EQ(a.background, b.background);
        const machine::Cell& cell = board.console().cell(boardPage, row + 1, column + 1);
        const bool marble = cell.code == kMarbleChar && machine::attrForeground(cell.attr) != testing::kHoleColour;
        if (!marble) {
          EXPECT_EQ(a.glyph, b.glyph) << "row " << row + 1 << ", column " << column + 1;
        }
      }
    }

    // The offered marble blinks with its mark.
    const int blinking = s.marblePos[3][2];
    EXPECT_EQ(board.shown(marked, blinking), board.shown(marked, s.marblePos[3][1]));
    const Frame off = composeFrame(board.console(), 25, 40, false, glyphs, rules).frame;
    EXPECT_EQ(board.shown(off, blinking), U' ');
    EXPECT_EQ(board.shown(off, s.marblePos[3][1]), board.shown(marked, s.marblePos[3][1]));
  }
}

TEST(MarbleMarks, OnlyOnTheBoardFieldOfTheBoardPage) {
  MarkedBoard board;
  machine::Machine& machine = board.machine();
  const std::string marble(1, static_cast<char>(kMarbleChar));
  // A marble's code in a seat colour on the status panel (a typed name could hold it).
  machine.locate(21, 5);
  machine.setColor(1, 0);
  machine.printText(marble);
  const GlyphTable glyphs = glyphTable(true);
  const machine::MarkRules marks = boardMarks(true);
  const Frame frame = composeFrame(board.console(), 25, 80, true, glyphs, marks).frame;
  EXPECT_EQ(frame.at(20, 8).glyph, U'\u25A0');
  // Two columns a cell: the mark, then a blank.
  const auto& place = board.game.state.cellScreen[5];
  EXPECT_EQ(frame.at(place.row - 1, 2 * (place.column - 1)).glyph, U'\u2666');
  EXPECT_EQ(frame.at(place.row - 1, 2 * (place.column - 1) + 1).glyph, U' ');

  // Another page, or the board page in 80 columns, shows no marks.
  machine.selectPages(setupPage, setupPage);
  machine.locate(5, 5);
  machine.printText(marble);
  EXPECT_EQ(composeFrame(board.console(), 25, 40, true, glyphs, marks).frame.at(4, 4).glyph, U'\u25A0');
  machine.setTextWidth(80);
  machine.selectPages(boardPage, boardPage);
  machine.locate(5, 5);
  machine.setColor(1, 0);
  machine.printText(marble);
  EXPECT_EQ(composeFrame(board.console(), 25, 80, true, glyphs, marks).frame.at(4, 4).glyph, U'\u25A0');
}

TEST(MarbleMarks, TheTerminalDrawsAShapeItCanAndAPrintableStandInElse) {
  const auto rule = [](char32_t shape, char standIn) {
    return machine::MarkRule{.code = 254, .colour = 1, .area = {}, .mark = {shape, standIn}};
  };
  const machine::MarkRules rules = {rule(U'\u2666', 'B'), rule(U'\u2663', 'G'), rule(U'\x1b', 'E'),
                                    rule(U'\u009b', 'C'), rule(U'\u2665', '\x1b'), rule(U'#', '\0')};
  const auto shapes = [](const machine::MarkRules& drawn) {
    std::u32string text;
    for (const machine::MarkRule& r : drawn) text += r.mark.shape;
    return text;
  };
  // The club cannot be drawn in one column here; control characters never reach the terminal.
  const auto noClub = [](char32_t glyph) { return glyph != U'\u2663'; };
  EXPECT_EQ(shapes(drawableMarks(rules, true, noClub)), U"\u2666GEC\u2665#");
  EXPECT_EQ(shapes(drawableMarks(rules, false, anyGlyphDrawable)), U"BGEC??");
}

}  // namespace
}  // namespace quendarilo::terminal

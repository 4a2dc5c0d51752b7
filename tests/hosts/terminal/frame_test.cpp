/*
 * Checks how a console page becomes a terminal frame: the layout that fits it, the composed cells,
 * the runs that differ between two frames, and the glyph tables used on the way. The composing
 * tests draw on a Console, hand it to composeFrame with a terminal size and a blink phase, and
 * inspect the frame, layout, cursor and blink flag that come back. Console rows and columns count
 * from 1 and frame ones from 0, so without margins console cell (1, 1) starts at frame cell (0,
 * 0). Text goes in as code page bytes and is read back as UTF-8.
 */
#include "hosts/terminal/frame.h"

#include <gtest/gtest.h>

#include <string>

#include "machine/console.h"
#include "hosts/terminal/frame_support.h"
#include "machine/cp437.h"

namespace quendarilo::terminal {
namespace {

using machine::Console;

using testing::text;
using testing::unicodeGlyphs;

// Leaves the cursor behind the text and the colours set, so later printing on the same console
// inherits both. A foreground of 16 or more asks for blinking: 14 + 16 is a blinking 14.
void put(Console& console, int row, int column, std::string_view codes, int foreground = 7, int background = 0) {
  console.locate(row, column);
  console.setColor(foreground, background);
  console.printText(codes);
}

TEST(Layout, FitsThePageToTheTerminal) {
  struct Case {
    int rows, columns, width;
    // Matters at 24 rows, where it decides whether page row 25 or page row 1 is left out.
    bool bottomUsed;
    Layout expected;
  };
  // The expected values are, in order: fits, columns a cell, first page row shown, rows shown, top
  // margin, left margin. Margins are half the spare room, rounded down: 30x101 with doubled cells
  // leaves 5 rows and 21 columns, giving 2 and 10. At 79 columns a 40-column page cannot be
  // doubled, so it stays single with a margin of (79 - 40) / 2 = 19.
  const Case cases[] = {
      {25, 80, 40, false, {true, 2, 1, 25, 0, 0}},
      {24, 80, 40, false, {true, 2, 1, 24, 0, 0}},
      {24, 80, 40, true, {true, 2, 2, 24, 0, 0}},
      {25, 50, 40, false, {true, 1, 1, 25, 0, 5}},
      {25, 79, 40, false, {true, 1, 1, 25, 0, 19}},
      {30, 101, 40, false, {true, 2, 1, 25, 2, 10}},
      {25, 80, 80, false, {true, 1, 1, 25, 0, 0}},
      {40, 200, 80, true, {true, 1, 1, 25, 7, 60}},
      {25, 79, 80, false, {}},
      {23, 80, 40, false, {}},
      {25, 39, 40, false, {}},
      {10, 30, 40, false, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(computeLayout(c.rows, c.columns, c.width, c.bottomUsed), c.expected)
        << c.rows << "x" << c.columns << " width " << c.width;
  }
}

TEST(Compose, DoubleWidthCellsConnectLinesAndDoubleBlocks) {
  Console console;
  // Twelve codes fill 24 columns. Left corners take the right half of their cell and right corners
  // the left half, so the lines between them join up; a half block becomes one full block on its
  // own side. The literal is split because \xDE would otherwise swallow the A as another hex
  // digit.
  put(console, 1, 1,
      "\xC9\xCD\xBB\xDA\xC4\xBF\xDB\xB0\xDD\xDE"
      "A\xFE");
  const Composed composed = composeFrame(console, 25, 80, true, unicodeGlyphs());
  EXPECT_EQ(text(composed.frame, 0, 0, 24), " ╔══╗  ┌──┐ ██░░█  █A ■ ");
}

TEST(Compose, DoubleWidthBoxSidesHugWhatTheyEnclose) {
  // A double box split by a single crossbar, and beside it a lone vertical
  // line that belongs to no box.
  Console console;
  put(console, 1, 1, "\xC9\xCD\xCD\xBB");
  // By its code alone a vertical line goes in the left half of its cell. The box's left side has
  // to move to the right half to meet the corner above and the crossbar below, which needs the
  // neighbouring cells; the lone line at the end of the row keeps the left half.
  put(console, 2, 1, "\xBA" "ab" "\xBA \xB3");
  put(console, 3, 1, "\xC7\xC4\xC4\xB6");
  put(console, 4, 1, "\xBA" "cd" "\xBA");
  put(console, 5, 1, "\xC8\xCD\xCD\xBC");
  const Composed composed = composeFrame(console, 25, 80, true, unicodeGlyphs());
  EXPECT_EQ(text(composed.frame, 0, 0, 8), " ╔════╗ ");
  EXPECT_EQ(text(composed.frame, 1, 0, 12), " ║a b ║   │ ");
  EXPECT_EQ(text(composed.frame, 2, 0, 8), " ╟────╢ ");
  EXPECT_EQ(text(composed.frame, 3, 0, 8), " ║c d ║ ");
  EXPECT_EQ(text(composed.frame, 4, 0, 8), " ╚════╝ ");
  // One column a cell is left as it is.
  const Composed narrow = composeFrame(console, 25, 40, true, unicodeGlyphs());
  EXPECT_EQ(text(narrow.frame, 1, 0, 6), "║ab║ │");
}

TEST(Compose, CentresThePageInTheBorderColour) {
  Console console;
  console.setColor(7, 1, 6);
  console.clearPage();
  put(console, 1, 1, "X", 14, 1);
  // 27x50 leaves margins of 1 row and 5 columns, so the page covers frame rows 1 to 25 and columns
  // 5 to 44. The cells checked lie on both sides of those edges. Margin cells carry the border
  // colour as foreground and background alike.
  const Composed composed = composeFrame(console, 27, 50, true, unicodeGlyphs());
  EXPECT_EQ(composed.frame.at(0, 0), (FrameCell{U' ', 6, 6}));
  EXPECT_EQ(composed.frame.at(1, 4), (FrameCell{U' ', 6, 6}));
  EXPECT_EQ(composed.frame.at(1, 5), (FrameCell{U'X', 14, 1}));
  EXPECT_EQ(composed.frame.at(25, 44), (FrameCell{U' ', 7, 1}));
  EXPECT_EQ(composed.frame.at(25, 45), (FrameCell{U' ', 6, 6}));
  EXPECT_EQ(composed.frame.at(26, 5), (FrameCell{U' ', 6, 6}));
}

TEST(Compose, OnTwentyFourRowsDropsTheRowTheScreenDoesNotUse) {
  Console console;
  put(console, 1, 1, "top");
  put(console, 2, 1, "second");
  Composed composed = composeFrame(console, 24, 80, true, unicodeGlyphs());
  EXPECT_EQ(text(composed.frame, 0, 0, 5), "t o p");

  // Spaces wipe "top" from row 1 before row 25 is filled, so row 1 is the empty one. The view then
  // starts at page row 2, and page row 25 lands on frame row 23.
  console.locate(1, 1);
  console.printText("   ");
  put(console, 25, 1, "bottom");
  composed = composeFrame(console, 24, 80, true, unicodeGlyphs());
  EXPECT_EQ(composed.layout.firstRow, 2);
  EXPECT_EQ(text(composed.frame, 0, 0, 5), "s e c");
  EXPECT_EQ(text(composed.frame, 23, 0, 5), "b o t");
}

TEST(Compose, BlinkingCellsShowTheirBackgroundInTheOffPhase) {
  Console console;
  put(console, 3, 1, "B", 14 + 16, 1);
  put(console, 3, 2, "S", 14, 1);
  const Composed on = composeFrame(console, 25, 40, true, unicodeGlyphs());
  // In the off phase a blinking cell turns into a blank whose foreground equals its background,
  // while the steady cell beside it keeps its glyph. The blinks flag tells whether the page holds
  // a blinking cell, so a steady page reports false.
  const Composed off = composeFrame(console, 25, 40, false, unicodeGlyphs());
  EXPECT_TRUE(on.blinks);
  EXPECT_EQ(on.frame.at(2, 0), (FrameCell{U'B', 14, 1}));
  EXPECT_EQ(off.frame.at(2, 0), (FrameCell{U' ', 1, 1}));
  EXPECT_EQ(off.frame.at(2, 1), (FrameCell{U'S', 14, 1}));

  Console steady;
  put(steady, 3, 1, "S", 14, 1);
  EXPECT_FALSE(composeFrame(steady, 25, 40, true, unicodeGlyphs()).blinks);
}

TEST(Compose, ShowsTheVisualPageAndHidesGlyphsInTheirBackgroundColour) {
  Console console;
  put(console, 1, 1, "\xDB", 4, 4);
  // The first argument is the page printed on, the second the page shown. The text after this goes
  // to page 1, so cell (0, 1) of the frame is still an untouched blank of page 0.
  console.selectPages(1, 0);
  put(console, 1, 2, "hidden page");
  const Composed composed = composeFrame(console, 25, 40, true, unicodeGlyphs());
  EXPECT_EQ(composed.frame.at(0, 0), (FrameCell{U' ', 4, 4}));
  EXPECT_EQ(composed.frame.at(0, 1), (FrameCell{U' ', 7, 0}));
}

TEST(Compose, ATooSmallTerminalShowsTheNotice) {
  Console console;
  put(console, 1, 1, "game");
  const Composed composed = composeFrame(console, 10, 30, true, unicodeGlyphs());
  EXPECT_FALSE(composed.layout.fits);
  std::string all;
  // Rows are joined with line breaks, so each phrase searched for must stand whole on one row of
  // 30 columns.
  for (int row = 0; row < 10; ++row) all += text(composed.frame, row, 0, 30) + "\n";
  EXPECT_NE(all.find("Please make this"), std::string::npos) << all;
  EXPECT_NE(all.find("40 columns by 24"), std::string::npos) << all;
  EXPECT_EQ(all.find("game"), std::string::npos) << all;
  // At 12 columns the notice has to wrap so that no line is wider than the terminal.
  for (const std::string& line : noticeLines(80, 12)) EXPECT_LE(line.size(), 12U) << line;
}

TEST(Compose, PlacesTheCursorOnlyWhileALineIsTyped) {
  Console console;
  console.locate(5, 3);
  EXPECT_FALSE(composeFrame(console, 25, 80, true, unicodeGlyphs()).cursor);
  console.setCursorVisible(true);
  // Row 5 becomes 4, and column 3 becomes 2 * (3 - 1) = 4 with doubled cells. At 27x50 cells are
  // single and the margins are added: row 4 + 1 = 5, column 2 + 5 = 7.
  EXPECT_EQ(composeFrame(console, 25, 80, true, unicodeGlyphs()).cursor, std::make_pair(4, 4));
  EXPECT_EQ(composeFrame(console, 27, 50, true, unicodeGlyphs()).cursor, std::make_pair(5, 7));
  // Using row 25 pushes row 1 out of a 24-row view, and with it the cursor placed there next.
  put(console, 25, 1, "bottom");
  console.locate(1, 1);
  EXPECT_FALSE(composeFrame(console, 24, 80, true, unicodeGlyphs()).cursor) << "row 1 is not shown";
}

TEST(FrameDiff, FindsTheRunsOfChangedCells) {
  Frame before(3, 10);
  Frame after = before;
  EXPECT_TRUE(diffFrames(before, after).empty());
  // A change of glyph, foreground or background counts alike. Columns 2 and 3 touch and merge into
  // one run of length 2; column 7 stands apart and gets its own.
  after.at(0, 2).glyph = U'x';
  after.at(0, 3).foreground = 4;
  after.at(0, 7).background = 1;
  after.at(2, 9).glyph = U'y';
  EXPECT_EQ(diffFrames(before, after), (std::vector<terminal::Run>{{0, 2, 2}, {0, 7, 1}, {2, 9, 1}}));
  EXPECT_EQ(diffFrames(Frame{}, after), (std::vector<terminal::Run>{{0, 0, 10}, {1, 0, 10}, {2, 0, 10}}));
  EXPECT_EQ(diffFrames(Frame(2, 10), after).size(), 3U) << "a resize repaints every row";
}

TEST(Glyphs, DoubleWidthRules) {
  struct Case {
    int code;
    int left;
    int right;
  };
  // Each entry is a code and the codes for its left and right columns. A line that runs on to the
  // right is continued there in its horizontal style: 194 is followed by a single 196, 209 by a
  // double 205.
  const Case cases[] = {
      {196, 196, 196}, {218, ' ', 218}, {192, ' ', 192}, {195, ' ', 195}, {197, 197, 196}, {194, 194, 196},
      {214, ' ', 214}, {199, ' ', 199}, {205, 205, 205}, {201, ' ', 201}, {204, ' ', 204}, {206, 206, 205},
      {213, ' ', 213}, {209, 209, 205}, {191, 191, ' '}, {180, 180, ' '}, {187, 187, ' '}, {188, 188, ' '},
      {179, 179, ' '}, {186, 186, ' '}, {176, 176, 176}, {178, 178, 178}, {219, 219, 219}, {220, 220, 220},
      {223, 223, 223}, {221, 219, ' '}, {222, ' ', 219}, {254, 254, ' '}, {'-', '-', ' '}, {'A', 'A', ' '},
  };
  for (const Case& c : cases) {
    const WideCell wide = wideCell(static_cast<std::uint8_t>(c.code));
    EXPECT_EQ(wide.left, c.left) << c.code;
    EXPECT_EQ(wide.right, c.right) << c.code;
  }
}

TEST(Glyphs, NoCodeReachesTheTerminalAsAControlCharacter) {
  const GlyphTable unicode = unicodeGlyphs();
  const GlyphTable ascii = makeGlyphTable(false, [](char32_t) { return true; });
  // Covers the range 0x80 to 0x9F as well as the ASCII controls, since terminals may act on those
  // too.
  auto isControl = [](char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); };
  for (int code = 0; code < 256; ++code) {
    for (const auto* table : {&unicode.single, &unicode.wideLeft, &unicode.wideRight}) {
      EXPECT_FALSE(isControl((*table)[static_cast<std::size_t>(code)])) << code;
    }
    for (const auto* table : {&ascii.single, &ascii.wideLeft, &ascii.wideRight}) {
      const char32_t glyph = (*table)[static_cast<std::size_t>(code)];
      EXPECT_TRUE(glyph >= 0x20 && glyph < 0x7F) << code;
    }
  }
}

TEST(Glyphs, AsciiStandIns) {
  const std::pair<int, char> cases[] = {{196, '-'}, {205, '='}, {179, '|'}, {186, '|'}, {201, '+'}, {197, '+'},
                                        {219, '#'}, {254, 'o'}, {130, 'e'}, {165, 'N'}, {'A', 'A'}, {0, ' '},
                                        {255, ' '}, {24, '^'},  {176, '.'}, {227, 'p'}};
  for (const auto& [code, standIn] : cases) EXPECT_EQ(asciiStandIn(static_cast<std::uint8_t>(code)), standIn) << code;
  // A glyph the terminal cannot draw in one column falls back alone.
  const GlyphTable table = makeGlyphTable(true, [](char32_t c) { return c != U'■'; });
  EXPECT_EQ(table.single[254], U'o');
  EXPECT_EQ(table.single[219], U'█');
  EXPECT_EQ(table.wideRight[205], U'═');
}

}  // namespace
}  // namespace quendarilo::terminal

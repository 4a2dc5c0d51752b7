// The terminal test page, seen through a real terminal emulator.
#include <gtest/gtest.h>

#include <string>

#include "machine/cp437.h"
#include "pty/pty_terminal.h"

namespace quendarilo::pty {
namespace {

// The text palette on a 256-colour terminal; brown (6) must be 130, not a yellow.
constexpr int kColour256[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};
// Equal to kColour256[6]; the two have to change together. Two tests also wait for this colour to
// know that painting is done.
constexpr int kBrownBorder = 130;

// Length counts terminal columns, not bytes: a box-drawing character is one column but three bytes
// of UTF-8. Blank cells come out as spaces, so expected strings must spell out leading and
// trailing blanks.
std::string cellsText(const PtyTerminal& terminal, int row, int column, int length) {
  std::string text;
  for (int i = 0; i < length; ++i) text += machine::utf8(terminal.cell(row, column + i).glyph());
  return text;
}

// Covers the C0 range, DEL and the C1 range 0x80 to 0x9F; 0xA0 is the first code after them.
bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

TEST(FixtureScreen, FortyColumnPageOnEightyByTwentyFive) {
  PtyTerminal terminal({TERMINAL_FIXTURE}, {25, 80});
  ASSERT_TRUE(terminal.waitForText("K e y s :   n o n e")) << terminal.screenText();
  EXPECT_TRUE(terminal.altScreen());
  EXPECT_FALSE(terminal.cursorVisible());

  // Sixteen colours on eight backgrounds, two terminal columns a cell.
  const std::string hex = "0123456789ABCDEF";
  for (int background = 0; background < 8; ++background) {
    for (int foreground = 0; foreground < 16; ++foreground) {
      // Background b is on row 1 + b and foreground f in columns 2f and 2f + 1. Foreground 10 on
      // background 3 is thus row 4, columns 20 and 21: an "A" in 83 on 37.
      const ScreenCell left = terminal.cell(1 + background, 2 * foreground);
      const ScreenCell right = terminal.cell(1 + background, 2 * foreground + 1);
      // A character in its own background colour is expected as a blank, so its foreground is not
      // compared below.
      const bool invisible = foreground == background;
      EXPECT_EQ(left.glyph(), invisible ? U' ' : static_cast<char32_t>(hex[static_cast<std::size_t>(foreground)]))
          << foreground << " on " << background;
      if (!invisible) {
        EXPECT_EQ(left.foreground, kColour256[foreground]) << foreground << " on " << background;
      }
      EXPECT_EQ(left.background, kColour256[background]) << foreground << " on " << background;
      EXPECT_EQ(right.glyph(), U' ');
      // The second column must carry the background too, or the colour blocks would show stripes.
      EXPECT_EQ(right.background, kColour256[background]);
    }
  }

  // Lines connect across the second column, a box's left side standing in
  // it next to what the box encloses; blocks double; the rest is blank.
  EXPECT_EQ(cellsText(terminal, 18, 0, 14), " ╔════╤═════╗ ");
  EXPECT_EQ(cellsText(terminal, 19, 0, 14), " ╟────┼─────╢ ");
  EXPECT_EQ(cellsText(terminal, 20, 0, 14), " ╚════╧═════╝ ");
  EXPECT_EQ(cellsText(terminal, 18, 18, 10), " ┌──┬───┐ ");
  // Nine cells in 18 columns. Shades and full, lower and upper blocks repeat in both columns, a
  // left half fills just the first column, a right half just the second, and the small square is
  // not doubled.
  EXPECT_EQ(cellsText(terminal, 21, 0, 18), "░░▒▒▓▓██▄▄█  █▀▀■ ");

  // All 256 codes, forty a row from row 11: glyphs, never control characters.
  EXPECT_EQ(terminal.cell(10, 2).glyph(), U'☺');
  EXPECT_EQ(terminal.cell(10, 2 * 13).glyph(), U'♪');
  EXPECT_EQ(terminal.cell(10, 2 * 27).glyph(), U'←');
  // Code n is on row 10 + n / 40, in column 2 * (n % 40). Code 127 is 3 * 40 + 7, hence row 13,
  // column 14; é is code 130, three cells further on.
  EXPECT_EQ(terminal.cell(13, 2 * 7).glyph(), U'⌂');
  EXPECT_EQ(terminal.cell(13, 2 * 10).glyph(), U'é');
  for (int row = 0; row < terminal.rows(); ++row) {
    for (int column = 0; column < terminal.columns(); ++column) {
      EXPECT_FALSE(isControl(terminal.cell(row, column).glyph())) << row << "," << column;
    }
  }
}

TEST(FixtureScreen, BlinkingCellsBlinkAndSteadyOnesStay) {
  PtyTerminal terminal({TERMINAL_FIXTURE}, {25, 80});
  ASSERT_TRUE(terminal.waitForText("B l i n k !"));
  // "Blink!" is on row 10 from column 1; "Steady" from column 8.
  auto blinkGlyph = [&] { return terminal.cell(9, 0).glyph(); };
  // The text was just seen lit, so waiting for the blank and then for the letter proves one full
  // blink in that order.
  ASSERT_TRUE(terminal.waitFor([&] { return blinkGlyph() == U' '; }, Millis(2000))) << "never went off";
  EXPECT_EQ(terminal.cell(9, 0).background, kColour256[1]) << "the off phase shows the background";
  // Read right after the off phase was seen, so it shows that blinking leaves the neighbouring
  // word alone. Page column 8 is cell 7, hence terminal column 14.
  EXPECT_EQ(terminal.cell(9, 14).glyph(), U'S');
  ASSERT_TRUE(terminal.waitFor([&] { return blinkGlyph() == U'B'; }, Millis(2000))) << "never came back";
  EXPECT_EQ(terminal.cell(9, 0).foreground, kColour256[14]);
}

TEST(FixtureScreen, TwentyFourRowsShowTheRowsInUse) {
  {
    PtyTerminal terminal({TERMINAL_FIXTURE}, {24, 80});
    ASSERT_TRUE(terminal.waitForText("K e y s :")) << terminal.screenText();
    // The 25-row page is one row too tall. Here the first row is in use, so it stays at the top
    // and the last one shown is page row 24.
    EXPECT_EQ(cellsText(terminal, 0, 0, 8), "T e r m ");
    EXPECT_EQ(cellsText(terminal, 23, 0, 8), "K e y s ");
  }
  {
    PtyTerminal terminal({TERMINAL_FIXTURE, "--bottom"}, {24, 80});
    ASSERT_TRUE(terminal.waitForText("K e y s :")) << terminal.screenText();
    EXPECT_EQ(cellsText(terminal, 0, 0, 8), "T e r m ") << "row 1 is blank, so rows 2..25 show";
    EXPECT_EQ(cellsText(terminal, 23, 0, 8), "K e y s ");
  }
}

// Forty cells on 50 columns leave 10 over, five on each side: columns 0 to 4 and 45 to 49 are
// margin, and page column c is at 5 + c.
TEST(FixtureScreen, NarrowTerminalShowsOneColumnACellCentredInTheBorderColour) {
  PtyTerminal terminal({TERMINAL_FIXTURE}, {25, 50});
  // Rows come top to bottom: the last margin cell is the last one painted.
  ASSERT_TRUE(terminal.waitFor([&] { return terminal.cell(24, 49).background == kBrownBorder; }))
      << terminal.screenText();
  // Five margin columns and the 18 characters of the title make 23.
  EXPECT_EQ(terminal.rowText(0).substr(0, 23), "     Terminal test page");
  EXPECT_EQ(cellsText(terminal, 18, 5, 7), "╔══╤══╗");
  for (int row : {0, 12, 24}) {
    // The outer and inner edge of each margin, so a page shifted by one column would be caught.
    for (int column : {0, 4, 45, 49}) {
      EXPECT_EQ(terminal.cell(row, column).background, kBrownBorder) << row << "," << column;
    }
  }
  EXPECT_EQ(terminal.cell(1, 6).glyph(), U'1');
}

TEST(FixtureScreen, WithoutAUtf8LocaleEveryCodeHasAnAsciiStandIn) {
  Options options;
  options.rows = 25;
  options.columns = 50;
  // LC_ALL overrides LANG and the other locale variables, so a UTF-8 setting among them cannot
  // take effect.
  options.environment = {{"LANG", "C"}, {"LC_ALL", "C"}};
  PtyTerminal terminal({TERMINAL_FIXTURE}, options);
  ASSERT_TRUE(terminal.waitFor([&] { return terminal.cell(24, 49).background == kBrownBorder; }))
      << terminal.screenText();
  EXPECT_EQ(cellsText(terminal, 18, 5, 7), "+==+==+");
  EXPECT_EQ(cellsText(terminal, 19, 5, 7), "+--+--+");
  // The three shades stay distinct, while the full block and all four half blocks share "#".
  EXPECT_EQ(cellsText(terminal, 21, 5, 9), ".:%#####o");
  for (int row = 0; row < terminal.rows(); ++row) {
    for (int column = 0; column < terminal.columns(); ++column) {
      const char32_t glyph = terminal.cell(row, column).glyph();
      EXPECT_TRUE(glyph >= 0x20 && glyph < 0x7F) << row << "," << column;
    }
  }
}

TEST(FixtureScreen, TooSmallTerminalAsksToBeEnlargedAndComesBack) {
  PtyTerminal terminal({TERMINAL_FIXTURE}, {10, 30});
  ASSERT_TRUE(terminal.waitForText("Please make this")) << terminal.screenText();
  EXPECT_FALSE(terminal.showsText("Terminal"));
  terminal.resize(25, 80);
  ASSERT_TRUE(terminal.waitForText("T e r m i n a l   t e s t")) << terminal.screenText();
  EXPECT_FALSE(terminal.showsText("Please"));
  // Wide enough this time, so the height alone has to bring the request back.
  terminal.resize(20, 80);
  ASSERT_TRUE(terminal.waitForText("Please make this")) << terminal.screenText();
}

TEST(FixtureScreen, EightyColumnPageAndTheCursorWhileALineIsTyped) {
  PtyTerminal terminal({TERMINAL_FIXTURE, "--columns", "80", "--line"}, {25, 80});
  ASSERT_TRUE(terminal.waitForText("Name? ")) << terminal.screenText();
  terminal.type("Bob");
  ASSERT_TRUE(terminal.waitForText("Name? Bob"));
  EXPECT_TRUE(terminal.cursorVisible());
  // Row and column count from 0: "Name? " takes columns 0 to 5 and "Bob" 6 to 8, which leaves the
  // cursor on 9.
  EXPECT_EQ(terminal.cursor(), std::make_pair(22, 9)) << "after the typed text";
  terminal.type("\r");
  // Waiting for the finished line first keeps the cursor check below from running while the line
  // is still being read.
  ASSERT_TRUE(terminal.waitForText("[Bob]"));
  EXPECT_FALSE(terminal.cursorVisible());
  EXPECT_EQ(terminal.rowText(0).substr(0, 18), "Terminal test page");
}

TEST(FixtureScreen, EightColourTerminalUsesTheAnsiOrder) {
  PtyTerminal terminal({TERMINAL_FIXTURE, "--columns", "80"}, {25, 80, "xterm"});
  ASSERT_TRUE(terminal.waitForText("Keys: none yet")) << terminal.screenText();
  // Row 2 is foregrounds 0..15 on black; text blue is ANSI 4, red ANSI 1, brown ANSI 3.
  EXPECT_EQ(terminal.cell(1, 1).foreground, 4);
  EXPECT_EQ(terminal.cell(1, 4).foreground, 1);
  EXPECT_EQ(terminal.cell(1, 6).foreground, 3);
  // The bright half is bold.
  EXPECT_EQ(terminal.cell(1, 9).foreground, 4);
  // With eight colours, 9 is 8 + 1: the blue of colour 1, told apart from it by bold alone.
  EXPECT_TRUE(terminal.cell(1, 9).bold);
  // Blue background row: every cell shows blue behind it, the pairs did not run out.
  for (int foreground = 0; foreground < 16; ++foreground) {
    EXPECT_EQ(terminal.cell(2, foreground).background, 4) << foreground;
  }
  // Indexed by PC colour. The PC order has blue in bit 0 and red in bit 2, ANSI the reverse, so
  // those bits swap: 3 (011) becomes 6 (110), while 2 and 5 stay as they are.
  constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int background = 0; background < 8; ++background) {
    EXPECT_EQ(terminal.cell(1 + background, 15).background, kAnsi[background]) << background;
  }
}

}  // namespace
}  // namespace quendarilo::pty

// The terminal goldens against the headless machine's pages: every cell of
// the emulated page must show on the terminal with its glyph and colours, so
// the two kinds of golden cannot drift apart unnoticed.
#include <gtest/gtest.h>

#include <array>

#include "e2e_driver/screen.h"

namespace quendarilo::e2e {
namespace {

// The RGB value xterm gives a colour number of its 256-colour table.
std::uint32_t xtermRgb(int index) {
  static constexpr std::array<std::uint32_t, 16> kSystem = {
      0x000000, 0xCD0000, 0x00CD00, 0xCDCD00, 0x0000EE, 0xCD00CD, 0x00CDCD, 0xE5E5E5,
      0x7F7F7F, 0xFF0000, 0x00FF00, 0xFFFF00, 0x5C5CFF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
  };
  static constexpr std::array<std::uint32_t, 6> kCube = {0, 95, 135, 175, 215, 255};
  if (index < 16) return kSystem[static_cast<std::size_t>(index)];
  if (index >= 232) {
    const std::uint32_t level = 8 + 10 * static_cast<std::uint32_t>(index - 232);
    return level << 16 | level << 8 | level;
  }
  const int cube = index - 16;
  return kCube[static_cast<std::size_t>(cube / 36)] << 16 | kCube[static_cast<std::size_t>(cube / 6 % 6)] << 8 |
         kCube[static_cast<std::size_t>(cube % 6)];
}

int textColour(int terminalColour, bool foreground) {
  if (terminalColour < 0) return foreground ? 7 : 0;  // the terminal's default colours
  return nearestTextColour(xtermRgb(terminalColour));
}

std::string glyphText(char32_t glyph) { return encodeUtf8(std::u32string(1, glyph)); }

// The first cell where the terminal screen does not show the page, or empty.
std::string pageDifference(const PageDump& page, const TerminalScreen& screen, bool statusLinesWritten) {
  const int columnsPerCell = 80 / page.width();
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= page.width(); ++column) {
      // The board's golden is taken at the first roll prompt; the headless page before it.
      if (statusLinesWritten && (row == 21 || row == 23) && column >= 3 && column <= 37) continue;
      const auto r = static_cast<std::size_t>(row - 1);
      const auto left = static_cast<std::size_t>((column - 1) * columnsPerCell);
      const int attribute = page.attributes[r][static_cast<std::size_t>(column - 1)];
      char32_t glyph = page.glyphs[r][static_cast<std::size_t>(column - 1)];
      const int foreground = attribute & 15;
      const int background = (attribute >> 4) & 7;
      if (foreground == background) glyph = U' ';
      // A box's left side stands in the cell's second column, the first blank.
      const bool leftSide = columnsPerCell == 2 && screen.glyphs[r][left] == U' ' &&
                            screen.glyphs[r][left + 1] >= U'\u2500' && screen.glyphs[r][left + 1] <= U'\u257F';
      const char32_t shown = screen.glyphs[r][leftSide ? left + 1 : left];
      const int shownForeground = textColour(screen.foregrounds[r][left], true);
      const int shownBackground = textColour(screen.backgrounds[r][left], false);
      const bool blinking = (attribute & 0x80) != 0;
      const bool glyphOk = shown == glyph || (blinking && shown == U' ');
      const bool coloursOk = shownBackground == background && (shown == U' ' || shownForeground == foreground);
      std::string place = "row " + std::to_string(row) + ", column " + std::to_string(column);
      if (!glyphOk || !coloursOk) {
        return place + ": the page has '" + glyphText(glyph) + "' in " + std::to_string(foreground) + " on " +
               std::to_string(background) + ", the terminal '" + glyphText(shown) + "' in " +
               std::to_string(shownForeground) + " on " + std::to_string(shownBackground);
      }
      if (columnsPerCell == 2) {
        const char32_t second = screen.glyphs[r][left + 1];
        if ((second != U' ' && second != shown && second != U'\u2500' && second != U'\u2550' && !leftSide) ||
            textColour(screen.backgrounds[r][left + 1], false) != background) {
          return place + ": the second terminal column shows '" + glyphText(second) + "'";
        }
      }
    }
  }
  return "";
}

TEST(TerminalGoldens, ShowTheHeadlessPagesCellByCell) {
  for (const char* name : {"board", "help", "instructions_1", "closing_notice"}) {
    SCOPED_TRACE(name);
    const std::string terminalText = readFile(goldenFile(std::string("terminal_") + name));
    ASSERT_FALSE(terminalText.empty()) << "no terminal golden: the end-to-end tests write it as .actual";
    const TerminalScreen screen = parseScreen(terminalText);
    const PageDump page = parsePageDump(readFile(goldenFile(name)));
    ASSERT_TRUE(page.width() == 40 || page.width() == 80);
    EXPECT_EQ(pageDifference(page, screen, std::string(name) == "board"), "");
  }
}

TEST(TerminalGoldens, TheBoardsBoxesHugWhatTheyEncloseOnBothSides) {
  const TerminalScreen screen = parseScreen(readFile(goldenFile("terminal_board")));
  // Terminal columns: the board's frame is cells 1 and 19, so its strokes
  // stand in columns 1 and 36 with the field in 2 to 35; the status box is
  // cells 1 and 39, its strokes in columns 1 and 76.
  for (int row = 2; row <= 18; ++row) {
    SCOPED_TRACE("board row " + std::to_string(row));
    const std::u32string& line = screen.glyphs[static_cast<std::size_t>(row - 1)];
    EXPECT_EQ(glyphText(line[0]), " ");
    EXPECT_EQ(glyphText(line[1]), "│");
    EXPECT_EQ(glyphText(line[2]), "█");
    EXPECT_EQ(glyphText(line[35]), "█");
    EXPECT_EQ(glyphText(line[36]), "│");
    EXPECT_EQ(glyphText(line[37]), " ");
  }
  for (int row = 20; row <= 24; ++row) {
    SCOPED_TRACE("status box row " + std::to_string(row));
    const std::u32string& line = screen.glyphs[static_cast<std::size_t>(row - 1)];
    EXPECT_EQ(glyphText(line[0]), " ");
    EXPECT_NE(glyphText(line[1]), " ");
    EXPECT_NE(glyphText(line[76]), " ");
    EXPECT_EQ(glyphText(line[77]), " ");
  }
}

}  // namespace
}  // namespace quendarilo::e2e

// Reading the game's text screen back from the terminal, and screens stored
// as golden files.
//
// A 40-column page fills an 80-column terminal two columns a cell; an
// 80-column page one column a cell. Colours come back as the 16-colour text
// palette: the nearest palette colour to what the terminal shows.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "pty/pty_terminal.h"

namespace quendarilo::e2e {

inline constexpr int kRows = 25;

// The text palette colour (0..15) nearest to a colour as the terminal shows it.
int nearestTextColour(std::uint32_t rgb);

std::u32string decodeUtf8(std::string_view text);
std::string encodeUtf8(std::u32string_view text);

// The log panel's rows beside an 80-column screen, joined back into lines (a
// row that starts with two blanks goes on the line before; one at the top,
// whose line's start has scrolled away, is left out).
std::vector<std::string> panelLines(const pty::PtyTerminal& terminal);

class ConsoleView {
 public:
  // `width` is the page's: 40 or 80 columns.
  ConsoleView(const pty::PtyTerminal& terminal, int width) : terminal_(terminal), width_(width) {}

  int width() const { return width_; }
  // Rows and columns count from 1, as the game's do.
  // At two columns a cell, a box's left side (corner, tee or line) stands in
  // the second column, next to what it encloses.
  char32_t glyph(int row, int column) const {
    const char32_t first = cell(row, column).glyph();
    if (width_ != 40 || first != U' ') return first;
    const char32_t second = rightHalf(row, column).glyph();
    return second >= U'\u2500' && second <= U'\u257F' ? second : first;
  }
  int foreground(int row, int column) const { return nearestTextColour(cell(row, column).foregroundRgb); }
  int background(int row, int column) const { return nearestTextColour(cell(row, column).backgroundRgb); }
  // The second terminal column of a 40-column cell.
  pty::ScreenCell rightHalf(int row, int column) const { return terminal_.cell(row - 1, 2 * column - 1); }
  std::string text(int row, int column, int length) const;
  std::string row(int row) const { return text(row, 1, width_); }
  bool rowHas(int row, std::string_view text) const;
  // The (first) terminal column of a cell.
  pty::ScreenCell cell(int row, int column) const {
    return terminal_.cell(row - 1, width_ == 40 ? 2 * (column - 1) : column - 1);
  }

 private:
  const pty::PtyTerminal& terminal_;
  int width_;
};

// A whole terminal screen as stored in tests/golden/terminal_*.txt: the text
// rows, a blank line, one row of foreground colours (two hex digits a
// terminal column, "--" for the terminal's default), a blank line, the
// background colours the same way.
struct TerminalScreen {
  std::vector<std::u32string> glyphs;
  std::vector<std::vector<int>> foregrounds;
  std::vector<std::vector<int>> backgrounds;
  friend bool operator==(const TerminalScreen&, const TerminalScreen&) = default;
};
TerminalScreen captureScreen(const pty::PtyTerminal& terminal);
std::string formatScreen(const TerminalScreen& screen);
// Throws when the text is not such a screen.
TerminalScreen parseScreen(const std::string& text);
// Where two screens differ first, or empty when they do not.
std::string firstDifference(const TerminalScreen& expected, const TerminalScreen& actual);

// A page as the headless machine dumps it (tests/golden/<name>.txt): text
// rows, a blank line, attribute bytes in hex (foreground in the low four
// bits, background in bits 4 to 6, blink in bit 7).
struct PageDump {
  std::vector<std::u32string> glyphs;
  std::vector<std::vector<int>> attributes;
  int width() const { return glyphs.empty() ? 0 : static_cast<int>(glyphs.front().size()); }
};
PageDump parsePageDump(const std::string& text);

std::filesystem::path goldenFile(std::string_view name);
std::string readFile(const std::filesystem::path& path);

}  // namespace quendarilo::e2e

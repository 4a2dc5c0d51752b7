// What the terminal should show, as plain data: the visible page laid out on
// a terminal of a given size, and the difference between two such frames.
// Nothing here touches a terminal, so all of it can be tested on its own.
//
// Rules:
// - 40-column pages take two terminal columns a cell on terminals at least 80
//   wide, one column a cell on terminals 40 to 79 wide; 80-column pages take
//   one column a cell and need 80.
// - A terminal of 25 rows or more shows all 25 rows. One of 24 rows shows
//   rows 1..24, or rows 2..25 when row 25 of the visible page holds a visible
//   glyph (the screens never use rows 1 and 25 at once).
// - The screen is centred; the margin is painted in the border colour.
// - A terminal too small for the page shows a short notice instead.
// - A blinking cell in its off phase, and any cell whose foreground equals its
//   background, shows as a blank in the background colour.
// - A cell that one of the given mark rules marks (machine/marks.h) shows
//   the mark's shape instead of its glyph, with a blank second column at two
//   columns a cell; blinking and colours stay as they are.
// - At two columns a cell, a plain vertical line that is a box's left side
//   (leftSideLine) takes the second column, so it hugs what the box encloses.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "machine/console.h"
#include "machine/cp437.h"
#include "machine/marks.h"
#include "hosts/terminal/glyphs.h"

namespace quendarilo::terminal {

inline constexpr int kMinimumRows = 24;

// One terminal column: a glyph and text palette colours (foreground 0..15,
// background 0..15 since the margin takes the border colour).
struct FrameCell {
  char32_t glyph = U' ';
  std::uint8_t foreground = 7;
  std::uint8_t background = 0;
  friend bool operator==(const FrameCell&, const FrameCell&) = default;
};

class Frame {
 public:
  Frame() = default;
  Frame(int rows, int columns, FrameCell fill = {});

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  // Rows and columns of the terminal count from 0.
  FrameCell& at(int row, int column) { return cells_[static_cast<std::size_t>(row * columns_ + column)]; }
  const FrameCell& at(int row, int column) const { return cells_[static_cast<std::size_t>(row * columns_ + column)]; }
  friend bool operator==(const Frame&, const Frame&) = default;

 private:
  int rows_ = 0;
  int columns_ = 0;
  std::vector<FrameCell> cells_;
};

struct Layout {
  bool fits = false;
  int columnsPerCell = 1;
  int firstRow = 1;  // first console row shown
  int shownRows = machine::kRows;
  int top = 0;   // terminal row of the first shown row
  int left = 0;  // terminal column of console column 1
  friend bool operator==(const Layout&, const Layout&) = default;
};

Layout computeLayout(int terminalRows, int terminalColumns, int consoleWidth, bool bottomRowUsed);
// Row 25 of the visible page shows a glyph (a blank, NUL or 255 is nothing).
bool bottomRowUsed(const machine::Console& console);

struct Composed {
  Frame frame;
  Layout layout;
  bool blinks = false;                        // some visible cell blinks
  std::optional<std::pair<int, int>> cursor;  // terminal row and column
};

// Whether the plain vertical line at this cell is the left side of a box:
// followed up its column, then down, through lines that run on vertically,
// it first meets a corner or tee of a box's left side.
bool leftSideLine(const machine::Console& console, int page, int row, int column);

// The visible page of the console on a terminal of this size, in the given
// blink phase, with the marks of these rules (their shapes as the terminal
// draws them: see drawableMarks).
Composed composeFrame(const machine::Console& console, int terminalRows, int terminalColumns, bool blinkOn,
                      const GlyphTable& glyphs, std::span<const machine::MarkRule> marks = {});

// The notice shown when the terminal is too small, word-wrapped to a width.
std::vector<std::string> noticeLines(int consoleWidth, int width);

// A stretch of changed cells in one row.
struct Run {
  int row = 0;
  int column = 0;
  int length = 0;
  friend bool operator==(const Run&, const Run&) = default;
};

// The runs of cells of `next` that differ from `shown`. Frames of different
// sizes differ everywhere.
std::vector<Run> diffFrames(const Frame& shown, const Frame& next);

}  // namespace quendarilo::terminal

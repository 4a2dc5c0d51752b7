/*
 * Lays out the console's visible page as a grid of terminal cells and reduces two such grids to
 * the stretches that differ. composeFrame drives the work: bottomRowUsed and computeLayout fix the
 * geometry, then each shown cell becomes one or two frame cells through the mark rules or the
 * glyph tables. If the page does not fit, composeNotice centres a wrapped message in the frame
 * instead. Frame::at checks no bounds, so the layout arithmetic is what keeps writes inside the
 * grid.
 */
#include "hosts/terminal/frame.h"

#include <algorithm>
#include <sstream>

namespace quendarilo::terminal {

namespace {

using machine::kRows;

bool isBlankCode(std::uint8_t code) { return code == ' ' || code == 0 || code == 255; }

// Relies on noticeLines returning no line wider than the frame, so `left` cannot go negative.
// Lines beyond the frame's height are dropped from the end.
void composeNotice(Frame& frame, int consoleWidth) {
  const std::vector<std::string> lines = noticeLines(consoleWidth, frame.columns());
  const int shown = std::min(static_cast<int>(lines.size()), frame.rows());
  const int top = (frame.rows() - shown) / 2;
  for (int line = 0; line < shown; ++line) {
    const std::string& text = lines[static_cast<std::size_t>(line)];
    const int left = (frame.columns() - static_cast<int>(text.size())) / 2;
    for (std::size_t i = 0; i < text.size(); ++i) {
      frame.at(top + line, left + static_cast<int>(i)).glyph = static_cast<char32_t>(text[i]);
    }
  }
}

}  // namespace

bool leftSideLine(const machine::Console& console, int page, int row, int column) {
  for (const int step : {-1, 1}) {
    for (int r = row + step; r >= 1 && r <= kRows; r += step) {
      const std::uint8_t code = console.cell(page, r, column).code;
      // This test has to precede the next one, since corners and tees also count as continuing
      // vertically. The first one met decides: code 218 above gives true, 191 gives false.
      if (const BoxSide side = boxSide(code); side != BoxSide::kNone) return side == BoxSide::kLeft;
      // Ends the search in this direction only; after a failed look upwards the downward one still
      // runs.
      if (!continuesVertically(code)) break;
    }
  }
  return false;
}

Frame::Frame(int rows, int columns, FrameCell fill)
    : rows_(rows), columns_(columns), cells_(static_cast<std::size_t>(rows * columns), fill) {}

// A 30 by 100 terminal with a 40-column page gives two columns a cell, top (30 - 25) / 2 = 2 and
// left (100 - 80) / 2 = 10. An odd spare row or column ends up below or to the right.
Layout computeLayout(int terminalRows, int terminalColumns, int consoleWidth, bool bottomRowUsed) {
  Layout layout;
  const int minimumColumns = consoleWidth == 80 ? 80 : 40;
  if (terminalRows < kMinimumRows || terminalColumns < minimumColumns) return layout;
  layout.fits = true;
  layout.columnsPerCell = consoleWidth == 40 && terminalColumns >= 80 ? 2 : 1;
  // Only a height of exactly 24 gets here, so one row must go: row 25, or row 1 when row 25 is in
  // use.
  if (terminalRows < kRows) {
    layout.shownRows = kRows - 1;
    layout.firstRow = bottomRowUsed ? 2 : 1;
  }
  layout.top = (terminalRows - layout.shownRows) / 2;
  layout.left = (terminalColumns - consoleWidth * layout.columnsPerCell) / 2;
  return layout;
}

// Judges by character code alone, so a row 25 of blanks on a coloured background counts as unused.
bool bottomRowUsed(const machine::Console& console) {
  for (int column = 1; column <= console.width(); ++column) {
    if (!isBlankCode(console.cell(console.visualPage(), kRows, column).code)) return true;
  }
  return false;
}

std::vector<std::string> noticeLines(int consoleWidth, int width) {
  std::ostringstream text;
  text << "Please make this terminal at least " << (consoleWidth == 80 ? 80 : 40) << " columns by " << kMinimumRows
       << " rows.";
  std::istringstream words(text.str());
  std::vector<std::string> lines;
  std::string word;
  std::string line;
  while (words >> word) {
    // Cutting an overlong word keeps every line within the width; at width 0 no lines come out at
    // all.
    if (static_cast<int>(word.size()) > width) word.resize(static_cast<std::size_t>(std::max(width, 0)));
    // The 1 is the joining space: at width 10, "80 columns" just fits, while "Please make" needs
    // 11 and is split.
    if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > width) {
      lines.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

Composed composeFrame(const machine::Console& console, int terminalRows, int terminalColumns, bool blinkOn,
                      const GlyphTable& glyphs, std::span<const machine::MarkRule> marks) {
  Composed result;
  result.layout = computeLayout(terminalRows, terminalColumns, console.width(), bottomRowUsed(console));
  const Layout& layout = result.layout;
  if (!layout.fits) {
    result.frame = Frame(terminalRows, terminalColumns);
    composeNotice(result.frame, console.width());
    return result;
  }

  const auto border = static_cast<std::uint8_t>(console.border());
  // The border fills the whole terminal first; the page then overwrites its part, leaving the
  // margin.
  result.frame = Frame(terminalRows, terminalColumns, FrameCell{U' ', border, border});
  const int page = console.visualPage();
  for (int shown = 0; shown < layout.shownRows; ++shown) {
    const int row = layout.firstRow + shown;
    const int terminalRow = layout.top + shown;
    for (int column = 1; column <= console.width(); ++column) {
      const machine::Cell& cell = console.cell(page, row, column);
      const auto foreground = static_cast<std::uint8_t>(machine::attrForeground(cell.attr));
      const auto background = static_cast<std::uint8_t>(machine::attrBackground(cell.attr));
      const bool blinks = machine::attrBlinks(cell.attr);
      // Set in both blink phases, so the result does not depend on blinkOn.
      result.blinks = result.blinks || blinks;
      const bool hidden = (blinks && !blinkOn) || foreground == background;
      const int terminalColumn = layout.left + (column - 1) * layout.columnsPerCell;
      // Foreground equals background here, so two hidden cells on the same background compare
      // equal in diffFrames whatever characters they hide.
      const FrameCell blank{U' ', background, background};
      if (const auto mark = machine::markAt(marks, cell, page, console.width(), row, column)) {
        result.frame.at(terminalRow, terminalColumn) = hidden ? blank : FrameCell{mark->shape, foreground, background};
        if (layout.columnsPerCell == 2) {
          result.frame.at(terminalRow, terminalColumn + 1) = hidden ? blank : FrameCell{U' ', foreground, background};
        }
      } else if (layout.columnsPerCell == 1) {
        result.frame.at(terminalRow, terminalColumn) =
            hidden ? blank : FrameCell{glyphs.single[cell.code], foreground, background};
      } else {
        // The plain-vertical check comes first so that the column is searched only for those
        // codes.
        const bool leftSide = isPlainVertical(cell.code) && leftSideLine(console, page, row, column);
        result.frame.at(terminalRow, terminalColumn) =
            hidden ? blank : FrameCell{leftSide ? U' ' : glyphs.wideLeft[cell.code], foreground, background};
        result.frame.at(terminalRow, terminalColumn + 1) =
            hidden ? blank : FrameCell{leftSide ? glyphs.single[cell.code] : glyphs.wideRight[cell.code], foreground,
                                       background};
      }
    }
  }

  // Counts from 0 within the shown rows. With firstRow 2, a cursor on row 1 gives -1 and is left
  // out.
  const int cursorRow = console.cursorRow() - layout.firstRow;
  if (console.cursorVisible() && console.activePage() == page && cursorRow >= 0 && cursorRow < layout.shownRows) {
    result.cursor =
        std::make_pair(layout.top + cursorRow, layout.left + (console.cursorColumn() - 1) * layout.columnsPerCell);
  }
  return result;
}

std::vector<Run> diffFrames(const Frame& shown, const Frame& next) {
  std::vector<Run> runs;
  const bool sameSize = shown.rows() == next.rows() && shown.columns() == next.columns();
  for (int row = 0; row < next.rows(); ++row) {
    // Frames of unequal size cannot be compared cell by cell, as the same indices could fall
    // outside `shown`; each row is sent whole.
    if (!sameSize) {
      if (next.columns() > 0) runs.push_back(Run{row, 0, next.columns()});
      continue;
    }
    int column = 0;
    while (column < next.columns()) {
      if (shown.at(row, column) == next.at(row, column)) {
        ++column;
        continue;
      }
      const int start = column;
      while (column < next.columns() && !(shown.at(row, column) == next.at(row, column))) ++column;
      // `column` is now one past the last changed cell: changes in columns 3 to 5 give start 3,
      // length 3.
      runs.push_back(Run{row, start, column - start});
    }
  }
  return runs;
}

}  // namespace quendarilo::terminal

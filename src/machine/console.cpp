/*
 * Keeps a text screen as pages of character cells and writes into them as a terminal does: at a
 * cursor on the active page, in the current colours, wrapping and scrolling as rows fill. The
 * visual page is selected apart from the active one, so one can be written while another is chosen
 * for showing. Rows and columns count from 1. Printing goes through putChar() and advanceRow(),
 * and the methods that write cells raise changes_, a running count of changes.
 */
#include "machine/console.h"

#include <algorithm>
#include <stdexcept>

namespace quendarilo::machine {

namespace {
constexpr int kTabWidth = 8;
}

Console::Console() { setTextMode(); }

void Console::setTextMode() {
  activePage_ = 0;
  visualPage_ = 0;
  foreground_ = LightGrey;
  background_ = Black;
  cursorRow_ = 1;
  cursorColumn_ = 1;
}

void Console::setTextWidth(int columns) {
  // Anything under 80 becomes 40, so 79 gives 40 columns.
  width_ = columns >= 80 ? 80 : 40;
  for (auto& page : pages_) page.fill(Cell{' ', makeAttr(foreground_, background_)});
  ++changes_;
  activePage_ = 0;
  visualPage_ = 0;
  cursorRow_ = 1;
  cursorColumn_ = 1;
}

int Console::checkedPage(int page) const {
  if (page < 0 || page >= pageCount()) {
    throw std::out_of_range("display page " + std::to_string(page) + " does not exist in " +
                            std::to_string(width_) + "-column mode");
  }
  return page;
}

void Console::selectPages(std::optional<int> active, std::optional<int> visual) {
  // Both numbers are checked before either is stored: a good active page with a bad visual one
  // throws and leaves the selection as it was.
  const int newActive = active ? checkedPage(*active) : activePage_;
  const int newVisual = visual ? checkedPage(*visual) : visualPage_;
  activePage_ = newActive;
  visualPage_ = newVisual;
  ++changes_;
}

void Console::clearPage() {
  const Cell blank{' ', makeAttr(foreground_, background_)};
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= width_; ++column) at(activePage_, row, column) = blank;
  }
  ++changes_;
  cursorRow_ = 1;
  cursorColumn_ = 1;
}

void Console::locate(int row, int column) {
  cursorRow_ = std::clamp(row, 1, kRows);
  cursorColumn_ = std::clamp(column, 1, width_);
}

void Console::setColor(std::optional<int> foreground, std::optional<int> background, std::optional<int> border) {
  // Values out of range are clamped, not refused. From 16 up the colour blinks: 20 is Red (4) plus
  // kBlink (16). Cells already written keep their colours.
  if (foreground) foreground_ = std::clamp(*foreground, 0, 31);
  if (background) background_ = std::clamp(*background, 0, 7);
  if (border) {
    const int newBorder = std::clamp(*border, 0, 15);
    // The border is seen around the page, so a new one is a change to show.
    if (newBorder != border_) ++changes_;
    border_ = newBorder;
  }
}

// Checks no bounds and counts no change: callers see to both. Rows lie kMaxColumns apart at either
// width, so row 2, column 1 is at index kMaxColumns.
Cell& Console::at(int page, int row, int column) {
  return pages_[static_cast<std::size_t>(page)][static_cast<std::size_t>((row - 1) * kMaxColumns + (column - 1))];
}

const Cell& Console::cell(int page, int row, int column) const {
  static const Cell outside{};
  if (page < 0 || page >= kPageCount || row < 1 || row > kRows || column < 1 || column > width_) return outside;
  return pages_[static_cast<std::size_t>(page)][static_cast<std::size_t>((row - 1) * kMaxColumns + (column - 1))];
}

void Console::setCell(int page, int row, int column, Cell cell) {
  if (page < 0 || page >= pageCount() || row < 1 || row > kRows || column < 1 || column > width_) return;
  Cell& target = at(page, row, column);
  // An equal cell is no change, so writing the same picture again leaves changes_ alone.
  if (target == cell) return;
  target = cell;
  ++changes_;
}

// A position off the page hides the cursor but does not move it, so its row and column stay as
// they were.
void Console::placeCursor(int row, int column) {
  const bool visible = row >= 1 && row <= kRows && column >= 1 && column <= width_;
  if (visible == cursorVisible_ && (!visible || (row == cursorRow_ && column == cursorColumn_))) return;
  if (visible) locate(row, column);
  setCursorVisible(visible);
}

void Console::scrollUp() {
  auto& page = pages_[static_cast<std::size_t>(activePage_)];
  // Rows 2 to kScrollRows move up by one; any row below stays put. The ranges overlap, which
  // std::copy allows because the target begins before the source.
  std::copy(page.begin() + kMaxColumns, page.begin() + kScrollRows * kMaxColumns, page.begin());
  const Cell blank{' ', makeAttr(foreground_, background_)};
  for (int column = 1; column <= kMaxColumns; ++column) at(activePage_, kScrollRows, column) = blank;
  ++scrolls_;
  ++changes_;
}

void Console::advanceRow() {
  cursorColumn_ = 1;
  // A cursor placed below kScrollRows scrolls too, and is brought back to that row.
  if (cursorRow_ >= kScrollRows) {
    scrollUp();
    cursorRow_ = kScrollRows;
  } else {
    ++cursorRow_;
  }
}

// Stores any code as a character, control codes included. Filling the last column moves on at
// once: from column 80 of 80 the cursor goes to column 1 of the next row, scrolling if need be.
void Console::putChar(std::uint8_t code) {
  at(activePage_, cursorRow_, cursorColumn_) = Cell{code, makeAttr(foreground_, background_)};
  ++changes_;
  if (cursorColumn_ >= width_) {
    advanceRow();
  } else {
    ++cursorColumn_;
  }
}

void Console::printText(std::string_view text) {
  const auto length = static_cast<long>(text.size());
  // Text too long for the rest of the row starts a new one: at column 71 of 80, 10 characters stay
  // and 11 move. From column 1 it is written on and wraps in putChar(). A tab counts as one
  // character here.
  if (cursorColumn_ > 1 && cursorColumn_ - 1 + length > width_) advanceRow();
  for (char c : text) {
    const auto code = static_cast<std::uint8_t>(c);
    if (code == '\t') {
      // Blanks up to the next stop; a stop past the row's end ends at its last column.
      do {
        // From column 3 this writes six blanks and stops at column 9; from 9, itself a stop, it
        // writes eight.
        putChar(' ');
      } while (cursorColumn_ != 1 && (cursorColumn_ - 1) % kTabWidth != 0);
    } else {
      putChar(code);
    }
  }
}

void Console::printNewline() { advanceRow(); }

void Console::printNumber(long value) {
  // A sign place: blank for a number that is not negative.
  std::string text(value < 0 ? "" : " ");
  // 5 becomes a blank, the digit and a blank; -5 becomes the sign, the digit and a blank, so both
  // take three columns.
  text.append(std::to_string(value)).append(" ");
  printText(text);
}

// Clamps to the nearest edge, so row 0 reads row 1, where cell() would give its outside cell.
int Console::readCellChar(int row, int column) const {
  return cell(activePage_, std::clamp(row, 1, kRows), std::clamp(column, 1, width_)).code;
}

int Console::readCellAttr(int row, int column) const {
  return cell(activePage_, std::clamp(row, 1, kRows), std::clamp(column, 1, width_)).attr;
}

// Gives the raw cell codes, one byte for each column of the current width, trailing blanks kept.
std::string Console::rowText(int page, int row) const {
  std::string text;
  for (int column = 1; column <= width_; ++column) text += static_cast<char>(cell(page, row, column).code);
  return text;
}

}  // namespace quendarilo::machine

// The text-mode console: eight pages of 25 rows, 40 or 80 columns of cells.
//
// Rules kept here, in one place:
// - Rows and columns count from 1. There is one cursor shared by all pages.
// - Foreground 0..31 (16..31 = blinking 0..15), background 0..7, border 0..15.
// - printText: text that would not fit in the rest of the row starts on the
//   next row; a character written in the last column moves the cursor to
//   column 1 of the next row; a tab writes blanks up to the next stop
//   (columns 9, 17, 25, ...).
// - printNewline and the end-of-row wrap on row 24 or 25 scroll rows 1..24 of
//   the active page up one row; row 25 never scrolls.
// - Switching width blanks every page. In 80 columns only pages 0..3 exist.
// - Out-of-range rows and columns are clamped to the page; a page number
//   outside the pages of the current width is a caller error (std::out_of_range).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "machine/colours.h"

namespace quendarilo::machine {

inline constexpr int kRows = 25;
inline constexpr int kMaxColumns = 80;
inline constexpr int kPageCount = 8;
inline constexpr int kScrollRows = 24;

// Attribute byte: foreground in bits 0..3, background in bits 4..6, blink in bit 7.
constexpr std::uint8_t makeAttr(int foreground, int background) {
  return static_cast<std::uint8_t>((foreground & 0x0F) | ((background & 0x07) << 4) |
                                   ((foreground & kBlink) != 0 ? 0x80 : 0));
}
constexpr int attrForeground(std::uint8_t attr) { return attr & 0x0F; }
constexpr int attrBackground(std::uint8_t attr) { return (attr >> 4) & 0x07; }
constexpr bool attrBlinks(std::uint8_t attr) { return (attr & 0x80) != 0; }

struct Cell {
  std::uint8_t code = ' ';
  std::uint8_t attr = makeAttr(LightGrey, Black);
  friend bool operator==(const Cell&, const Cell&) = default;
};

// A page is stored with the widest row length; in 40 columns only the first
// 40 cells of each row are used.
using Page = std::array<Cell, kRows * kMaxColumns>;

class Console {
 public:
  Console();

  void setTextMode();
  void setTextWidth(int columns);
  void selectPages(std::optional<int> active, std::optional<int> visual);
  void clearPage();
  void locate(int row, int column);
  void setColor(std::optional<int> foreground, std::optional<int> background = std::nullopt,
                std::optional<int> border = std::nullopt);
  void printText(std::string_view text);
  void printNewline();
  void printNumber(long value);
  int readCellChar(int row, int column) const;
  int readCellAttr(int row, int column) const;

  // Read access for hosts and tests.
  int width() const { return width_; }
  int pageCount() const { return width_ == 40 ? kPageCount : kPageCount / 2; }
  int activePage() const { return activePage_; }
  int visualPage() const { return visualPage_; }
  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }
  int foreground() const { return foreground_; }
  int background() const { return background_; }
  int border() const { return border_; }
  const Cell& cell(int page, int row, int column) const;
  // Where the host should show a text cursor; only while a line is typed.
  bool cursorVisible() const { return cursorVisible_; }
  void setCursorVisible(bool visible) {
    cursorVisible_ = visible;
    ++changes_;
  }
  // For a console that shows a screen made elsewhere (a network seat's):
  // one cell written as it is, and the text cursor at a place (row 0: none).
  // A place off the page is ignored.
  void setCell(int page, int row, int column, Cell cell);
  void placeCursor(int row, int column);
  // Text of one row of a page (codes as bytes), for tests and notices.
  std::string rowText(int page, int row) const;
  // Grows with every change of any page or of the page selection, so a
  // display can skip work when nothing changed.
  std::uint64_t changes() const { return changes_; }
  // Grows with every scroll of any page.
  std::uint64_t scrolls() const { return scrolls_; }

 private:
  Cell& at(int page, int row, int column);
  void putChar(std::uint8_t code);
  void advanceRow();
  void scrollUp();
  int checkedPage(int page) const;

  std::array<Page, kPageCount> pages_{};
  int width_ = 40;
  int activePage_ = 0;
  int visualPage_ = 0;
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
  int foreground_ = LightGrey;
  int background_ = Black;
  int border_ = Black;
  bool cursorVisible_ = false;
  std::uint64_t changes_ = 0;
  std::uint64_t scrolls_ = 0;
};

}  // namespace quendarilo::machine

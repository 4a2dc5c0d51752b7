/*
 * Turns a console's visible page into the bytes that keep a display's copy in step. next() first
 * compares cheap signs of change, then captures the page with its marks resolved, and sends it
 * whole or as runs of differing cells measured against the last Screen sent. That Screen also
 * carries the message number, so it is replaced only when a message goes out. Cursor and border
 * are brought into the layout's range on the way, since encode() throws on values the decoder
 * would refuse.
 */
#include "wire/screen_encoder.h"

#include <algorithm>

#include "machine/cp437.h"

namespace quendarilo::wire {

namespace {

bool sameArea(const machine::MarkArea& a, const machine::MarkArea& b) {
  return a.page == b.page && a.width == b.width && a.firstRow == b.firstRow && a.lastRow == b.lastRow &&
         a.firstColumn == b.firstColumn && a.lastColumn == b.lastColumn;
}

// The four-iterator form of std::equal compares lengths too, so a rule added or removed counts as
// a change.
bool sameMarks(std::span<const machine::MarkRule> a, std::span<const machine::MarkRule> b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
    return x.code == y.code && x.colour == y.colour && sameArea(x.area, y.area) && x.mark == y.mark;
  });
}

struct Cursor {
  std::uint8_t row = 0;
  std::uint8_t column = 0;
  friend bool operator==(const Cursor&, const Cursor&) = default;
};

// Where a display shows the cursor, always a place on the screen.
Cursor shownCursor(const machine::Console& console) {
  // Row 0 with column 0 is the one form the layout accepts for no cursor.
  if (!console.cursorVisible()) return {};
  return {static_cast<std::uint8_t>(std::clamp(console.cursorRow(), 1, kScreenRows)),
          static_cast<std::uint8_t>(std::clamp(console.cursorColumn(), 1, console.width()))};
}

// The decoder refuses a border above 15, so only the low four bits go out.
std::uint8_t shownBorder(const machine::Console& console) { return static_cast<std::uint8_t>(console.border() & 0x0F); }

// Runs of the cells that differ, joined across gaps cheaper to send than a
// run's header.
std::vector<CellRun> changedRuns(const std::vector<Cell>& before, const std::vector<Cell>& after) {
  // Both lists must be the same length, as before is indexed by after's positions; next() sees to
  // it by sending a whole Screen when the width changes.
  const std::size_t count = after.size();
  const auto same = [&](std::size_t i) { return before[i] == after[i]; };
  std::vector<CellRun> runs;
  std::size_t at = 0;
  while (true) {
    while (at < count && same(at)) ++at;
    if (at == count) break;
    const std::size_t first = at;
    std::size_t end = at;
    while (true) {
      while (end < count && !same(end)) ++end;
      std::size_t next = end;
      while (next < count && same(next)) ++next;
      // An unchanged cell takes 3 bytes and a run's header 4. With cells 5 and 7 changed, the gap
      // of one is sent along and a single run covers 5 to 7; a gap of two would cost 6 bytes, so
      // the run ends there. An unchanged tail is never sent.
      if (next == count || (next - end) * kCellBytes >= kRunHeaderBytes) break;
      end = next;
    }
    runs.push_back(CellRun{static_cast<std::uint16_t>(first),
                           std::vector<Cell>(after.begin() + static_cast<std::ptrdiff_t>(first),
                                             after.begin() + static_cast<std::ptrdiff_t>(end))});
    at = end;
  }
  return runs;
}

}  // namespace

std::uint8_t drawnCode(const machine::Mark& mark) {
  // 0 and 255 are drawn blank, as a space.
  for (int code = 1; code < 255; ++code) {
    if (machine::cp437ToUnicode(static_cast<std::uint8_t>(code)) == mark.shape) return static_cast<std::uint8_t>(code);
  }
  const bool printable = mark.standIn > ' ' && mark.standIn < '\x7f';
  return static_cast<std::uint8_t>(printable ? mark.standIn : '?');
}

Cell resolvedCell(std::span<const machine::MarkRule> marks, const machine::Cell& cell, int page, int width, int row,
                  int column) {
  const auto mark = machine::markAt(marks, cell, page, width, row, column);
  // The first code stays what the page holds and the second is what gets drawn, so a mark changes
  // the look of a cell but not its text.
  return Cell{cell.code, mark ? drawnCode(*mark) : cell.code, cell.attr};
}

ScreenPalette screenPalette(machine::Palette palette) {
  ScreenPalette screen{palette, {}};
  for (int colour = 0; colour < 16; ++colour) {
    // Entries 0 to 15 are the foregrounds, 16 to 31 the backgrounds and border: colour 4 is at 4
    // and at 20.
    screen.colours[static_cast<std::size_t>(colour)] = machine::paletteRgb(colour, palette);
    screen.colours[static_cast<std::size_t>(16 + colour)] = machine::paletteRgb(colour, machine::Palette::kExact);
  }
  return screen;
}

Screen capture(const machine::Console& console, std::span<const machine::MarkRule> marks, const ScreenPalette& palette,
               std::uint32_t number) {
  const int width = console.width();
  const int page = console.visualPage();
  const Cursor cursor = shownCursor(console);
  Screen screen{number, static_cast<std::uint8_t>(width), shownBorder(console), cursor.row, cursor.column, palette, {}};
  screen.cells.reserve(static_cast<std::size_t>(kScreenRows * width));
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= width; ++column) {
      // Row by row from the top left, the order in which the mirror finds a cell again.
      screen.cells.push_back(resolvedCell(marks, console.cell(page, row, column), page, width, row, column));
    }
  }
  return screen;
}

bool ScreenEncoder::unchangedSinceSent(const machine::Console& console, std::span<const machine::MarkRule> marks,
                                       const ScreenPalette& palette) const {
  const Cursor cursor = shownCursor(console);
  // sent_ is tested first because the comparisons after it read through it.
  return sent_ && !wholeAsked_ && console.changes() == sentConsoleChanges_ && shownBorder(console) == sent_->border &&
         cursor == Cursor{sent_->cursorRow, sent_->cursorColumn} && palette == sent_->palette &&
         sameMarks(marks, sentMarks_);
}

std::optional<Bytes> ScreenEncoder::next(const machine::Console& console, std::span<const machine::MarkRule> marks,
                                         const ScreenPalette& palette) {
  if (unchangedSinceSent(console, marks, palette)) return std::nullopt;
  Screen now = capture(console, marks, palette, number() + 1);
  // Noted even if no message follows: a console that changed and changed back is then not captured
  // again on the next call.
  sentConsoleChanges_ = console.changes();
  sentMarks_.assign(marks.begin(), marks.end());
  std::optional<Bytes> message;
  if (!sent_ || wholeAsked_ || now.width != sent_->width || now.palette != sent_->palette) {
    message = encode(now);
  } else {
    std::vector<CellRun> runs = changedRuns(sent_->cells, now.cells);
    // Leaving sent_ alone here keeps its number too, so the number made for this capture is used
    // again. A skipped number would make the mirror refuse the next Changes.
    if (runs.empty() && now.border == sent_->border && now.cursorRow == sent_->cursorRow &&
        now.cursorColumn == sent_->cursorColumn) {
      return std::nullopt;
    }
    message = encode(Changes{now.number, now.border, now.cursorRow, now.cursorColumn, std::move(runs)});
  }
  // A request for a whole screen stands until a message has been encoded, which is then a whole
  // one.
  wholeAsked_ = false;
  sent_ = std::move(now);
  return message;
}

}  // namespace quendarilo::wire

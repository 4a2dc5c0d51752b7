/*
 * Turns a mirror of the screen into the arrays the page draws from, sending only when something
 * differs from the last call. show() compares the mirror with the cells, palette, border and
 * cursor it remembered, resolves the cells that differ, and passes the whole arrays along with a
 * list of changed indices. The palette goes over in a call of its own, before the cells that index
 * into it. The remembered state is what makes the next comparison right, so it must be updated
 * with every hand-over.
 */
#include "hosts/web/page_screen.h"

#include <emscripten.h>

#include <cstdio>
#include <string>

#include "machine/cp437.h"

// The page's side is web/page/screen.js, through Module.page (web/page.js).

// clang-format off
EM_JS(void, qd_page_palette, (const char* name, const char* colours), {
  Module['page'].palette(UTF8ToString(name), UTF8ToString(colours).split(' '));
});
// The slices are copies, so the vectors may change after the call. `changed` is a byte address
// while HEAPU16 counts in 16-bit units, hence the shift: address 4096 is index 2048. A negative
// changedCount becomes null, meaning every cell.
EM_JS(void, qd_page_present, (const std::uint8_t* glyphs, const std::uint8_t* foregrounds,
                              const std::uint8_t* backgrounds, const std::uint8_t* blinks, int count,
                              const std::uint16_t* changed, int changedCount, int blinking, const char* text,
                              int width, int border, int cursorRow, int cursorColumn), {
  Module['page'].present({
    glyphs: HEAPU8.slice(glyphs, glyphs + count),
    foregrounds: HEAPU8.slice(foregrounds, foregrounds + count),
    backgrounds: HEAPU8.slice(backgrounds, backgrounds + count),
    blinks: HEAPU8.slice(blinks, blinks + count),
    changed: changedCount < 0 ? null : HEAPU16.slice(changed >> 1, (changed >> 1) + changedCount),
    blinking: blinking !== 0,
    text: text ? UTF8ToString(text) : null,
    width, border, cursorRow, cursorColumn,
  });
});
// clang-format on

namespace quendarilo::web {

namespace {

std::string cssColours(const wire::ScreenPalette& palette) {
  std::string text;
  for (const machine::Rgb& rgb : palette.colours) {
    // '#', six hex digits and the terminating zero: red 255, green 0, blue 128 gives "#ff0080".
    char colour[8];
    std::snprintf(colour, sizeof colour, "#%02x%02x%02x", rgb.red, rgb.green, rgb.blue);
    if (!text.empty()) text += ' ';
    text += colour;
  }
  return text;
}

// Reads each cell's text, not its glyph, so a mark drawn in place of a character does not show up
// here. Rows and columns count from 1.
std::string screenText(const wire::ScreenMirror& mirror) {
  std::string text;
  for (int row = 1; row <= wire::kScreenRows; ++row) {
    if (row > 1) text += '\n';
    for (int column = 1; column <= mirror.width(); ++column) {
      text += machine::utf8(machine::cp437ToUnicode(mirror.cell(row, column).text));
    }
  }
  return text;
}

}  // namespace

const char* paletteName(machine::Palette palette) {
  switch (palette) {
    case machine::Palette::kReadable:
      return "readable";
    case machine::Palette::kTerminal:
      return "terminal";
    case machine::Palette::kExact:
      break;
  }
  return "exact";
}

void PageScreen::show(const wire::ScreenMirror& mirror) {
  const std::span<const wire::Cell> cells = mirror.cells();
  // True on the first call whatever the palette, which also forces `all` and so sizes the arrays
  // before any index is used.
  const bool paletteChanged = !shownAny_ || mirror.palette() != palette_;
  const bool all = paletteChanged || mirror.width() != width_;
  if (paletteChanged) {
    palette_ = mirror.palette();
    qd_page_palette(paletteName(palette_.kind), cssColours(palette_).c_str());
  }
  if (all) {
    cells_.assign(cells.size(), wire::Cell{});
    glyphs_.assign(cells.size(), 0);
    foregrounds_.assign(cells.size(), 0);
    backgrounds_.assign(cells.size(), 0);
    blinks_.assign(cells.size(), 0);
  }
  changed_.clear();
  bool textChanged = all;
  bool blinking = false;
  for (std::size_t index = 0; index < cells.size(); ++index) {
    const wire::Cell& cell = cells[index];
    // Stands before the skip below, so that blinking cells which did not change still count.
    blinking = blinking || cell.blinks();
    if (!all && cell == cells_[index]) continue;
    // Text and looks are judged apart: a new glyph over the same character redraws the cell
    // without sending the text again, and a new character under the same glyph does the opposite.
    textChanged = textChanged || cell.text != cells_[index].text;
    if (all || cell.glyph != cells_[index].glyph || cell.attr != cells_[index].attr) {
      // 16 bits are enough: even 255 columns by 25 rows make only 6375 cells.
      changed_.push_back(static_cast<std::uint16_t>(index));
    }
    cells_[index] = cell;
    glyphs_[index] = cell.glyph;
    foregrounds_[index] = static_cast<std::uint8_t>(cell.foreground());
    backgrounds_[index] = static_cast<std::uint8_t>(cell.background());
    blinks_[index] = cell.blinks() ? 1 : 0;
  }
  const auto border = static_cast<std::uint8_t>(mirror.border());
  const auto cursorRow = static_cast<std::uint8_t>(mirror.cursorRow());
  const auto cursorColumn = static_cast<std::uint8_t>(mirror.cursorColumn());
  if (!all && !textChanged && changed_.empty() && border == border_ && cursorRow == cursorRow_ &&
      cursorColumn == cursorColumn_) {
    return;
  }
  const std::string text = textChanged ? screenText(mirror) : std::string();
  // When everything is to be drawn the count is -1 and the list is ignored, though it was filled.
  // A null text tells the page to keep the one it has.
  qd_page_present(glyphs_.data(), foregrounds_.data(), backgrounds_.data(), blinks_.data(),
                  static_cast<int>(cells.size()), changed_.data(), all ? -1 : static_cast<int>(changed_.size()),
                  blinking ? 1 : 0, textChanged ? text.c_str() : nullptr, mirror.width(), border, cursorRow,
                  cursorColumn);
  shownAny_ = true;
  width_ = static_cast<std::uint8_t>(mirror.width());
  border_ = border;
  cursorRow_ = cursorRow;
  cursorColumn_ = cursorColumn;
  ++shown_;
}

}  // namespace quendarilo::web

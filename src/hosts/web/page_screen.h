// What the page draws, from a display's copy of the screen (wire::ScreenMirror):
// the game's own screen on this page and a hosted game's screen on a seat's
// page go the same way, so the page knows no attribute bits, cell layout or
// code page, only what to draw where.
//
// Rules:
// - show() hands the page what changed since the last call: each cell of the
//   screen resolved (the glyph to draw, its foreground and background as
//   indices into the palette, whether it blinks), the indices of the cells
//   that changed (all of them after a change of width or palette, and the
//   first time), the screen's text when a character of it changed, the
//   border colour and the cursor. Nothing changed: nothing is handed over.
// - The palette goes to the page before the first screen and again whenever
//   the mirror's changes: its name and its 32 colours as CSS colours
//   (foregrounds, then backgrounds and the border).
// - The text is the 25 rows, '\n' between them, each whole (trailing blanks
//   kept), through the code page; marks never replace a character of it.
#pragma once

#include <cstdint>
#include <vector>

#include "wire/screen_mirror.h"
#include "wire/wire.h"

namespace quendarilo::web {

// As the address, the start panel and the page name it.
const char* paletteName(machine::Palette palette);

class PageScreen {
 public:
  void show(const wire::ScreenMirror& mirror);
  // How many times the page was handed something to draw.
  std::uint64_t shown() const { return shown_; }

 private:
  bool shownAny_ = false;
  std::uint8_t width_ = 0;
  std::uint8_t border_ = 0;
  std::uint8_t cursorRow_ = 0;
  std::uint8_t cursorColumn_ = 0;
  wire::ScreenPalette palette_;
  std::vector<wire::Cell> cells_;
  // Per cell, what the page draws; and the cells that changed.
  std::vector<std::uint8_t> glyphs_;
  std::vector<std::uint8_t> foregrounds_;
  std::vector<std::uint8_t> backgrounds_;
  std::vector<std::uint8_t> blinks_;
  std::vector<std::uint16_t> changed_;
  std::uint64_t shown_ = 0;
};

}  // namespace quendarilo::web

// What the terminal host's frame tests share: a glyph table that draws every
// glyph, and a stretch of a frame row read back as UTF-8.
#pragma once

#include <string>

#include "hosts/terminal/frame.h"
#include "hosts/terminal/glyphs.h"
#include "machine/cp437.h"

namespace quendarilo::terminal::testing {

inline const GlyphTable& unicodeGlyphs() {
  static const GlyphTable table = makeGlyphTable(true, [](char32_t) { return true; });
  return table;
}

// The glyphs of a stretch of one frame row, as UTF-8.
inline std::string text(const Frame& frame, int row, int column, int length) {
  std::string out;
  for (int i = 0; i < length; ++i) out += machine::utf8(frame.at(row, column + i).glyph);
  return out;
}

}  // namespace quendarilo::terminal::testing

// The browser page's bitmap glyphs: for each of the 256 character codes the
// glyph of its code point (through the machine's code-page table), 8 pixels
// wide and 16 rows high, one byte a row with the most significant bit the
// leftmost pixel. They are taken from a font in the .hex format (one glyph a
// line: the code point in hex, a colon, then 32 hex digits for an 8x16 glyph
// or 64 for a 16x16 one), whose line and block glyphs run to the cell's edges
// so that neighbouring cells join.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <stdexcept>

namespace quendarilo::glyphs {

inline constexpr int kCodes = 256;
inline constexpr int kGlyphRows = 16;
using GlyphSet = std::array<std::uint8_t, static_cast<std::size_t>(kCodes * kGlyphRows)>;

struct FontError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Throws FontError naming the first code whose code point the font lacks or
// has only as a wide glyph, or the first line it cannot read.
GlyphSet buildGlyphSet(std::istream& hexFont);

// The row of a code's glyph, 0 to 15 from the top.
inline std::uint8_t glyphRow(const GlyphSet& set, int code, int row) {
  return set[static_cast<std::size_t>(code * kGlyphRows + row)];
}

}  // namespace quendarilo::glyphs

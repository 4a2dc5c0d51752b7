// How character codes look on a terminal: their glyphs in one terminal
// column, or in two when a 40-column cell is shown double width.
//
// Rules:
// - In double width, glyphs that connect to the right (horizontal lines, left
//   corners, left tees, crosses and tees open on both sides) repeat their
//   horizontal stroke in the second column; shades and full, upper and lower
//   blocks are doubled; the left and right half blocks fill the matching
//   column; everything else has a blank second half.
// - Without a Unicode terminal every code has a plain ASCII stand-in.
// - No code ever maps to a control character.
// - Marble marks: the seat colours (1 blue, 2 green, 4 red, 5 magenta) each
//   have a mark of their own, a card suit (diamond, club, heart, spade), or
//   the colour's initial (B, G, R, M) without Unicode. Other colours have none.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace quendarilo::terminal {

// A printable ASCII character that looks most like the code's glyph.
char asciiStandIn(std::uint8_t code);

// The two terminal columns of a double-width cell, as code page 437 codes
// (the right column is a code too, so it can go through the same table).
struct WideCell {
  std::uint8_t left;
  std::uint8_t right;
};
WideCell wideCell(std::uint8_t code);

struct GlyphTable {
  std::array<char32_t, 256> single{};
  std::array<char32_t, 256> wideLeft{};
  std::array<char32_t, 256> wideRight{};
  // The mark of a marble by its colour 0..15; 0 where the colour has none.
  std::array<char32_t, 16> marks{};
};

// Unicode glyphs when `unicode`, else ASCII stand-ins. A glyph the terminal
// cannot draw in one column (`drawable` says no) falls back to its stand-in.
GlyphTable makeGlyphTable(bool unicode, const std::function<bool(char32_t)>& drawable);

}  // namespace quendarilo::terminal

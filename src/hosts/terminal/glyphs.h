// How character codes look on a terminal: their glyphs in one terminal
// column, or in two when a 40-column cell is shown double width.
//
// Rules:
// - In double width a box's vertical strokes sit next to what the box
//   encloses, so its left and right sides look alike: left corners and left
//   tees go in the second column (their horizontal stroke runs on from there),
//   right corners and right tees in the first. A plain vertical line goes in
//   the second column when it is a box's left side (composeFrame decides from
//   its column), else in the first.
// - Other glyphs that connect to the right (horizontal lines, crosses and tees
//   open on both sides) repeat their horizontal stroke in the second column;
//   shades and full, upper and lower blocks are doubled; the left and right
//   half blocks fill the matching column; everything else has a blank second
//   half.
// - Without a Unicode terminal every code has a plain ASCII stand-in.
// - No code ever maps to a control character, and no mark to anything but
//   its shape or its stand-in.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "machine/marks.h"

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

// Which side of a box a line glyph with a vertical stroke can only be.
enum class BoxSide { kNone, kLeft, kRight };
BoxSide boxSide(std::uint8_t code);
// The plain vertical lines, whose side depends on where they stand.
bool isPlainVertical(std::uint8_t code);
// A line whose vertical stroke runs on through the cell (plain verticals,
// tees and crosses), so the side of a plain vertical can be looked for beyond it.
bool continuesVertically(std::uint8_t code);

struct GlyphTable {
  std::array<char32_t, 256> single{};
  std::array<char32_t, 256> wideLeft{};
  std::array<char32_t, 256> wideRight{};
};

// Unicode glyphs when `unicode`, else ASCII stand-ins. A glyph the terminal
// cannot draw in one column (`drawable` says no) falls back to its stand-in.
GlyphTable makeGlyphTable(bool unicode, const std::function<bool(char32_t)>& drawable);

// The rules with each mark's shape as the terminal draws it: the shape when
// `unicode` and `drawable` says yes, else its stand-in (or '?' for a stand-in
// that is no printable ASCII character).
machine::MarkRules drawableMarks(machine::MarkRules rules, bool unicode, const std::function<bool(char32_t)>& drawable);

}  // namespace quendarilo::terminal

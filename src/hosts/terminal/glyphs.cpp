#include "hosts/terminal/glyphs.h"

#include <algorithm>
#include <string_view>

#include "machine/cp437.h"

namespace quendarilo::terminal {

namespace {

// Stand-ins for codes 0..31 and 127..255; 32..126 are themselves.
constexpr std::string_view kLowStandIns = " oo****.#o#*****><|!PS=|^v><L-^v";
constexpr std::string_view kHighStandIns =
    "^"                                 // 127
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"  // 128..159
    "aiounNao?--%%!<>"                  // 160..175
    ".:%|++++++|+++++"                  // 176..191
    "++++-++++++++=++"                  // 192..207
    "+++++++++++#####"                  // 208..223
    "aBGpSsutFTOd8fen"                  // 224..239
    "=+><()/~o..vn2o ";                 // 240..255
static_assert(kLowStandIns.size() == 32);
static_assert(kHighStandIns.size() == 129);

// Line glyphs whose stroke leaves the cell on the right, by the kind of that
// stroke, left corners and tees aside.
constexpr std::array<std::uint8_t, 7> kSingleToTheRight = {
    193, 194, 196, 197, 208, 210, 215,  // ┴ ┬ ─ ┼ ╨ ╥ ╫
};
constexpr std::array<std::uint8_t, 7> kDoubleToTheRight = {
    202, 203, 205, 206, 207, 209, 216,  // ╩ ╦ ═ ╬ ╧ ╤ ╪
};
// Corners and tees of a box's left side, and of its right side.
constexpr std::array<std::uint8_t, 12> kLeftSide = {
    218, 192, 195, 214, 211, 199, 201, 200, 204, 213, 212, 198,  // ┌ └ ├ ╓ ╙ ╟ ╔ ╚ ╠ ╒ ╘ ╞
};
constexpr std::array<std::uint8_t, 12> kRightSide = {
    191, 217, 180, 183, 189, 182, 187, 188, 185, 184, 190, 181,  // ┐ ┘ ┤ ╖ ╜ ╢ ╗ ╝ ╣ ╕ ╛ ╡
};
constexpr std::array<std::uint8_t, 2> kPlainVertical = {179, 186};  // │ ║
// Crosses: the vertical stroke runs through, open to both sides.
constexpr std::array<std::uint8_t, 4> kCrosses = {197, 206, 215, 216};  // ┼ ╬ ╫ ╪
// Shades and the full, lower and upper blocks.
constexpr std::array<std::uint8_t, 6> kDoubled = {176, 177, 178, 219, 220, 223};

template <std::size_t N>
bool isOneOf(const std::array<std::uint8_t, N>& codes, std::uint8_t code) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

using machine::kDoubleHorizontal;
using machine::kFullBlock;
using machine::kLeftHalfBlock;
using machine::kLineHorizontal;
using machine::kRightHalfBlock;

}  // namespace

char asciiStandIn(std::uint8_t code) {
  if (code < 32) return kLowStandIns[code];
  if (code < 127) return static_cast<char>(code);
  return kHighStandIns[static_cast<std::size_t>(code - 127)];
}

BoxSide boxSide(std::uint8_t code) {
  if (isOneOf(kLeftSide, code)) return BoxSide::kLeft;
  if (isOneOf(kRightSide, code)) return BoxSide::kRight;
  return BoxSide::kNone;
}

bool isPlainVertical(std::uint8_t code) { return isOneOf(kPlainVertical, code); }

bool continuesVertically(std::uint8_t code) {
  return isPlainVertical(code) || boxSide(code) != BoxSide::kNone || isOneOf(kCrosses, code);
}

WideCell wideCell(std::uint8_t code) {
  // The stroke of a left side goes next to what lies to its right.
  if (isOneOf(kLeftSide, code)) return {' ', code};
  if (isOneOf(kSingleToTheRight, code)) return {code, kLineHorizontal};
  if (isOneOf(kDoubleToTheRight, code)) return {code, kDoubleHorizontal};
  if (isOneOf(kDoubled, code)) return {code, code};
  // A half block at double width is a full block in its own column.
  if (code == kLeftHalfBlock) return {kFullBlock, ' '};
  if (code == kRightHalfBlock) return {' ', kFullBlock};
  return {code, ' '};
}

GlyphTable makeGlyphTable(bool unicode, const std::function<bool(char32_t)>& drawable) {
  std::array<char32_t, 256> glyph{};
  for (int code = 0; code < 256; ++code) {
    const auto c = static_cast<std::uint8_t>(code);
    const char32_t u = machine::cp437ToUnicode(c);
    glyph[c] = unicode && drawable(u) ? u : static_cast<char32_t>(asciiStandIn(c));
  }
  GlyphTable table;
  for (int code = 0; code < 256; ++code) {
    const auto c = static_cast<std::uint8_t>(code);
    const WideCell wide = wideCell(c);
    table.single[c] = glyph[c];
    table.wideLeft[c] = glyph[wide.left];
    table.wideRight[c] = glyph[wide.right];
  }
  return table;
}

machine::MarkRules drawableMarks(machine::MarkRules rules, bool unicode,
                                 const std::function<bool(char32_t)>& drawable) {
  for (machine::MarkRule& rule : rules) {
    machine::Mark& mark = rule.mark;
    // The description comes from elsewhere: nothing in it reaches the terminal raw.
    const bool printable = mark.standIn > ' ' && mark.standIn < '\x7f';
    const bool control = mark.shape < U' ' || (mark.shape >= U'\x7f' && mark.shape < U'\u00a0');
    const bool shapeDrawable = unicode && !control && drawable(mark.shape);
    mark.shape = shapeDrawable ? mark.shape : static_cast<char32_t>(printable ? mark.standIn : '?');
  }
  return rules;
}

}  // namespace quendarilo::terminal

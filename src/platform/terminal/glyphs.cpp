/*
 * Turns character codes into what a terminal draws, in one column or two. wideCell works in codes
 * alone, not glyphs, so makeGlyphTable can choose between Unicode and ASCII once per code and look
 * both halves of a wide cell up in the result. The ASCII strings are indexed by code, so the order
 * of their letters matters.
 */
#include "platform/terminal/glyphs.h"

#include <string_view>

#include "platform/cp437.h"

namespace quendarilo::terminal {

namespace {

// Stand-ins for codes 0..31 and 127..255; 32..126 are themselves.
constexpr std::string_view kLowStandIns = " oo****.#o#*****><|!PS=|^v><L-^v";
constexpr std::string_view kHighStandIns =
    "^"                                  // 127
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"  // 128..159
    "aiounNao?--%%!<>"                  // 160..175
    ".:%|++++++|+++++"                  // 176..191
    "++++-++++++++=++"                  // 192..207
    "+++++++++++#####"                  // 208..223
    "aBGpSsutFTOd8fen"                  // 224..239
    "=+><()/~o..vn2o ";                 // 240..255
// Both strings are indexed without a range check; 129 is the count of codes from 127 to 255.
static_assert(kLowStandIns.size() == 32);
static_assert(kHighStandIns.size() == 129);

bool connectsRightSingle(std::uint8_t code) {
  switch (code) {
    case 192: case 193: case 194: case 195: case 196: case 197: case 199:
    case 208: case 210: case 211: case 214: case 215: case 218:
      return true;
    default:
      return false;
  }
}

bool connectsRightDouble(std::uint8_t code) {
  switch (code) {
    case 198: case 200: case 201: case 202: case 203: case 204: case 205:
    case 206: case 207: case 209: case 212: case 213: case 216:
      return true;
    default:
      return false;
  }
}

constexpr std::uint8_t kSingleHorizontal = 196;
constexpr std::uint8_t kDoubleHorizontal = 205;
constexpr std::uint8_t kFullBlock = 219;
constexpr std::uint8_t kLeftHalfBlock = 221;
constexpr std::uint8_t kRightHalfBlock = 222;

}  // namespace

char asciiStandIn(std::uint8_t code) {
  if (code < 32) return kLowStandIns[code];
  if (code < 127) return static_cast<char>(code);
  return kHighStandIns[static_cast<std::size_t>(code - 127)];
}

// A cross of single lines, 197, becomes 197 and 196, so that its stroke reaches the next cell.
WideCell wideCell(std::uint8_t code) {
  if (connectsRightSingle(code)) return {code, kSingleHorizontal};
  if (connectsRightDouble(code)) return {code, kDoubleHorizontal};
  switch (code) {
    case 176: case 177: case 178: case 219: case 220: case 223:
      return {code, code};
    // A half block at double width is a full block in its own column.
    case kLeftHalfBlock:
      return {kFullBlock, ' '};
    case kRightHalfBlock:
      return {' ', kFullBlock};
    default:
      return {code, ' '};
  }
}

// Two passes, because a wide half may need the glyph of a later code: 192 takes its right half
// from 196, which a single pass would not have filled yet.
GlyphTable makeGlyphTable(bool unicode, const std::function<bool(char32_t)>& drawable) {
  std::array<char32_t, 256> glyph{};
  for (int code = 0; code < 256; ++code) {
    const auto c = static_cast<std::uint8_t>(code);
    const char32_t u = platform::cp437ToUnicode(c);
    // drawable is asked only when unicode is on.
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

}  // namespace quendarilo::terminal

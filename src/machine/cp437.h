// Code page 437: the glyph of every character code as Unicode, and names
// for the line, block and shade codes the screens are drawn with.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quendarilo::machine {

// The Unicode code point drawn for a character code. Control codes have
// glyphs of their own (0 and 255 show as a space), so no code is ever raw.
char32_t cp437ToUnicode(std::uint8_t code);
// The character code whose glyph is this code point, if code page 437 has one
// (used to take typed letters such as é or ñ).
std::optional<std::uint8_t> unicodeToCp437(char32_t codePoint);
// UTF-8 encoding of a code point.
std::string utf8(char32_t codePoint);
// Text of character codes as the screen shows it, in UTF-8.
std::string cp437ToUtf8(std::string_view text);

// Single lines.
inline constexpr int kLineHorizontal = 196;   // ─
inline constexpr int kLineVertical = 179;     // │
inline constexpr int kLineTopLeft = 218;      // ┌
inline constexpr int kLineTopRight = 191;     // ┐
inline constexpr int kLineBottomLeft = 192;   // └
inline constexpr int kLineBottomRight = 217;  // ┘
// Double lines, and the tees of a double box's sides: with a double
// crossbar, and with a single one.
inline constexpr int kDoubleHorizontal = 205;         // ═
inline constexpr int kDoubleVertical = 186;           // ║
inline constexpr int kDoubleTopLeft = 201;            // ╔
inline constexpr int kDoubleTopRight = 187;           // ╗
inline constexpr int kDoubleBottomLeft = 200;         // ╚
inline constexpr int kDoubleBottomRight = 188;        // ╝
inline constexpr int kDoubleLeftTee = 204;            // ╠
inline constexpr int kDoubleRightTee = 185;           // ╣
inline constexpr int kDoubleLeftTeeSingleBar = 199;   // ╟
inline constexpr int kDoubleRightTeeSingleBar = 182;  // ╢
// Corners of a panel: double top and bottom edges, single sides.
inline constexpr int kPanelTopLeft = 213;      // ╒
inline constexpr int kPanelTopRight = 184;     // ╕
inline constexpr int kPanelBottomLeft = 212;   // ╘
inline constexpr int kPanelBottomRight = 190;  // ╛
// Blocks and shades.
inline constexpr int kFullBlock = 219;       // █
inline constexpr int kLowerHalfBlock = 220;  // ▄
inline constexpr int kUpperHalfBlock = 223;  // ▀
inline constexpr int kLeftHalfBlock = 221;   // ▌
inline constexpr int kRightHalfBlock = 222;  // ▐
inline constexpr int kLightShade = 176;      // ░
inline constexpr int kMediumShade = 177;     // ▒
inline constexpr int kDarkShade = 178;       // ▓
inline constexpr int kSmallSquare = 254;     // ■

// The six glyphs of a box's outline, and the three box styles of the screens.
struct BoxGlyphs {
  int topLeft;
  int topRight;
  int horizontal;
  int vertical;
  int bottomLeft;
  int bottomRight;
};
inline constexpr BoxGlyphs kSingleLineBox{kLineTopLeft,  kLineTopRight,   kLineHorizontal,
                                          kLineVertical, kLineBottomLeft, kLineBottomRight};
inline constexpr BoxGlyphs kDoubleLineBox{kDoubleTopLeft,  kDoubleTopRight,   kDoubleHorizontal,
                                          kDoubleVertical, kDoubleBottomLeft, kDoubleBottomRight};
inline constexpr BoxGlyphs kPanelBox{kPanelTopLeft, kPanelTopRight,   kDoubleHorizontal,
                                     kLineVertical, kPanelBottomLeft, kPanelBottomRight};

}  // namespace quendarilo::machine

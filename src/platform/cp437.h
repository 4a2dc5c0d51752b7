// Code page 437: the glyph of every character code as Unicode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quendarilo::platform {

// The Unicode code point drawn for a character code. Control codes have
// glyphs of their own (0 and 255 show as a space), so no code is ever raw.
char32_t cp437ToUnicode(std::uint8_t code);
// The character code whose glyph is this code point, if code page 437 has one
// (used to take typed letters such as é or ñ).
std::optional<std::uint8_t> unicodeToCp437(char32_t codePoint);
// UTF-8 encoding of a code point.
std::string utf8(char32_t codePoint);

}  // namespace quendarilo::platform

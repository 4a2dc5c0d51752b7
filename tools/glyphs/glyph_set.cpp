/*
 * Builds the table of glyph rows from a font's text in two passes. The first reads the font line
 * by line and keeps the bitmap text of the code points that the code page maps to. The second goes
 * through the codes in order, checks each bitmap and turns its hex digits into bytes. Both passes
 * get code points from the same table, so each lookup in the second finds an entry made in the
 * first. Any fault throws FontError, and no partly filled set is returned.
 */
#include "glyph_set.h"

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>

#include "machine/cp437.h"

namespace quendarilo::glyphs {

namespace {

std::string hexCodePoint(char32_t codePoint) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(codePoint));
  return text;
}

// from_chars stops at the first character that is not a hex digit and still reports success, so
// the end is compared too: "4G" is refused, not read as 4.
bool parseHex(std::string_view digits, unsigned& value) {
  if (digits.empty()) return false;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
  return error == std::errc{} && end == digits.data() + digits.size();
}

}  // namespace

GlyphSet buildGlyphSet(std::istream& hexFont) {
  // Only the code points the code page needs are kept; the font has tens of thousands.
  std::unordered_map<char32_t, std::string> wanted;
  // Indexing creates an empty string for the code point, and one still empty after reading means
  // the font lacks it.
  for (int code = 0; code < kCodes; ++code) wanted[machine::cp437ToUnicode(static_cast<std::uint8_t>(code))];

  std::string line;
  // Blank lines are counted as well, so the number in an error matches the font file.
  for (int lineNumber = 1; std::getline(hexFont, line); ++lineNumber) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const std::size_t colon = line.find(':');
    unsigned codePoint = 0;
    if (colon == std::string::npos || !parseHex(std::string_view(line).substr(0, colon), codePoint)) {
      throw FontError("font line " + std::to_string(lineNumber) + " is not 'codepoint:bitmap'");
    }
    // Bitmaps of other code points are passed over unchecked. If a wanted one appears twice, the
    // later line wins.
    const auto found = wanted.find(static_cast<char32_t>(codePoint));
    if (found != wanted.end()) found->second = line.substr(colon + 1);
  }

  GlyphSet set{};
  for (int code = 0; code < kCodes; ++code) {
    const char32_t codePoint = machine::cp437ToUnicode(static_cast<std::uint8_t>(code));
    const std::string& bitmap = wanted[codePoint];
    const std::string what = "code " + std::to_string(code) + " (" + hexCodePoint(codePoint) + ")";
    if (bitmap.empty()) throw FontError("the font has no glyph for " + what);
    // Two digits for each of 16 rows make 32; a 16-pixel glyph has 64.
    if (bitmap.size() != static_cast<std::size_t>(kGlyphRows * 2)) {
      throw FontError("the font's glyph for " + what + " is not 8 pixels wide");
    }
    for (int row = 0; row < kGlyphRows; ++row) {
      unsigned bits = 0;
      // Row 3 is read from characters 6 and 7.
      if (!parseHex(std::string_view(bitmap).substr(static_cast<std::size_t>(row * 2), 2), bits)) {
        throw FontError("the font's glyph for " + what + " has a bad bitmap");
      }
      set[static_cast<std::size_t>(code * kGlyphRows + row)] = static_cast<std::uint8_t>(bits);
    }
  }
  return set;
}

}  // namespace quendarilo::glyphs

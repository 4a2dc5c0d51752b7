// The page's glyph file: the rows it takes from the font for a few codes, the
// line and block glyphs meeting their neighbours at the cell's edges, the
// fonts it refuses, and the file kept in web/ being what the font gives.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "glyph_set.h"
#include "machine/cp437.h"

namespace quendarilo::glyphs {
namespace {

using Rows = std::array<std::uint8_t, kGlyphRows>;

// The font is read and built once, on the first call, and the tests share the one set by
// reference. If reading or building throws, the static stays unset and the next call tries again,
// so each test that needs the font fails by itself.
const GlyphSet& fontGlyphs() {
  static const GlyphSet set = [] {
    std::ifstream font(QUENDARILO_GLYPH_FONT);
    if (!font) throw std::runtime_error("cannot read " QUENDARILO_GLYPH_FONT);
    return buildGlyphSet(font);
  }();
  return set;
}

// Gathers one glyph into an array, so that a whole glyph compares with a single EXPECT_EQ.
Rows rowsOf(const GlyphSet& set, int code) {
  Rows rows{};
  for (int row = 0; row < kGlyphRows; ++row) rows[static_cast<std::size_t>(row)] = glyphRow(set, code, row);
  return rows;
}

TEST(GlyphSet, TakesEachCodesGlyphThroughTheCodePage) {
  struct Case {
    int code;
    Rows rows;
  };
  // One byte per pixel row, top row first, with the high bit as the leftmost pixel: 0x18 in row 4
  // of 'A' lights columns 3 and 4. An empty list leaves the whole array zero, a blank glyph.
  const Case cases[] = {
      {'A', {0x00, 0x00, 0x00, 0x00, 0x18, 0x24, 0x24, 0x42, 0x42, 0x7E, 0x42, 0x42, 0x42, 0x42, 0x00, 0x00}},
      {machine::kLineTopLeft,
       {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0F, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08}},
      {machine::kLineHorizontal,
       {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {machine::kFullBlock,
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {machine::kUpperHalfBlock,
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
      // Codes 0, 32 and 255 all show as a blank.
      {0, {}},
      {' ', {}},
      {255, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(rowsOf(fontGlyphs(), c.code), c.rows) << "code " << c.code;
}

// The rows lit in a glyph's leftmost or rightmost pixel column, and the columns
// lit in its top or bottom row: two neighbours join when what one shows at the
// shared edge is what the other shows there.
std::set<int> rowsLitAtColumn(const GlyphSet& set, int code, int column) {
  std::set<int> lit;
  for (int row = 0; row < kGlyphRows; ++row) {
    // Column 0 tests bit 0x80 and column 7 tests bit 0x01. For kLineTopLeft at column 7, only row
    // 7 (0x0F) has that bit, so the result is {7}.
    if (glyphRow(set, code, row) & (0x80 >> column)) lit.insert(row);
  }
  return lit;
}

std::set<int> columnsLitInRow(const GlyphSet& set, int code, int row) {
  std::set<int> lit;
  for (int column = 0; column < 8; ++column) {
    // The bottom row of kLineTopLeft is 0x08, which is 0x80 >> 4, so the result is {4}.
    if (glyphRow(set, code, row) & (0x80 >> column)) lit.insert(column);
  }
  return lit;
}

// Each pair is compared as sets of lit pixels on the shared edge, so a line that is shifted,
// thicker or broken on one side fails. The order within a pair matters: left before right, top
// before bottom.
TEST(GlyphSet, LinesAndBlocksOfTheScreensJoinTheirNeighbours) {
  using namespace machine;
  // Every side-by-side and one-above-the-other pair the frames and the board use.
  const std::vector<std::pair<int, int>> sideBySide = {
      {kLineTopLeft, kLineHorizontal},         {kLineHorizontal, kLineTopRight},
      {kLineBottomLeft, kLineHorizontal},      {kLineHorizontal, kLineBottomRight},
      {kLineHorizontal, kLineHorizontal},      {kDoubleTopLeft, kDoubleHorizontal},
      {kDoubleHorizontal, kDoubleTopRight},    {kDoubleBottomLeft, kDoubleHorizontal},
      {kDoubleHorizontal, kDoubleBottomRight}, {kDoubleLeftTee, kDoubleHorizontal},
      {kDoubleHorizontal, kDoubleRightTee},    {kDoubleLeftTeeSingleBar, kLineHorizontal},
      {kLineHorizontal, kDoubleRightTeeSingleBar}, {kPanelTopLeft, kDoubleHorizontal},
      {kDoubleHorizontal, kPanelTopRight},     {kPanelBottomLeft, kDoubleHorizontal},
      {kDoubleHorizontal, kPanelBottomRight},  {kFullBlock, kFullBlock},
      {kUpperHalfBlock, kUpperHalfBlock},      {kLowerHalfBlock, kLowerHalfBlock},
  };
  const std::vector<std::pair<int, int>> aboveBelow = {
      {kLineTopLeft, kLineVertical},       {kLineTopRight, kLineVertical},
      {kLineVertical, kLineVertical},      {kLineVertical, kLineBottomLeft},
      {kLineVertical, kLineBottomRight},   {kDoubleTopLeft, kDoubleVertical},
      {kDoubleTopRight, kDoubleVertical},  {kDoubleVertical, kDoubleVertical},
      {kDoubleVertical, kDoubleLeftTee},   {kDoubleLeftTee, kDoubleVertical},
      {kDoubleVertical, kDoubleRightTee},  {kDoubleVertical, kDoubleLeftTeeSingleBar},
      {kDoubleLeftTeeSingleBar, kDoubleVertical}, {kDoubleVertical, kDoubleBottomLeft},
      {kDoubleVertical, kDoubleBottomRight}, {kPanelTopLeft, kLineVertical},
      {kPanelTopRight, kLineVertical},     {kLineVertical, kPanelBottomLeft},
      {kLineVertical, kPanelBottomRight},  {kFullBlock, kFullBlock},
      {kLeftHalfBlock, kLeftHalfBlock},    {kRightHalfBlock, kRightHalfBlock},
  };
  const GlyphSet& set = fontGlyphs();
  for (const auto& [left, right] : sideBySide) {
    const std::set<int> leftEdge = rowsLitAtColumn(set, left, 7);
    // Two blank edges would also compare equal, so the first glyph must light at least one pixel
    // there.
    EXPECT_FALSE(leftEdge.empty()) << left << " reaches its right edge";
    EXPECT_EQ(leftEdge, rowsLitAtColumn(set, right, 0)) << left << " beside " << right;
  }
  for (const auto& [top, bottom] : aboveBelow) {
    // The last row of the upper glyph touches row 0 of the lower one.
    const std::set<int> topEdge = columnsLitInRow(set, top, kGlyphRows - 1);
    EXPECT_FALSE(topEdge.empty()) << top << " reaches its bottom edge";
    EXPECT_EQ(topEdge, columnsLitInRow(set, bottom, 0)) << top << " above " << bottom;
  }
}

// A small font with an 8x16 glyph for every code point the code page needs.
std::string fixtureFont(const std::function<std::string(char32_t)>& bitmapOf) {
  std::set<char32_t> codePoints;
  // The set drops code points that repeat and keeps the font's lines in ascending order.
  for (int code = 0; code < kCodes; ++code) codePoints.insert(machine::cp437ToUnicode(static_cast<std::uint8_t>(code)));
  std::string font;
  for (const char32_t codePoint : codePoints) {
    char prefix[16];
    // Pads to at least four hex digits, so 'A' becomes "0041:".
    std::snprintf(prefix, sizeof prefix, "%04X:", static_cast<unsigned>(codePoint));
    const std::string bitmap = bitmapOf(codePoint);
    // An empty bitmap leaves the line out, which is how a case makes a glyph missing.
    if (!bitmap.empty()) font += prefix + bitmap + "\n";
  }
  return font;
}

// A blank 8x16 glyph: 16 rows of two hex digits each. Twice as many digits make a glyph 16 pixels
// wide.
const std::string kPlain(32, '0');

TEST(GlyphSet, RefusesAFontThatCannotDrawEveryCode) {
  struct Case {
    const char* what;
    std::string font;
    std::string message;
  };
  // The first three fonts spoil one glyph and leave the others plain, so the message must name
  // that glyph. The bad bitmap keeps the proper 32 digits, so only its "zz" is at fault. The last
  // font also lacks most glyphs, yet the malformed line is what must be reported.
  const Case cases[] = {
      {"a missing glyph", fixtureFont([](char32_t cp) { return cp == 0x2554 ? std::string() : kPlain; }),
       "no glyph for code 201 (U+2554)"},
      {"a wide glyph", fixtureFont([](char32_t cp) { return cp == 0x263A ? std::string(64, '0') : kPlain; }),
       "glyph for code 1 (U+263A) is not 8 pixels wide"},
      {"a bitmap that is not hex", fixtureFont([](char32_t cp) { return cp == 'A' ? "0000000018242442427E4242424200zz" : kPlain; }),
       "glyph for code 65 (U+0041) has a bad bitmap"},
      {"a line without a code point", "0041:" + kPlain + "\nnot a glyph\n", "font line 2 is not 'codepoint:bitmap'"},
  };
  for (const Case& c : cases) {
    std::istringstream font(c.font);
    try {
      buildGlyphSet(font);
      // Reached only when the build did not throw. An exception of another type passes the catch
      // below and fails the test as well.
      ADD_FAILURE() << c.what << " was taken";
    } catch (const FontError& error) {
      // Looks for the message as a substring, so the error may carry more text around it.
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.what << ": " << error.what();
    }
  }
}

TEST(GlyphSet, KeptFileIsWhatTheFontGives) {
  // Binary mode keeps glyph bytes that happen to equal line-ending characters unchanged.
  std::ifstream kept(QUENDARILO_KEPT_GLYPHS, std::ios::binary);
  ASSERT_TRUE(kept) << "no " QUENDARILO_KEPT_GLYPHS "; make it with the build target 'glyphs'";
  const std::vector<char> bytes((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
  // Stops here on a wrong length, before the loops index into the bytes.
  ASSERT_EQ(bytes.size(), fontGlyphs().size());
  for (int code = 0; code < kCodes; ++code) {
    for (int row = 0; row < kGlyphRows; ++row) {
      // Glyphs lie one after another in code order: row 9 of 'A' is byte 65 * 16 + 9 = 1049. The
      // cast matters where char is signed, since 0xFF would otherwise read as -1 and not match.
      const auto keptRow = static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(code * kGlyphRows + row)]);
      ASSERT_EQ(keptRow, glyphRow(fontGlyphs(), code, row))
          << "code " << code << " row " << row << "; write the file again with the build target 'glyphs'";
    }
  }
}

}  // namespace
}  // namespace quendarilo::glyphs

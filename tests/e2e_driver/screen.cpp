/*
 * Turns terminal cells and stored text files into screens that can be compared, and screens back
 * into text. Golden files go through readFile() and then parseScreen() or parsePageDump(), which
 * cut them into blocks of 25 rows; the live terminal is read by captureScreen() or through a
 * ConsoleView. Rows are held as one char32_t per column, so an index is a column, while files and
 * messages carry UTF-8. Indexes count from 0 in the terminal and the vectors, but from 1 in
 * ConsoleView and in the messages.
 */
#include "e2e_driver/screen.h"

#include <array>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "machine/cp437.h"

namespace quendarilo::e2e {

namespace {

// The standard 16-colour text palette.
constexpr std::array<std::uint32_t, 16> kTextPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

int channel(std::uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFF); }

// A newline at the end adds no empty last line, while blank lines in between are kept. The line
// counts that the parsers demand rely on both.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

std::vector<int> hexRow(const std::string& line) {
  std::vector<int> values;
  // Two characters make one column: "0f--07" gives 15, -1, 7. A lone character at the end is
  // dropped.
  for (std::size_t at = 0; at + 1 < line.size(); at += 2) {
    const std::string pair = line.substr(at, 2);
    values.push_back(pair == "--" ? -1 : std::stoi(pair, nullptr, 16));
  }
  return values;
}

std::string hexRow(const std::vector<int>& values) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  std::string line;
  for (int value : values) {
    if (value < 0) {
      line += "--";
    } else {
      // Small values get a leading zero too, which keeps column n at character 2n, where the
      // parsing overload looks for it.
      line += kDigits[static_cast<std::size_t>(value >> 4) & 15];
      line += kDigits[static_cast<std::size_t>(value) & 15];
    }
  }
  return line;
}

std::string colourName(int value) { return value < 0 ? "default" : std::to_string(value); }

}  // namespace

int nearestTextColour(std::uint32_t rgb) {
  int best = 0;
  long bestDistance = -1;
  for (int colour = 0; colour < 16; ++colour) {
    long distance = 0;
    for (int shift : {0, 8, 16}) {
      const long d = channel(rgb, shift) - channel(kTextPalette[static_cast<std::size_t>(colour)], shift);
      distance += d * d;
    }
    // The strict comparison keeps the lower colour number on a tie, and the -1 lets colour 0 in as
    // the first candidate.
    if (bestDistance < 0 || distance < bestDistance) {
      best = colour;
      bestDistance = distance;
    }
  }
  return best;
}

std::u32string decodeUtf8(std::string_view text) {
  std::u32string result;
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The mask strips the length bits from the lead byte. For E2 96 A0 the length is 3 and the
    // lead gives 2; adding six bits from each following byte makes 0x96 and then 0x25A0.
    char32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
    // A sequence cut short by the end of the text yields what its bytes gave so far, without
    // reading past the end.
    for (int more = 1; more < length && at + static_cast<std::size_t>(more) < text.size(); ++more) {
      code = (code << 6) | (static_cast<unsigned char>(text[at + static_cast<std::size_t>(more)]) & 0x3F);
    }
    result += code;
    at += static_cast<std::size_t>(length);
  }
  return result;
}

std::string encodeUtf8(std::u32string_view text) {
  std::string result;
  for (char32_t c : text) result += machine::utf8(c);
  return result;
}

std::string ConsoleView::text(int row, int column, int length) const {
  std::u32string glyphs;
  // Stops at the page's edge, so the result can be shorter than asked for. The length counts
  // cells, not bytes.
  for (int at = column; at < column + length && at <= width_; ++at) glyphs += glyph(row, at);
  return encodeUtf8(glyphs);
}

bool ConsoleView::rowHas(int row, std::string_view text) const {
  // The parameter hides the method of the same name, hence this->.
  return this->row(row).find(text) != std::string::npos;
}

TerminalScreen captureScreen(const pty::PtyTerminal& terminal) {
  TerminalScreen screen;
  for (int row = 0; row < terminal.rows(); ++row) {
    std::u32string glyphs;
    std::vector<int> foregrounds;
    std::vector<int> backgrounds;
    for (int column = 0; column < terminal.columns(); ++column) {
      const pty::ScreenCell cell = terminal.cell(row, column);
      glyphs += cell.glyph();
      // Takes the terminal's own colour numbers, not the nearest palette colour as ConsoleView
      // does. A negative number is the default colour and stays distinct from black.
      foregrounds.push_back(cell.foreground);
      backgrounds.push_back(cell.background);
    }
    screen.glyphs.push_back(glyphs);
    screen.foregrounds.push_back(foregrounds);
    screen.backgrounds.push_back(backgrounds);
  }
  return screen;
}

// Writes as many rows as the screen has; parseScreen() takes the result back when that is 25.
std::string formatScreen(const TerminalScreen& screen) {
  std::string text;
  for (const auto& row : screen.glyphs) text += encodeUtf8(row) + "\n";
  text += "\n";
  for (const auto& row : screen.foregrounds) text += hexRow(row) + "\n";
  text += "\n";
  for (const auto& row : screen.backgrounds) text += hexRow(row) + "\n";
  return text;
}

TerminalScreen parseScreen(const std::string& text) {
  const std::vector<std::string> all = lines(text);
  if (all.size() != 3 * kRows + 2 || !all[kRows].empty() || !all[2 * kRows + 1].empty()) {
    throw std::runtime_error("not a terminal screen: expected three blocks of 25 rows");
  }
  TerminalScreen screen;
  for (int row = 0; row < kRows; ++row) {
    screen.glyphs.push_back(decodeUtf8(all[static_cast<std::size_t>(row)]));
    screen.foregrounds.push_back(hexRow(all[static_cast<std::size_t>(kRows + 1 + row)]));
    screen.backgrounds.push_back(hexRow(all[static_cast<std::size_t>(2 * kRows + 2 + row)]));
  }
  return screen;
}

std::string firstDifference(const TerminalScreen& expected, const TerminalScreen& actual) {
  if (expected.glyphs.size() != actual.glyphs.size()) return "the screens have different numbers of rows";
  for (std::size_t row = 0; row < expected.glyphs.size(); ++row) {
    if (expected.glyphs[row].size() != actual.glyphs[row].size()) {
      return "row " + std::to_string(row + 1) + " has a different width";
    }
    // The colour rows are indexed by the glyph row's width, so both screens must hold one colour
    // per glyph, as captureScreen() makes them.
    for (std::size_t column = 0; column < expected.glyphs[row].size(); ++column) {
      const char32_t wantGlyph = expected.glyphs[row][column];
      const char32_t gotGlyph = actual.glyphs[row][column];
      const int wantForeground = expected.foregrounds[row][column];
      const int gotForeground = actual.foregrounds[row][column];
      const int wantBackground = expected.backgrounds[row][column];
      const int gotBackground = actual.backgrounds[row][column];
      if (wantGlyph != gotGlyph || wantForeground != gotForeground || wantBackground != gotBackground) {
        return "terminal row " + std::to_string(row + 1) + ", column " + std::to_string(column + 1) + ": expected '" +
               encodeUtf8(std::u32string(1, wantGlyph)) + "' in " + colourName(wantForeground) + " on " +
               colourName(wantBackground) + ", shows '" + encodeUtf8(std::u32string(1, gotGlyph)) + "' in " +
               colourName(gotForeground) + " on " + colourName(gotBackground);
      }
    }
  }
  return "";
}

PageDump parsePageDump(const std::string& text) {
  const std::vector<std::string> all = lines(text);
  if (all.size() != 2 * kRows + 1 || !all[kRows].empty()) {
    throw std::runtime_error("not a page dump: expected two blocks of 25 rows");
  }
  PageDump page;
  for (int row = 0; row < kRows; ++row) {
    page.glyphs.push_back(decodeUtf8(all[static_cast<std::size_t>(row)]));
    page.attributes.push_back(hexRow(all[static_cast<std::size_t>(kRows + 1 + row)]));
  }
  return page;
}

std::filesystem::path goldenFile(std::string_view name) {
  return std::filesystem::path(QUENDARILO_TEST_DATA) / "golden" / (std::string(name) + ".txt");
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that does not open reads as empty text, which the parsers then reject by its line
  // count.
  if (!in) return "";
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> panelLines(const pty::PtyTerminal& terminal) {
  std::vector<std::string> lines;
  for (int row = 0; row < terminal.rows(); ++row) {
    std::u32string text;
    // Index 81 is the 82nd column: the page fills 0 to 79, and column 80 is left out as well.
    for (int column = 81; column < terminal.columns(); ++column) text += terminal.cell(row, column).glyph();
    std::string shown = encodeUtf8(text);
    // For a blank row the search gives npos, and npos + 1 is 0, so the whole row is erased and
    // then skipped.
    shown.erase(shown.find_last_not_of(' ') + 1);
    if (shown.empty()) continue;
    // The two blanks of a continued row become one: "moves to" followed by "  cell 15" gives
    // "moves to cell 15".
    if (shown.rfind("  ", 0) == 0) {
      if (!lines.empty()) lines.back() += " " + shown.substr(2);
    } else {
      lines.push_back(shown);
    }
  }
  return lines;
}

}  // namespace quendarilo::e2e

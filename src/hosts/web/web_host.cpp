#include "hosts/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "machine/cp437.h"

// The page's side of each call lives in the page's script (web/page.js),
// as Module.page; these are only the crossings.

// clang-format off
EM_JS(void, qd_page_setup, (int terminalPalette, const char32_t* glyphs), {
  Module['page'].setup(terminalPalette !== 0, HEAPU32.slice(glyphs >> 2, (glyphs >> 2) + 256));
});
EM_JS(void, qd_page_present, (const std::uint8_t* cells, int width, int border, int cursorRow, int cursorColumn), {
  Module['page'].present(HEAPU8.slice(cells, cells + 25 * width * 3), width, border, cursorRow, cursorColumn);
});
EM_JS(int, qd_page_next_key, (), {
  return Module['page'].nextKey();
});
EM_ASYNC_JS(void, qd_page_wait, (double milliseconds, int forKey), {
  await Module['page'].wait(milliseconds, forKey !== 0);
});
EM_JS(int, qd_page_seconds_of_day, (), {
  const now = new Date();
  return now.getHours() * 3600 + now.getMinutes() * 60 + now.getSeconds();
});
EM_JS(void, qd_page_tone, (double frequencyHz, double startMs, double durationMs), {
  Module['page'].tone(frequencyHz, startMs, durationMs);
});
EM_JS(void, qd_page_stop_tones, (), {
  Module['page'].stopTones();
});
EM_JS(int, qd_page_address, (char* buffer, int size), {
  const text = Module['page'].address();
  stringToUTF8(text, buffer, size);
  return lengthBytesUTF8(text);
});
EM_JS(void, qd_page_refuse, (const char* line), {
  Module['page'].refuse(UTF8ToString(line));
});
EM_JS(void, qd_page_offer, (int computerPlayers, int easy, int marks, int terminalPalette, int speed), {
  Module['page'].offer(computerPlayers, easy !== 0, marks !== 0, terminalPalette !== 0, speed);
});
EM_ASYNC_JS(int, qd_page_wait_for_play, (char* buffer, int size), {
  const text = await Module['page'].waitForPlay();
  stringToUTF8(text, buffer, size);
  return lengthBytesUTF8(text);
});
EM_JS(void, qd_page_ended, (), {
  Module['page'].ended();
});
EM_JS(void, qd_page_failed, (const char* message), {
  Module['page'].failed(UTF8ToString(message));
});
// clang-format on

namespace quendarilo::web {

namespace {

using machine::Console;

constexpr int kMarbleCode = machine::kSmallSquare;

// The card suits of code page 437, one a seat colour.
std::uint8_t markOf(int colour) {
  switch (colour) {
    case machine::Blue:
      return 4;  // diamond
    case machine::Green:
      return 5;  // club
    case machine::Red:
      return 3;  // heart
    case machine::Magenta:
      return 6;  // spade
    default:
      return 0;
  }
}

double toMilliseconds(Nanos time) { return static_cast<double>(time.count()) / 1e6; }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The page sends each name and value percent-encoded, joined by '=' and '&'.
std::string decoded(std::string_view text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
      plain += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      plain += text[i];
    }
  }
  return plain;
}

std::vector<std::pair<std::string, std::string>> decodedPairs(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> pairs;
  while (!text.empty()) {
    const std::size_t end = text.find('&');
    const std::string_view pair = text.substr(0, end);
    const std::size_t equals = pair.find('=');
    pairs.emplace_back(decoded(pair.substr(0, equals)),
                       equals == std::string_view::npos ? std::string() : decoded(pair.substr(equals + 1)));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return pairs;
}

// A string from the page, through a buffer that grows when it was too small.
template <typename Fetch>
std::string fromPage(Fetch fetch) {
  std::vector<char> buffer(512);
  auto needed = static_cast<std::size_t>(fetch(buffer.data(), static_cast<int>(buffer.size())));
  if (needed + 1 > buffer.size()) {
    buffer.resize(needed + 1);
    needed = static_cast<std::size_t>(fetch(buffer.data(), static_cast<int>(buffer.size())));
  }
  return std::string(buffer.data(), std::min(needed, buffer.size() - 1));
}

}  // namespace

std::uint8_t shownCode(const Console& console, const MarbleMarks& marks, int row, int column) {
  const int page = console.visualPage();
  const machine::Cell& cell = console.cell(page, row, column);
  const bool covered = marks.on && page == marks.page && console.width() == 40 && row >= marks.firstRow &&
                       row <= marks.lastRow && column >= marks.firstColumn && column <= marks.lastColumn;
  if (!covered || cell.code != kMarbleCode) return cell.code;
  const std::uint8_t mark = markOf(machine::attrForeground(cell.attr));
  return mark != 0 ? mark : cell.code;
}

WebHost::WebHost(machine::Palette palette, const MarbleMarks& marks) : marks_(marks) {
  std::array<char32_t, 256> glyphs{};
  for (int code = 0; code < 256; ++code) {
    glyphs[static_cast<std::size_t>(code)] = machine::cp437ToUnicode(static_cast<std::uint8_t>(code));
  }
  qd_page_setup(palette == machine::Palette::kTerminal ? 1 : 0, glyphs.data());
}

void WebHost::present(const Console& console) {
  const bool cursorVisible = console.cursorVisible();
  const bool unchanged = shownAny_ && console.changes() == shownChanges_ && cursorVisible == shownCursorVisible_ &&
                         (!cursorVisible || (console.cursorRow() == shownCursorRow_ &&
                                             console.cursorColumn() == shownCursorColumn_));
  if (unchanged) return;
  const int width = console.width();
  std::size_t at = 0;
  for (int row = 1; row <= machine::kRows; ++row) {
    for (int column = 1; column <= width; ++column) {
      const machine::Cell& cell = console.cell(console.visualPage(), row, column);
      cells_[at++] = cell.code;
      cells_[at++] = cell.attr;
      cells_[at++] = shownCode(console, marks_, row, column);
    }
  }
  qd_page_present(cells_.data(), width, console.border(), cursorVisible ? console.cursorRow() : 0,
                  cursorVisible ? console.cursorColumn() : 0);
  shownAny_ = true;
  shownChanges_ = console.changes();
  shownCursorVisible_ = cursorVisible;
  shownCursorRow_ = console.cursorRow();
  shownCursorColumn_ = console.cursorColumn();
}

std::optional<machine::Key> WebHost::nextKey() {
  const int key = qd_page_next_key();
  if (key < 0) return std::nullopt;
  return machine::Key{static_cast<std::uint8_t>(key & 0xFF), static_cast<std::uint8_t>((key >> 8) & 0xFF)};
}

Nanos WebHost::now() {
  // The page's performance.now(), the clock the page schedules tones and blinks on.
  return Nanos(static_cast<Nanos::rep>(std::llround(emscripten_get_now() * 1e6)));
}

void WebHost::waitUntil(Nanos deadline) {
  const double wait = deadline == Nanos::max() ? std::numeric_limits<double>::infinity()
                                               : toMilliseconds(deadline - now());
  qd_page_wait(wait, 1);
}

void WebHost::holdUntil(Nanos deadline) {
  const Nanos left = deadline - now();
  if (left > Nanos::zero()) qd_page_wait(toMilliseconds(left), 0);
}

int WebHost::secondsOfDay() { return qd_page_seconds_of_day(); }

void WebHost::play(const machine::ToneSegment& segment) {
  // A silence needs no sound of its own: nothing is scheduled in its time.
  if (segment.frequencyHz <= 0) return;
  qd_page_tone(segment.frequencyHz, toMilliseconds(segment.start), toMilliseconds(segment.duration));
}

void WebHost::stop() { qd_page_stop_tones(); }

std::vector<std::pair<std::string, std::string>> addressParameters() {
  return decodedPairs(fromPage([](char* buffer, int size) { return qd_page_address(buffer, size); }));
}

void refuseAddress(const std::string& line) { qd_page_refuse(line.c_str()); }

void offerSettings(int computerPlayers, bool easy, bool marks, machine::Palette palette, int speed) {
  qd_page_offer(computerPlayers, easy ? 1 : 0, marks ? 1 : 0, palette == machine::Palette::kTerminal ? 1 : 0, speed);
}

std::vector<std::pair<std::string, std::string>> waitForPlay() {
  // The answer is short (five settings); a buffer that is too small is not
  // asked again, since asking means waiting for another press.
  std::array<char, 1024> buffer{};
  const int needed = qd_page_wait_for_play(buffer.data(), static_cast<int>(buffer.size()));
  const auto length = std::min(static_cast<std::size_t>(needed), buffer.size() - 1);
  return decodedPairs(std::string_view(buffer.data(), length));
}

void gameEnded() { qd_page_ended(); }

void gameFailed(const std::string& message) { qd_page_failed(message.c_str()); }

}  // namespace quendarilo::web

#include "hosts/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "machine/cp437.h"
#include "machine/palette_rgb.h"

// The page's side of each call lives in the page's script (web/page.js),
// as Module.page; these are only the crossings.

// clang-format off
EM_JS(void, qd_page_setup, (const char* palette, const std::uint8_t* colours, const char32_t* glyphs, int showLog), {
  Module['page'].setup(UTF8ToString(palette), HEAPU8.slice(colours, colours + 2 * 16 * 3),
                       HEAPU32.slice(glyphs >> 2, (glyphs >> 2) + 256), showLog !== 0);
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
EM_JS(void, qd_page_offer, (int computerPlayers, int easy, int marks, const char* palette, int speed, int showLog), {
  Module['page'].offer(computerPlayers, easy !== 0, marks !== 0, UTF8ToString(palette), speed, showLog !== 0);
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
// The game's log, for the page's log panel.
EM_JS(void, qd_page_log, (const char* line), {
  Module['page'].log(UTF8ToString(line));
});
// clang-format on

namespace quendarilo::web {

namespace {

using machine::Console;

// The code whose glyph the page draws for a mark: the one whose glyph is the
// shape (the suits are among the control codes' glyphs, which the typing
// table leaves out), else its stand-in if that is printable ASCII, else '?':
// the description comes from elsewhere, so nothing in it is taken raw.
std::uint8_t drawnCode(const machine::Mark& mark) {
  // 0 and 255 are drawn blank, as a space.
  for (int code = 1; code < 255; ++code) {
    if (machine::cp437ToUnicode(static_cast<std::uint8_t>(code)) == mark.shape) return static_cast<std::uint8_t>(code);
  }
  const bool printable = mark.standIn > ' ' && mark.standIn < '\x7f';
  return static_cast<std::uint8_t>(printable ? mark.standIn : '?');
}

// As the address and the start panel name it.
const char* paletteName(machine::Palette palette) {
  switch (palette) {
    case machine::Palette::kReadable:
      return "readable";
    case machine::Palette::kTerminal:
      return "terminal";
    case machine::Palette::kExact:
      break;
  }
  return "exact";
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

WebHost::WebHost(const ShowSettings& settings) : marks_(settings.marks), showLog_(settings.showLog) {
  std::array<char32_t, 256> glyphs{};
  for (int code = 0; code < 256; ++code) {
    glyphs[static_cast<std::size_t>(code)] = machine::cp437ToUnicode(static_cast<std::uint8_t>(code));
  }
  // Foregrounds in the palette asked for, then backgrounds (and the border)
  // in the exact one: a readable palette lifts what is drawn, never what it
  // stands on.
  std::array<std::uint8_t, 2 * 16 * 3> colours{};
  std::size_t at = 0;
  for (const machine::Palette palette : {settings.palette, machine::Palette::kExact}) {
    for (int colour = 0; colour < 16; ++colour) {
      const machine::Rgb rgb = machine::paletteRgb(colour, palette);
      colours[at++] = rgb.red;
      colours[at++] = rgb.green;
      colours[at++] = rgb.blue;
    }
  }
  qd_page_setup(paletteName(settings.palette), colours.data(), glyphs.data(), settings.showLog ? 1 : 0);
}

void WebHost::present(const Console& console) {
  const bool cursorVisible = console.cursorVisible();
  const bool unchanged =
      shownAny_ && console.changes() == shownChanges_ && cursorVisible == shownCursorVisible_ &&
      (!cursorVisible || (console.cursorRow() == shownCursorRow_ && console.cursorColumn() == shownCursorColumn_));
  if (unchanged) return;
  const int width = console.width();
  const int page = console.visualPage();
  std::size_t at = 0;
  for (int row = 1; row <= machine::kRows; ++row) {
    for (int column = 1; column <= width; ++column) {
      const machine::Cell& cell = console.cell(page, row, column);
      const auto mark = machine::markAt(marks_, cell, page, width, row, column);
      cells_[at++] = cell.code;
      cells_[at++] = cell.attr;
      cells_[at++] = mark ? drawnCode(*mark) : cell.code;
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
  const double wait =
      deadline == Nanos::max() ? std::numeric_limits<double>::infinity() : toMilliseconds(deadline - now());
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

void WebHost::line(std::string_view text) {
  if (!showLog_) return;
  // Through the code page, as the screen's text: a name's letters show as typed.
  qd_page_log(machine::cp437ToUtf8(text).c_str());
}

std::vector<std::pair<std::string, std::string>> addressParameters() {
  return decodedPairs(fromPage([](char* buffer, int size) { return qd_page_address(buffer, size); }));
}

void refuseAddress(const std::string& line) { qd_page_refuse(line.c_str()); }

void offerSettings(int computerPlayers, bool easy, bool marks, machine::Palette palette, int speed, bool showLog) {
  qd_page_offer(computerPlayers, easy ? 1 : 0, marks ? 1 : 0, paletteName(palette), speed, showLog ? 1 : 0);
}

std::vector<std::pair<std::string, std::string>> waitForPlay() {
  // The answer is short (six settings); a buffer that is too small is not
  // asked again, since asking means waiting for another press.
  std::array<char, 1024> buffer{};
  const int needed = qd_page_wait_for_play(buffer.data(), static_cast<int>(buffer.size()));
  const auto length = std::min(static_cast<std::size_t>(needed), buffer.size() - 1);
  return decodedPairs(std::string_view(buffer.data(), length));
}

void gameEnded() { qd_page_ended(); }

void gameFailed(const std::string& message) { qd_page_failed(message.c_str()); }

}  // namespace quendarilo::web

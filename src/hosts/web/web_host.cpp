#include "hosts/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "machine/cp437.h"
#include "machine/key_names.h"

// The page's side of each call lives in the page's script (web/page.js),
// as Module.page; these are only the crossings.

// clang-format off
EM_JS(void, qd_page_introduce, (double blinkHalfPeriodMs, const char32_t* glyphs, const char* keyNames), {
  Module['page'].introduce({
    blinkHalfPeriodMs,
    glyphs: HEAPU32.slice(glyphs >> 2, (glyphs >> 2) + 256),
    keyNames: UTF8ToString(keyNames).split('\n'),
  });
});
EM_JS(void, qd_page_setup, (int showLog), {
  Module['page'].setup(showLog !== 0);
});
EM_JS(int, qd_page_next_key, (char* buffer, int size), {
  const name = Module['page'].nextKey();
  if (name === null) return -1;
  stringToUTF8(name, buffer, size);
  return lengthBytesUTF8(name);
});
EM_ASYNC_JS(void, qd_page_wait, (double milliseconds, int forInput), {
  await Module['page'].wait(milliseconds, forInput !== 0);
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
EM_JS(void, qd_page_offer, (const char* parameters), {
  Module['page'].offer(UTF8ToString(parameters));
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

WebHost::WebHost(const ShowSettings& settings)
    : marks_(settings.marks), palette_(wire::screenPalette(settings.palette)), showLog_(settings.showLog) {
  qd_page_setup(settings.showLog ? 1 : 0);
}

void WebHost::present(const Console& console) {
  const std::optional<wire::Bytes> message = encoder_.next(console, marks_, palette_);
  if (!message) return;
  // The same decoding as a seat's page: what the page draws is what a
  // display elsewhere would.
  if (!receiver_.receive(*message)) {
    encoder_.wholeScreen();
    return;
  }
  screen_.show(receiver_.mirror());
}

std::optional<machine::Key> WebHost::nextKey() { return nextPageKey(); }

Nanos WebHost::now() {
  // The page's performance.now(), the clock the page schedules tones and blinks on.
  return Nanos(static_cast<Nanos::rep>(std::llround(emscripten_get_now() * 1e6)));
}

void WebHost::waitUntil(Nanos deadline) { waitForPage(deadline, true); }

void WebHost::holdUntil(Nanos deadline) {
  if (deadline > now()) waitForPage(deadline, false);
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

void introducePage() {
  std::array<char32_t, 256> glyphs{};
  for (int code = 0; code < 256; ++code) {
    glyphs[static_cast<std::size_t>(code)] = machine::cp437ToUnicode(static_cast<std::uint8_t>(code));
  }
  std::string names;
  for (const std::string& name : machine::keyNames()) names += (names.empty() ? "" : "\n") + name;
  qd_page_introduce(static_cast<double>(machine::kBlinkHalfPeriod.count()), glyphs.data(), names.c_str());
}

std::optional<machine::Key> nextPageKey() {
  // The page queues only the names it was given; anything else is dropped.
  for (;;) {
    std::array<char, machine::kMaxKeyNameBytes + 1> buffer{};
    const int length = qd_page_next_key(buffer.data(), static_cast<int>(buffer.size()));
    if (length < 0) return std::nullopt;
    if (static_cast<std::size_t>(length) >= buffer.size()) continue;
    if (const auto key = machine::keyFromName(std::string_view(buffer.data(), static_cast<std::size_t>(length)))) {
      return key;
    }
  }
}

void waitForPage(Nanos deadline, bool forInput) {
  const Nanos now(static_cast<Nanos::rep>(std::llround(emscripten_get_now() * 1e6)));
  const double wait =
      deadline == Nanos::max() ? std::numeric_limits<double>::infinity() : toMilliseconds(deadline - now);
  qd_page_wait(wait, forInput ? 1 : 0);
}

std::vector<std::pair<std::string, std::string>> addressParameters() {
  return decodedPairs(fromPage([](char* buffer, int size) { return qd_page_address(buffer, size); }));
}

void refuseAddress(const std::string& line) { qd_page_refuse(line.c_str()); }

void offerSettings(int computerPlayers, bool easy, bool marks, machine::Palette palette, int speed, bool showLog) {
  // As the address and waitForPlay's answer write them.
  const std::string parameters = "computer=" + std::to_string(computerPlayers) + "&level=" + (easy ? "easy" : "hard") +
                                 "&log=" + (showLog ? "1" : "0") + "&marks=" + (marks ? "1" : "0") +
                                 "&palette=" + paletteName(palette) + "&speed=" + std::to_string(speed);
  qd_page_offer(parameters.c_str());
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

/*
 * Decodes a terminal's byte stream into keys by holding undecided bytes until they form a whole
 * key or time out. feed appends bytes with their arrival times, decode repeatedly asks parse for
 * one step and removes what it consumed, and finished keys queue up for next. The parse functions
 * change nothing; they return a byte count, where 0 means wait, and perhaps a key. pending_ and
 * arrivals_ must stay the same length, since the age of the oldest byte decides when waiting ends.
 */
#include "hosts/terminal/key_decoder.h"

#include "machine/cp437.h"

namespace quendarilo::terminal {

namespace {

using machine::functionKey;
namespace scan = machine::scan;
namespace code = machine::code;

constexpr char kEsc = '\x1b';

// The three byte ranges do not overlap; parseEscape uses them in this order to find where a CSI or
// SS3 sequence ends.
bool isParameterByte(unsigned char c) { return c >= 0x30 && c <= 0x3F; }
bool isIntermediateByte(unsigned char c) { return c >= 0x20 && c <= 0x2F; }
bool isFinalByte(unsigned char c) { return c >= 0x40 && c <= 0x7E; }

// Keys named by the final byte alone, in CSI and SS3 sequences alike.
std::optional<Key> letterKey(char final) {
  switch (final) {
    case 'A':
      return Key::extended(scan::kUp);
    case 'B':
      return Key::extended(scan::kDown);
    case 'C':
      return Key::extended(scan::kRight);
    case 'D':
      return Key::extended(scan::kLeft);
    case 'H':
      return Key::extended(scan::kHome);
    case 'F':
      return Key::extended(scan::kEnd);
    case 'P':
      return functionKey(1);
    case 'Q':
      return functionKey(2);
    case 'R':
      return functionKey(3);
    case 'S':
      return functionKey(4);
    default:
      return std::nullopt;
  }
}

// CSI n ~ keys, as xterm, VTE, tmux, rxvt and the Linux console number them.
std::optional<Key> tildeKey(int number) {
  switch (number) {
    case 1:
    case 7:
      return Key::extended(scan::kHome);
    case 2:
      return Key::extended(scan::kInsert);
    case 3:
      return Key::extended(scan::kDelete);
    case 4:
    case 8:
      return Key::extended(scan::kEnd);
    case 5:
      return Key::extended(scan::kPageUp);
    case 6:
      return Key::extended(scan::kPageDown);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      // The numbering skips 16, hence two offsets: 15 gives F5 here, and 17 gives F6 below.
      return functionKey(number - 10);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return functionKey(number - 11);
    default:
      return std::nullopt;
  }
}

// Only the first number counts, which is how modifiers get ignored: "1;5" with final C stops at
// the semicolon and gives Right, and "3;2" with a tilde gives Delete.
std::optional<Key> csiKey(std::string_view parameters, char final) {
  // Private parameters (mouse reports, answers to queries) are never keys.
  if (!parameters.empty() && parameters.front() >= '<') return std::nullopt;
  int first = 0;
  for (char c : parameters) {
    if (c < '0' || c > '9') break;
    first = first * 10 + (c - '0');
    // Stops a long run of digits from overflowing the int; the whole sequence then yields no key.
    if (first > 1000) return std::nullopt;
  }
  if (final == '~') return tildeKey(first);
  return letterKey(final);
}

// SS3 sequences: cursor keys and F1..F4, and the keypad in application mode.
std::optional<Key> ss3Key(char final) {
  // Keypad digits lie in order from p to y, so s gives '3'.
  if (final >= 'p' && final <= 'y') return Key::ordinary(static_cast<std::uint8_t>('0' + (final - 'p')));
  switch (final) {
    case 'M':
      return Key::ordinary(code::kEnter);
    case 'j':
      return Key::ordinary('*');
    case 'k':
      return Key::ordinary('+');
    case 'l':
      return Key::ordinary(',');
    case 'm':
      return Key::ordinary('-');
    case 'n':
      return Key::ordinary('.');
    case 'o':
      return Key::ordinary('/');
    case 'X':
      return Key::ordinary('=');
    default:
      return letterKey(final);
  }
}

}  // namespace

KeyDecoder::KeyDecoder(Options options) : options_(std::move(options)) {}

// With a 25 ms delay, an Escape at 0 ms and a '1' at 30 ms must give Escape and then 1. Without
// the first decode the two would be joined as F1.
void KeyDecoder::feed(std::string_view bytes, Nanos at) {
  // What timed out before these bytes came is decided without them.
  decode(at);
  pending_.append(bytes);
  arrivals_.insert(arrivals_.end(), bytes.size(), at);
  decode(at);
}

// Decodes again even without new bytes, since the passing of time alone can settle a held Escape.
std::optional<Key> KeyDecoder::next(Nanos now) {
  decode(now);
  if (keys_.empty()) return std::nullopt;
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

std::optional<Nanos> KeyDecoder::decisionTime() const {
  if (pending_.empty()) return std::nullopt;
  // Matches the test in decode, which forces a decision from exactly this moment on.
  return arrivals_.front() + options_.escapeDelay;
}

void KeyDecoder::decode(Nanos now) {
  while (!pending_.empty()) {
    // Worked out anew on each turn, because after a removal the front byte may be a younger one
    // that still has time to wait.
    const bool force = now - arrivals_.front() >= options_.escapeDelay;
    const Step step = parse(force);
    if (step.consumed == 0) return;
    if (step.key) keys_.push_back(*step.key);
    pending_.erase(0, step.consumed);
    arrivals_.erase(arrivals_.begin(), arrivals_.begin() + static_cast<std::ptrdiff_t>(step.consumed));
  }
}

KeyDecoder::Step KeyDecoder::parse(bool force) const {
  const auto first = static_cast<unsigned char>(pending_[0]);
  // Escape has to be picked out before the control bytes below are dropped.
  if (first == static_cast<unsigned char>(kEsc)) return parseEscape(force);
  if (first == '\r' || first == '\n') return {1, Key::ordinary(code::kEnter)};
  if (first == 0x08 || first == 0x7F) return {1, Key::ordinary(code::kBackspace)};
  if (first == '\t') return {1, Key::ordinary(code::kTab)};
  if (first >= 0x20 && first < 0x7F) return {1, Key::ordinary(first)};
  if (first < 0x80) return {1, std::nullopt};
  if (!options_.utf8) {
    if (first < 0xA0) return {1, std::nullopt};
    // Latin-1 byte values equal their Unicode code points, so the byte can be looked up directly.
    const auto cp437 = machine::unicodeToCp437(first);
    return {1, cp437 ? std::optional<Key>(Key::ordinary(*cp437)) : std::nullopt};
  }
  const Step step = parseUtf8();
  // A character cut short loses only its lead byte; the continuation bytes left behind are then
  // dropped one at a time as strays.
  if (step.consumed == 0 && force) return {1, std::nullopt};
  return step;
}

KeyDecoder::Step KeyDecoder::parseUtf8() const {
  const auto lead = static_cast<unsigned char>(pending_[0]);
  std::size_t length = 0;
  char32_t codePoint = 0;
  // Leads C0 and C1 could only start overlong forms, and those above F4 would pass U+10FFFF. For
  // the bytes C3 A9, the lead leaves 3, and 3 * 64 + 0x29 gives E9, é.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    codePoint = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    codePoint = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    codePoint = lead & 0x07;
  } else {
    return {1, std::nullopt};  // a stray continuation byte or an invalid lead
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= pending_.size()) return {0, std::nullopt};
    const auto next = static_cast<unsigned char>(pending_[i]);
    // Consumes the lead alone, so the byte that broke the character is read on its own: C3
    // followed by 'a' still gives 'a'.
    if ((next & 0xC0) != 0x80) return {1, std::nullopt};
    codePoint = (codePoint << 6) | (next & 0x3F);
  }
  const auto cp437 = machine::unicodeToCp437(codePoint);
  // Codes below 0x80 are refused, as they would pass for ASCII or control keys. The whole
  // character is consumed either way.
  return {length, cp437 && *cp437 >= 0x80 ? std::optional<Key>(Key::ordinary(*cp437)) : std::nullopt};
}

KeyDecoder::Step KeyDecoder::parseEscape(bool force) const {
  const std::string_view bytes = pending_;
  const Step lone{1, Key::ordinary(code::kEscape)};
  const Step waitForMore{0, std::nullopt};

  // The terminal's own sequences first.
  bool longerPossible = false;
  const std::pair<std::string, Key>* match = nullptr;
  for (const auto& entry : options_.sequences) {
    const std::string& sequence = entry.first;
    if (sequence.size() > bytes.size()) {
      if (sequence.compare(0, bytes.size(), bytes) == 0) longerPossible = true;
    } else if (bytes.substr(0, sequence.size()) == sequence && (!match || sequence.size() > match->first.size())) {
      match = &entry;
    }
  }
  // Waits even when a shorter sequence already matches, since the next bytes may complete a longer
  // one. Once forced, the longest match so far is taken.
  if (longerPossible && !force) return waitForMore;
  if (match) return {match->first.size(), match->second};

  if (bytes.size() < 2) return force ? lone : waitForMore;
  const char second = bytes[1];
  if (second == '0') return {2, functionKey(10)};
  if (second >= '1' && second <= '9') return {2, functionKey(second - '0')};
  // The first Escape stands alone at once, and the second stays pending as a possible start of its
  // own sequence.
  if (second == kEsc) return lone;

  if (second == '[' || second == 'O') {
    std::size_t i = 2;
    // The Linux console's F1..F5: ESC [ [ A..E.
    if (second == '[' && bytes.size() > 2 && bytes[2] == '[') {
      // On a timeout only the Escape is consumed, so the brackets after it are read as typed
      // characters.
      if (bytes.size() < 4) return force ? lone : waitForMore;
      const char letter = bytes[3];
      if (letter >= 'A' && letter <= 'E') return {4, functionKey(letter - 'A' + 1)};
      return {4, std::nullopt};
    }
    while (i < bytes.size() && isParameterByte(static_cast<unsigned char>(bytes[i]))) ++i;
    const std::size_t parametersEnd = i;
    while (i < bytes.size() && isIntermediateByte(static_cast<unsigned char>(bytes[i]))) ++i;
    if (i >= bytes.size()) return force ? lone : waitForMore;
    const char final = bytes[i];
    // The offending byte is not consumed: in ESC [ 5 ESC the first three bytes go, and the second
    // Escape can start a new sequence.
    if (!isFinalByte(static_cast<unsigned char>(final))) return {i, std::nullopt};  // broken: drop what came
    if (parametersEnd != i) return {i + 1, std::nullopt};                           // intermediates: no key
    if (second == 'O') return {i + 1, ss3Key(final)};
    // For ESC [ 1 ; 5 C, parametersEnd is 5, so csiKey gets the three characters "1;5" and six
    // bytes are consumed.
    return {i + 1, csiKey(bytes.substr(2, parametersEnd - 2), final)};
  }
  // Alt with any other key means nothing here.
  return {2, std::nullopt};
}

}  // namespace quendarilo::terminal

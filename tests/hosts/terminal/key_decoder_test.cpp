/*
 * Checks how raw terminal input turns into keys, with time passed in as plain numbers so that no
 * test has to wait. Bytes go in through feed with their arrival time, and next is asked at a given
 * time until it has no key to give. The hard part is the Escape byte, which may be a key of its
 * own or the start of a sequence or an Alt combination; the decoder holds it until more bytes or
 * the escape delay settle the matter. One table covers the sequences, and a separate test follows
 * the decision time.
 */
#include "hosts/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quendarilo::terminal {
namespace {

using machine::functionKey;
using std::chrono::milliseconds;
namespace scan = machine::scan;

// Takes an int so that the table can give characters and code page numbers alike: 'a' or 130.
Key ordinary(int code) { return Key::ordinary(static_cast<std::uint8_t>(code)); }
Key extended(std::uint8_t scanCode) { return Key::extended(scanCode); }

// The bytes of one read and the time they arrive. Splitting a sequence over two chunks tests what
// the decoder keeps between reads.
struct Chunk {
  std::string bytes;
  int atMs = 0;
};

// The table fills these fields by position, so their order matters; the last two have defaults and
// are left out of the ordinary cases.
struct DecodeCase {
  const char* name;
  std::vector<Chunk> chunks;
  int askAtMs;  // when the keys are asked for
  std::vector<Key> expected;
  // When false, each byte is taken as one Latin-1 character: \xe9 gives code 130, and \x85 gives
  // nothing.
  bool utf8 = true;
  // Extra sequences that win over the built-in ones. \x1b[25~ gives F10 once it is listed here,
  // and an input that is only the beginning of a listed sequence is held for the rest.
  std::vector<std::pair<std::string, Key>> terminfo = {};
};

// Writes each key as its code and scan code, so equal strings mean the same keys in the same
// order, and a failure prints both lists readably. No keys give an empty string.
std::string describe(const std::vector<Key>& keys) {
  std::string text;
  for (const Key& key : keys) text += "(" + std::to_string(key.code) + "," + std::to_string(key.scan) + ")";
  return text;
}

// The escape delay is 25 ms in every case.
const std::vector<DecodeCase> kCases = {
    {"printable ASCII", {{"a Z~", 0}}, 0, {ordinary('a'), ordinary(' '), ordinary('Z'), ordinary('~')}},
    {"CR and LF are Enter", {{"\r\n", 0}}, 0, {ordinary(13), ordinary(13)}},
    {"BS and DEL are Backspace", {{"\x08\x7f", 0}}, 0, {ordinary(8), ordinary(8)}},
    {"tab", {{"\t", 0}}, 0, {ordinary(9)}},
    {"other control bytes are dropped", {{"\x01\x02x\x1f", 0}}, 0, {ordinary('x')}},
    {"lone Escape after the delay", {{"\x1b", 0}}, 25, {ordinary(27)}},
    {"lone Escape not yet decided", {{"\x1b", 0}}, 24, {}},
    {"two Escapes", {{"\x1b\x1b", 0}}, 25, {ordinary(27), ordinary(27)}},
    {"F1 SS3", {{"\x1bOP", 0}}, 0, {functionKey(1)}},
    {"F1 rxvt", {{"\x1b[11~", 0}}, 0, {functionKey(1)}},
    {"F1 Linux console", {{"\x1b[[A", 0}}, 0, {functionKey(1)}},
    {"Shift+F1 xterm", {{"\x1b[1;2P", 0}}, 0, {functionKey(1)}},
    {"F2 F3 F4 SS3", {{"\x1bOQ\x1bOR\x1bOS", 0}}, 0, {functionKey(2), functionKey(3), functionKey(4)}},
    {"F2 F3 F4 Linux console", {{"\x1b[[B\x1b[[C\x1b[[D", 0}}, 0, {functionKey(2), functionKey(3), functionKey(4)}},
    {"F5 xterm and Linux console", {{"\x1b[15~\x1b[[E", 0}}, 0, {functionKey(5), functionKey(5)}},
    {"F6 to F10",
     {{"\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", 0}},
     0,
     {functionKey(6), functionKey(7), functionKey(8), functionKey(9), functionKey(10)}},
    {"arrows CSI",
     {{"\x1b[A\x1b[B\x1b[C\x1b[D", 0}},
     0,
     {extended(scan::kUp), extended(scan::kDown), extended(scan::kRight), extended(scan::kLeft)}},
    {"arrows SS3",
     {{"\x1bOA\x1bOB\x1bOC\x1bOD", 0}},
     0,
     {extended(scan::kUp), extended(scan::kDown), extended(scan::kRight), extended(scan::kLeft)}},
    {"Ctrl+Right is Right", {{"\x1b[1;5C", 0}}, 0, {extended(scan::kRight)}},
    {"Home forms",
     {{"\x1b[H\x1bOH\x1b[1~\x1b[7~", 0}},
     0,
     {extended(scan::kHome), extended(scan::kHome), extended(scan::kHome), extended(scan::kHome)}},
    {"End forms",
     {{"\x1b[F\x1bOF\x1b[4~\x1b[8~", 0}},
     0,
     {extended(scan::kEnd), extended(scan::kEnd), extended(scan::kEnd), extended(scan::kEnd)}},
    {"PgUp PgDn Ins Del",
     {{"\x1b[5~\x1b[6~\x1b[2~\x1b[3~", 0}},
     0,
     {extended(scan::kPageUp), extended(scan::kPageDown), extended(scan::kInsert), extended(scan::kDelete)}},
    {"keypad in application mode",
     {{"\x1bOM\x1bOq\x1bOy\x1bOk", 0}},
     0,
     {ordinary(13), ordinary('1'), ordinary('9'), ordinary('+')}},
    {"Alt+1 Alt+9 Alt+0 are F1 F9 F10",
     {{"\x1b"
       "1\x1b"
       "9\x1b"
       "0",
       0}},
     0,
     {functionKey(1), functionKey(9), functionKey(10)}},
    {"Alt+digit in two reads within the delay", {{"\x1b", 0}, {"5", 10}}, 10, {functionKey(5)}},
    {"Escape, then a digit after the delay", {{"\x1b", 0}, {"1", 30}}, 30, {ordinary(27), ordinary('1')}},
    {"sequence split within the delay", {{"\x1b[", 0}, {"15~", 5}}, 5, {functionKey(5)}},
    {"unfinished sequence times out as typed", {{"\x1b[", 0}}, 30, {ordinary(27), ordinary('[')}},
    {"Alt+letter is dropped", {{"\x1bx", 0}}, 0, {}},
    {"unknown sequences are dropped whole",
     {{"\x1b[200~a\x1b[23~\x1b[<0;1;1Mb\x1b[?1;2c", 0}},
     0,
     {ordinary('a'), ordinary('b')}},
    {"UTF-8 letters",
     {{"\xc3\xa9\xc3\xbc\xc3\xb1\xc3\x87", 0}},
     0,
     {ordinary(130), ordinary(129), ordinary(164), ordinary(128)}},
    {"UTF-8 letter in two reads", {{"\xc3", 0}, {"\xa9", 5}}, 5, {ordinary(130)}},
    {"UTF-8 without a code", {{"\xe2\x82\xac", 0}}, 0, {}},
    {"control glyphs are never typed", {{"\xe2\x98\xba", 0}}, 0, {}},
    {"broken UTF-8 is dropped",
     {{"\xff\xa9"
       "a\xc3",
       0},
      {"b", 30}},
     30,
     {ordinary('a'), ordinary('b')}},
    {"Latin-1 without UTF-8", {{"\xe9\x85", 0}}, 0, {ordinary(130)}, false},
    {"terminfo sequences come first", {{"\x1b[25~", 0}}, 0, {functionKey(10)}, true, {{"\x1b[25~", functionKey(10)}}},
    {"terminfo sequence waits for its end", {{"\x1b[M", 0}}, 10, {}, true, {{"\x1b[Mx", functionKey(3)}}},
    // An Escape with another key right behind it (in the same read or the
    // next, within the escape delay) is decided at once, without waiting out
    // the delay, and the key behind it is read whole.
    {"Escape then F1", {{"\x1b\x1bOP", 0}}, 0, {ordinary(27), functionKey(1)}},
    {"Escape then Up", {{"\x1b\x1b[A", 0}}, 0, {ordinary(27), extended(scan::kUp)}},
    {"Escape then F5 in the next read", {{"\x1b", 0}, {"\x1b[15~", 5}}, 5, {ordinary(27), functionKey(5)}},
    {"Escape then Alt+3", {{"\x1b\x1b" "3", 0}}, 0, {ordinary(27), functionKey(3)}},
    {"Escape then a lone Escape", {{"\x1b\x1b", 0}}, 0, {ordinary(27)}},
};

TEST(KeyDecoder, DecodesTheTable) {
  for (const DecodeCase& c : kCases) {
    KeyDecoder decoder({milliseconds(25), c.utf8, c.terminfo});
    // All chunks are fed before the first key is asked for, so the decoder must judge by arrival
    // times as well as by the time of asking. An Escape at 0 ms and a "1" at 30 ms are two keys
    // although both are already waiting; a "5" at 10 ms makes Alt+5, which is F5.
    for (const Chunk& chunk : c.chunks) decoder.feed(chunk.bytes, milliseconds(chunk.atMs));
    // An undecided Escape ends the loop just as empty input does. Two Escapes asked for at 0 ms
    // give one key, since the second settles the first but is itself still held; at 25 ms both
    // come out.
    std::vector<Key> keys;
    while (auto key = decoder.next(milliseconds(c.askAtMs))) keys.push_back(*key);
    EXPECT_EQ(describe(keys), describe(c.expected)) << c.name;
  }
}

TEST(KeyDecoder, SaysWhenAHeldEscapeMustBeDecided) {
  KeyDecoder decoder({milliseconds(25), true, {}});
  EXPECT_EQ(decoder.decisionTime(), std::nullopt);
  // Times are points on the caller's clock, not waits: an Escape arriving at 100 must be decided
  // at 100 + 25 = 125. The limit is inclusive, so 124 gives nothing and 125 gives the key. Once
  // the key is handed out nothing is pending, and the decision time is empty again.
  decoder.feed("\x1b", milliseconds(100));
  EXPECT_EQ(decoder.decisionTime(), milliseconds(125));
  EXPECT_EQ(decoder.next(milliseconds(124)), std::nullopt);
  EXPECT_EQ(decoder.next(milliseconds(125)), ordinary(27));
  EXPECT_EQ(decoder.decisionTime(), std::nullopt);
}

}  // namespace
}  // namespace quendarilo::terminal

// The message format: every kind there and back, the layout byte for byte
// where a slip would go unseen by a round trip, and hostile bytes refused
// whole, counted, and leaving a display's screen as it was.
#include "wire/wire.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "wire/screen_mirror.h"

namespace quendarilo::wire {
namespace {

using machine::Key;

// Bytes of a message as the layout has them, for messages the encoder would
// never make.
struct Raw {
  Bytes bytes;
  // Keeps the low eight bits of the value and checks no range, so a width of 0 or a seat of 100
  // goes in as asked. Each appender returns the object itself, which lets a message be written as
  // one chain in wire order.
  Raw& u8(int value) {
    bytes.push_back(static_cast<std::uint8_t>(value));
    return *this;
  }
  // Least significant byte first, as in u32: 0x0203 goes in as 03 02.
  Raw& u16(int value) { return u8(value & 0xFF).u8((value >> 8) & 0xFF); }
  Raw& u32(std::uint32_t value) {
    for (int i = 0; i < 4; ++i) u8(static_cast<int>((value >> (8 * i)) & 0xFF));
    return *this;
  }
  Raw& text(std::string_view text) {
    for (const char c : text) u8(static_cast<unsigned char>(c));
    return *this;
  }
  // The count is of cells, not bytes: each cell takes three, the code twice and then 0x1E. Screens
  // are filled with 'x' and runs of changes with 'c', so a test can tell from a cell's text which
  // message wrote it last.
  Raw& cells(int count, int code = 'x') {
    for (int i = 0; i < count; ++i) u8(code).u8(code).u8(0x1E);
    return *this;
  }
  Raw& palette() {
    for (std::size_t i = 0; i < kPaletteBytes; ++i) u8(static_cast<int>(i));
    return *this;
  }
};

Raw header(Kind kind) { return Raw{}.u8(kVersion).u8(static_cast<int>(kind)); }

// The defaults make a message that is accepted at 40 or 80 columns, so a case that alters one
// argument is refused for that argument alone. The cells follow the width given, 25 rows of it, so
// even a width of 41 comes with its matching 1025 cells.
Raw screenBytes(std::uint32_t number, int width, int border = 1, int cursorRow = 2, int cursorColumn = 3,
                int palette = 0) {
  return header(Kind::kScreen)
      .u32(number)
      .u8(width)
      .u8(border)
      .u8(cursorRow)
      .u8(cursorColumn)
      .u8(palette)
      .palette()
      .cells(kScreenRows * width);
}

// A Changes with one run per (first, length).
Raw changesBytes(std::uint32_t number, std::vector<std::pair<int, int>> runs, int cursorRow = 0, int cursorColumn = 0) {
  // The border is fixed at 4 while screenBytes defaults to 1, which lets a test see that changes
  // replaced it. The run count is taken from the list, so cases with a false count have to build
  // their bytes by hand.
  Raw raw = header(Kind::kChanges).u32(number).u8(4).u8(cursorRow).u8(cursorColumn).u16(static_cast<int>(runs.size()));
  // Runs go out in the order given, neither sorted nor checked, so overlapping, descending and
  // empty ones can be made. The first number is a cell index from 0 along the rows: in 40 columns,
  // 999 is row 25, column 40.
  for (const auto& [first, length] : runs) raw.u16(first).u16(length).cells(length, 'c');
  return raw;
}

// Number 7, border 9 and the cursor on the last cell. Neighbouring header fields hold different
// values, so two of them swapped would show in the bytes.
Screen sampleScreen(std::uint8_t width) {
  Screen screen{7, width, 9, 25, width, {machine::Palette::kReadable, {}}, {}};
  for (std::size_t i = 0; i < kPaletteColours; ++i) {
    // The channels differ within a colour, so reading them in the wrong order would not compare
    // equal: colour 0 is 0, 255, 128.
    screen.palette.colours[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 128};
  }
  for (int i = 0; i < kScreenRows * width; ++i) {
    const auto code = static_cast<std::uint8_t>(i % 256);
    // Flipping the lowest bit of the code makes the second byte differ from the first in every
    // cell. The third keeps only its low eight bits: cell 40 gives 280, stored as 24.
    screen.cells.push_back(Cell{code, static_cast<std::uint8_t>(code ^ 1), static_cast<std::uint8_t>(i * 7)});
  }
  return screen;
}

// One of every kind, at the edges of their ranges.
std::vector<Message> everyKind() {
  // Added one by one: g++ 12 sees uninitialized bytes in a braced list of variants.
  std::vector<Message> messages;
  messages.emplace_back(sampleScreen(40));
  messages.emplace_back(sampleScreen(80));
  // A message with no runs and the cursor at 0, 0 is legal; it still carries a border.
  messages.emplace_back(Changes{0, 0, 0, 0, {}});
  // The second run starts at cell 1, right where the first ends. Runs may touch; they may not
  // overlap.
  messages.emplace_back(
      Changes{0xFFFFFFFFU, 15, 1, 1, {CellRun{0, {Cell{1, 2, 3}}}, CellRun{1, {Cell{4, 5, 6}, Cell{7, 8, 9}}}}});
  // A single cell at the last index of the widest screen. It has to decode even though the message
  // does not say how wide the display's screen is.
  messages.emplace_back(
      Changes{12, 3, 25, 80, {CellRun{static_cast<std::uint16_t>(kMaxCells - 1), {Cell{255, 0, 0xFF}}}}});
  messages.emplace_back(Tone{0, 0, 0});
  messages.emplace_back(Tone{0xFFFFFFFFU, 0xFFFFFFFFU, kMaxToneDurationUs});
  messages.emplace_back(LogLine{"x"});
  messages.emplace_back(LogLine{std::string(kMaxLogBytes, '\xDB')});
  messages.emplace_back(SyncRequest{kHostSeat});
  messages.emplace_back(SyncRequest{kWatcherSeat});
  messages.emplace_back(Here{3});
  messages.emplace_back(Notice{NoticeCode::kSeatDropped, 0});
  messages.emplace_back(Notice{NoticeCode::kGameOver, kLastPlayerSeat});
  for (const Seat seat : {kHostSeat, kFirstPlayerSeat, kLastPlayerSeat, kWatcherSeat}) {
    messages.push_back(KeyPress{seat, machine::functionKey(10)});
    // This key's name is one character but two UTF-8 bytes, so a length counted in characters
    // would not come back right.
    messages.push_back(KeyPress{seat, Key::ordinary(130)});
  }
  // Starts at 1 because a notice of 0 is refused. A new code is covered here only once
  // kLastNoticeCode takes it in.
  for (std::uint8_t code = 1; code <= kLastNoticeCode; ++code) {
    messages.push_back(Notice{static_cast<NoticeCode>(code), 2});
  }
  return messages;
}

TEST(Wire, EveryKindComesBackAsItWent) {
  for (const Message& message : everyKind()) {
    const Bytes bytes = encode(message);
    EXPECT_LE(bytes.size(), kMaxMessageBytes);
    EXPECT_EQ(bytes[0], kVersion);
    // Ties the kind byte to the alternative's position, counted from 1. An alternative put
    // anywhere but at the end of the variant shifts the ones after it, and this check then fails
    // unless their numbers on the wire move too.
    EXPECT_EQ(bytes[1], message.index() + 1) << "kinds are numbered in the variant's order";
    EXPECT_EQ(decode(bytes), message) << "kind " << int{bytes[1]} << ", " << bytes.size() << " bytes";
  }
  EXPECT_EQ(encode(sampleScreen(40)).size(), kScreenFixedBytes + 1000 * kCellBytes);
  EXPECT_EQ(encode(sampleScreen(80)).size(), kMaxScreenBytes);
}

TEST(Wire, TheLayoutByteForByte) {
  // The bytes within each of the first two numbers all differ, so a wrong byte order shows. 250000
  // is 0x0003D090 and goes out as 90 D0 03 00.
  EXPECT_EQ(encode(Tone{0x01020304, 0x0A0B0C0D, 250000}),
            (Bytes{1, 3, 4, 3, 2, 1, 0x0D, 0x0C, 0x0B, 0x0A, 0x90, 0xD0, 0x03, 0x00}));
  EXPECT_EQ(encode(KeyPress{3, machine::functionKey(1)}), (Bytes{1, 5, 3, 2, 'F', '1'}));
  // The byte before the name is its length in bytes: 2 for the single character C3 A9.
  EXPECT_EQ(encode(KeyPress{255, Key::ordinary(130)}), (Bytes{1, 5, 255, 2, 0xC3, 0xA9}));
  EXPECT_EQ(encode(LogLine{"ab"}), (Bytes{1, 4, 2, 0, 'a', 'b'}));
  EXPECT_EQ(encode(SyncRequest{4}), (Bytes{1, 6, 4}));
  EXPECT_EQ(encodeHere(2), (Bytes{1, 8, 2}));
  EXPECT_EQ(encode(Notice{NoticeCode::kHostLeft, 0}), (Bytes{1, 7, 5, 0}));
  // After version and kind come the number in four bytes, border 2, the cursor's row and column,
  // and the run count in two bytes. Each run is then its first cell, its length and its cells.
  EXPECT_EQ(encode(Changes{0x100, 2, 1, 40, {CellRun{0x0203, {Cell{'a', 'b', 0x1E}}}}}),
            (Bytes{1, 2, 0, 1, 0, 0, 2, 1, 40, 1, 0, 3, 2, 1, 0, 'a', 'b', 0x1E}));
  const Bytes screen = encode(sampleScreen(40));
  // Eleven bytes stand before the colours: version, kind, four of number, width, border, cursor
  // row, cursor column and the palette's kind.
  EXPECT_EQ(Bytes(screen.begin(), screen.begin() + 11), (Bytes{1, 1, 7, 0, 0, 0, 40, 9, 25, 40, 1}));
  EXPECT_EQ(Bytes(screen.begin() + 11, screen.begin() + 14), (Bytes{0, 255, 128})) << "colour 0";
  // The colours take bytes 11 to 106, so the cells start at 107. Cell 1 is 1, then 1 ^ 1 = 0, then
  // 7.
  EXPECT_EQ(Bytes(screen.begin() + 107, screen.begin() + 113), (Bytes{0, 1, 0, 1, 0, 7})) << "cells 0 and 1";
}

TEST(Wire, TheSmallEncodersClampAndGiveNothingForWhatCannotGo) {
  // The pitch travels in thousandths of a hertz and both times in microseconds: 440.0 becomes
  // 440000 and 5 ms becomes 5000.
  EXPECT_EQ(decode(encodeTone(440.0, std::chrono::milliseconds(5), std::chrono::seconds(1))),
            Message(Tone{440000, 5000, 1000000}));
  // Values below zero become 0, and two minutes are cut to the longest duration allowed.
  EXPECT_EQ(decode(encodeTone(-3, std::chrono::microseconds(-1), std::chrono::minutes(2))),
            Message(Tone{0, 0, kMaxToneDurationUs}));
  // Two hours are 7,200,000,000 microseconds, more than 32 bits hold, so the time stops at the
  // largest value instead of wrapping round.
  EXPECT_EQ(decode(encodeTone(1e12, std::chrono::hours(2), std::chrono::microseconds(0))),
            Message(Tone{0xFFFFFFFFU, 0xFFFFFFFFU, 0}));
  // NaN compares false with any bound, so a plain clamp by comparisons could let it through; it
  // has to come out as a zero pitch.
  EXPECT_EQ(decode(encodeTone(std::nan(""), {}, {})), Message(Tone{}));

  // The helper answers an empty line with nothing, while encode given an empty LogLine throws. A
  // line that is too long is cut to the limit, not refused.
  EXPECT_EQ(encodeLog(""), std::nullopt);
  const auto longLine = encodeLog(std::string(kMaxLogBytes + 10, 'a'));
  ASSERT_TRUE(longLine);
  EXPECT_EQ(decode(*longLine), Message(LogLine{std::string(kMaxLogBytes, 'a')}));
  // The game's own characters reach a page or terminal only through the code page.
  EXPECT_EQ(LogLine{"Jos\x82 \x1B[2J"}.utf8(), "Jos\xC3\xA9 \xE2\x86\x90[2J");

  EXPECT_EQ(encodeKey(1, Key::ordinary(1)), std::nullopt);
  EXPECT_EQ(encodeKey(1, Key::extended(99)), std::nullopt);
  EXPECT_EQ(decode(*encodeKey(2, Key::ordinary(' '))), Message(KeyPress{2, Key::ordinary(' ')}));
  EXPECT_EQ(decode(encodeSync(kWatcherSeat)), Message(SyncRequest{kWatcherSeat}));
  EXPECT_EQ(decode(encodeNotice(NoticeCode::kThrottled, 3)), Message(Notice{NoticeCode::kThrottled, 3}));

  // A message that breaks the layout is the caller's error.
  EXPECT_THROW(encodeSync(5), std::invalid_argument);
  // A notice may name a player's seat or 0, but not the watcher's, although a watcher may send a
  // sync request.
  EXPECT_THROW(encodeNotice(NoticeCode::kSeatBack, kWatcherSeat), std::invalid_argument);
  EXPECT_THROW(encodeKey(9, Key::ordinary('a')), std::invalid_argument);
  EXPECT_THROW(encode(LogLine{""}), std::invalid_argument);
  Screen offScreen = sampleScreen(40);
  offScreen.cursorColumn = 41;
  EXPECT_THROW(encode(offScreen), std::invalid_argument);
  offScreen = sampleScreen(40);
  // One cell short, 999 for 40 columns: the cell count must match the width exactly.
  offScreen.cells.pop_back();
  EXPECT_THROW(encode(offScreen), std::invalid_argument);
  // Both runs start at cell 5. A run must start at or after the end of the one before it.
  EXPECT_THROW(encode(Changes{1, 0, 0, 0, {CellRun{5, {Cell{}}}, CellRun{5, {Cell{}}}}}), std::invalid_argument);
  EXPECT_THROW(encode(Changes{1, 0, 0, 0, {CellRun{3, {}}}}), std::invalid_argument);
}

// What a display holds, to see that a refusal left it alone.

TEST(Wire, EveryTruncationAndEveryExtraByteIsRefused) {
  for (const Message& message : everyKind()) {
    const Bytes bytes = encode(message);
    for (std::size_t length = 0; length < bytes.size(); ++length) {
      // ASSERT ends the test at the first failure, so one fault does not print a message for each
      // of the thousands of prefixes of a screen.
      ASSERT_EQ(decodeMessage(std::span(bytes).first(length)).refusal, Refusal::kMalformed)
          << "kind " << int{bytes[1]} << " cut to " << length << " bytes";
      ASSERT_FALSE(decode(std::span(bytes).first(length)));
    }
    Bytes longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(decode(longer)) << "kind " << int{bytes[1]} << " and a byte more";
  }
}

TEST(Wire, HostileBytesAreRefusedCountedAndChangeNothing) {
  constexpr std::uint32_t kHeld = 41;  // the number of the screen the display holds
  struct Case {
    const char* what;
    Bytes bytes;
    Refusal why;
  };
  // A sound screen with only its version byte altered, so the refusal can come from nothing but
  // the version.
  Bytes newerVersion = encode(sampleScreen(40));
  newerVersion[0] = 2;
  // The display holds number 41 at 40 columns, so cases about changes carry 42 unless the number
  // itself is at fault. What breaks the format for any display is malformed; what fails only
  // against the held screen is out of step. A run of 11 from 990 ends at 1001, past the 1000 cells
  // held but within 2000, so it is out of step. A run of 2 from 1999 ends at 2001 and is
  // malformed.
  const Case cases[] = {
      {"nothing", {}, Refusal::kMalformed},
      {"a version byte alone", {kVersion}, Refusal::kMalformed},
      {"oversized", Raw{}.u8(kVersion).u8(1).cells(static_cast<int>(kMaxMessageBytes / 3)).bytes, Refusal::kMalformed},
      {"version 0", Raw{}.u8(0).u8(6).u8(1).bytes, Refusal::kWrongVersion},
      {"version 2", newerVersion, Refusal::kWrongVersion},
      {"a lone byte of another version", {9}, Refusal::kWrongVersion},
      {"kind 0", Raw{}.u8(kVersion).u8(0).u8(1).bytes, Refusal::kMalformed},
      {"kind 9", Raw{}.u8(kVersion).u8(9).u8(1).bytes, Refusal::kMalformed},
      {"kind 255", Raw{}.u8(kVersion).u8(255).bytes, Refusal::kMalformed},
      {"width 41", screenBytes(kHeld + 1, 41).bytes, Refusal::kMalformed},
      {"width 0", screenBytes(kHeld + 1, 0).bytes, Refusal::kMalformed},
      {"width 20", screenBytes(kHeld + 1, 20).bytes, Refusal::kMalformed},
      {"80 columns with 40 columns' cells",
       header(Kind::kScreen).u32(1).u8(80).u8(0).u8(0).u8(0).u8(0).palette().cells(1000).bytes, Refusal::kMalformed},
      {"border 16", screenBytes(kHeld + 1, 40, 16).bytes, Refusal::kMalformed},
      {"palette 3", screenBytes(kHeld + 1, 40, 0, 0, 0, 3).bytes, Refusal::kMalformed},
      {"cursor row 26", screenBytes(kHeld + 1, 40, 0, 26, 1).bytes, Refusal::kMalformed},
      {"cursor column 0 on a row", screenBytes(kHeld + 1, 40, 0, 5, 0).bytes, Refusal::kMalformed},
      {"cursor column without a row", screenBytes(kHeld + 1, 40, 0, 0, 5).bytes, Refusal::kMalformed},
      {"cursor column 41 in 40 columns", screenBytes(kHeld + 1, 40, 0, 1, 41).bytes, Refusal::kMalformed},
      {"changes: cursor column 41 in 40 columns", changesBytes(kHeld + 1, {}, 1, 41).bytes, Refusal::kOutOfStep},
      {"changes: cursor column 81", changesBytes(kHeld + 1, {}, 1, 81).bytes, Refusal::kMalformed},
      {"changes: border 16", header(Kind::kChanges).u32(kHeld + 1).u8(16).u8(0).u8(0).u16(0).bytes,
       Refusal::kMalformed},
      {"a run past the screen held", changesBytes(kHeld + 1, {{990, 11}}).bytes, Refusal::kOutOfStep},
      {"a run past the widest screen", changesBytes(kHeld + 1, {{1999, 2}}).bytes, Refusal::kMalformed},
      {"a run of no cells", changesBytes(kHeld + 1, {{5, 0}}).bytes, Refusal::kMalformed},
      {"overlapping runs", changesBytes(kHeld + 1, {{10, 5}, {14, 2}}).bytes, Refusal::kMalformed},
      {"the same run twice", changesBytes(kHeld + 1, {{10, 1}, {10, 1}}).bytes, Refusal::kMalformed},
      {"runs descending", changesBytes(kHeld + 1, {{20, 1}, {10, 1}}).bytes, Refusal::kMalformed},
      {"more runs counted than sent",
       header(Kind::kChanges).u32(kHeld + 1).u8(0).u8(0).u8(0).u16(2).u16(0).u16(1).cells(1).bytes,
       Refusal::kMalformed},
      {"more runs counted than cells", header(Kind::kChanges).u32(kHeld + 1).u8(0).u8(0).u8(0).u16(65535).bytes,
       Refusal::kMalformed},
      {"a run's cells cut short",
       header(Kind::kChanges).u32(kHeld + 1).u8(0).u8(0).u8(0).u16(1).u16(0).u16(3).cells(2).bytes,
       Refusal::kMalformed},
      {"a number skipped", changesBytes(kHeld + 2, {{0, 1}}).bytes, Refusal::kOutOfStep},
      {"the held number again", changesBytes(kHeld, {{0, 1}}).bytes, Refusal::kOutOfStep},
      {"a number from before", changesBytes(kHeld - 1, {{0, 1}}).bytes, Refusal::kOutOfStep},
      {"a tone over a minute", header(Kind::kTone).u32(440000).u32(0).u32(kMaxToneDurationUs + 1).bytes,
       Refusal::kMalformed},
      {"an empty log line", header(Kind::kLog).u16(0).bytes, Refusal::kMalformed},
      {"a log line too long", header(Kind::kLog).u16(513).text(std::string(513, 'a')).bytes, Refusal::kMalformed},
      {"a log line longer than said", header(Kind::kLog).u16(2).text("abc").bytes, Refusal::kMalformed},
      {"a key named Shift", header(Kind::kKey).u8(1).u8(5).text("Shift").bytes, Refusal::kMalformed},
      {"a key with two letters", header(Kind::kKey).u8(1).u8(2).text("ab").bytes, Refusal::kMalformed},
      {"a key with an escape", header(Kind::kKey).u8(1).u8(1).u8(27).bytes, Refusal::kMalformed},
      {"a key named in bad UTF-8", header(Kind::kKey).u8(1).u8(2).u8(0xC0).u8(0xC1).bytes, Refusal::kMalformed},
      {"a key with no name", header(Kind::kKey).u8(1).u8(0).bytes, Refusal::kMalformed},
      {"a key's name too long", header(Kind::kKey).u8(1).u8(33).text(std::string(33, 'F')).bytes, Refusal::kMalformed},
      {"a key from seat 5", header(Kind::kKey).u8(5).u8(1).text("a").bytes, Refusal::kMalformed},
      {"a sync from seat 100", header(Kind::kSync).u8(100).bytes, Refusal::kMalformed},
      {"a heartbeat from seat 9", header(Kind::kHere).u8(9).bytes, Refusal::kMalformed},
      {"a heartbeat with a byte too many", header(Kind::kHere).u8(1).u8(0).bytes, Refusal::kMalformed},
      {"notice 0", header(Kind::kNotice).u8(0).u8(1).bytes, Refusal::kMalformed},
      {"notice 7", header(Kind::kNotice).u8(7).u8(1).bytes, Refusal::kMalformed},
      {"a notice of a watcher", header(Kind::kNotice).u8(1).u8(255).bytes, Refusal::kMalformed},
  };
  // Each case gets a fresh receiver with one accepted screen, so the counts below are exact and no
  // refusal can affect the next case.
  for (const Case& c : cases) {
    Receiver receiver;
    ASSERT_TRUE(receiver.receive(screenBytes(kHeld, 40).bytes));
    // A copy, not a reference, or the comparison below would set the mirror against itself.
    const Screen before = receiver.mirror().held();
    EXPECT_FALSE(receiver.receive(c.bytes)) << c.what;
    EXPECT_EQ(receiver.refused(c.why), 1U) << c.what;
    // With one refusal under the expected reason and one in total, nothing was counted under a
    // second reason.
    EXPECT_EQ(receiver.refused(), 1U) << c.what;
    EXPECT_EQ(receiver.accepted(), 1U) << c.what;
    EXPECT_TRUE(receiver.mirror().held() == before) << c.what;
    // Only changes out of step leave a display behind the host.
    EXPECT_EQ(receiver.needsWholeScreen(), c.why == Refusal::kOutOfStep) << c.what;
  }
}

TEST(Wire, AMirrorBehindTheHostTakesNoChangesUntilAWholeScreen) {
  Receiver receiver;
  EXPECT_TRUE(receiver.needsWholeScreen());
  EXPECT_FALSE(receiver.receive(changesBytes(1, {{0, 1}}).bytes)) << "no screen held yet";
  EXPECT_EQ(receiver.refused(Refusal::kOutOfStep), 1U);

  // The largest 32-bit number, so the next one in step is 0.
  ASSERT_TRUE(receiver.receive(screenBytes(0xFFFFFFFFU, 40).bytes));
  EXPECT_FALSE(receiver.needsWholeScreen());
  ASSERT_TRUE(receiver.receive(changesBytes(0, {{0, 2}, {999, 1}}, 25, 40).bytes)) << "the number wraps";
  EXPECT_EQ(receiver.mirror().cell(1, 1).text, 'c');
  EXPECT_EQ(receiver.mirror().cell(1, 2).text, 'c');
  // The run covers cells 0 and 1 only, so the third cell still has the screen's 'x'.
  EXPECT_EQ(receiver.mirror().cell(1, 3).text, 'x');
  EXPECT_EQ(receiver.mirror().cell(25, 40).text, 'c');
  EXPECT_EQ(receiver.mirror().cursorRow(), 25);
  EXPECT_EQ(receiver.mirror().border(), 4);

  EXPECT_FALSE(receiver.receive(changesBytes(2, {{5, 1}}).bytes)) << "number 1 went missing";
  EXPECT_TRUE(receiver.needsWholeScreen());
  // The mirror still holds number 0, as a refused message does not move it on, so 3 is no more in
  // step than 2 was.
  EXPECT_FALSE(receiver.receive(changesBytes(3, {{5, 1}}).bytes)) << "next after the refused one, still behind";
  EXPECT_EQ(receiver.mirror().cell(1, 6).text, 'x');
  EXPECT_EQ(receiver.refused(Refusal::kOutOfStep), 3U);

  // Other kinds pass while the screen waits.
  EXPECT_EQ(receiver.receive(encode(Tone{1, 2, 3})), Message(Tone{1, 2, 3}));

  // A whole screen is taken whatever its number, here 10 after 0, and may change the width. It is
  // what ends the wait.
  ASSERT_TRUE(receiver.receive(screenBytes(10, 80, 0, 0, 0, 2).bytes));
  EXPECT_FALSE(receiver.needsWholeScreen());
  EXPECT_EQ(receiver.mirror().width(), 80);
  EXPECT_EQ(receiver.mirror().palette().kind, machine::Palette::kTerminal);
  // Cell 1999 is row 25, column 80, and cursor column 80 is in range now that the screen held is
  // 80 wide.
  ASSERT_TRUE(receiver.receive(changesBytes(11, {{1999, 1}}, 3, 80).bytes));
  EXPECT_EQ(receiver.mirror().cell(25, 80).text, 'c');
  EXPECT_EQ(receiver.mirror().cell(25, 81), Cell{}) << "off the screen";
  EXPECT_EQ(receiver.mirror().cell(0, 1), Cell{});
  // Two screens, two changes and the tone were accepted. The mirror counts only the four that
  // touched the screen.
  EXPECT_EQ(receiver.accepted(), 5U);
  EXPECT_EQ(receiver.mirror().applied(), 4U);
}

}  // namespace
}  // namespace quendarilo::wire

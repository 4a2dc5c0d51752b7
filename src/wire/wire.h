// The one message format of every display that is not in the game's process
// (the browser page, a remote seat's browser or terminal, a watcher). This
// comment is where the layout lives; the code reads and writes it from here.
//
// A message is one byte string. Integers are little-endian (u16, u32). A
// message is exactly as long as its layout says: a byte too many or too few
// refuses it whole.
//
//   byte 0    version: kVersion
//   byte 1    kind
//   then the kind's body:
//
//   Screen (1)   the whole visible screen
//     u32 number         the host's count of the screen messages it sent
//     u8  width          40 or 80
//     u8  border         0..15
//     u8  cursorRow      0 when no cursor shows, else 1..25
//     u8  cursorColumn   1..width when cursorRow is not 0, else 0
//     u8  palette        0 exact, 1 readable, 2 terminal (machine::Palette)
//     96  colours        r, g, b of the 16 foreground colours, then of the 16
//                        background and border colours
//     25 * width cells   row by row, each a Cell of 3 bytes (below)
//
//   Changes (2)  what changed on the screen the receiver holds
//     u32 number         exactly the receiver's number + 1 (wrapping at 2^32)
//     u8  border, u8 cursorRow, u8 cursorColumn   as in Screen
//     u16 runs
//     each run:          u16 first cell (row by row from 0), u16 length
//                        (at least 1), then length cells; the runs ascend,
//                        never overlap, and end within 25 * width of the
//                        receiver's screen. Width and palette never change
//                        here: a host sends a whole Screen for that.
//
//   Tone (3)     u32 frequency in millihertz (0 = silence), u32 delay in
//                microseconds from the moment it is sent, u32 duration in
//                microseconds (at most kMaxToneDurationUs)
//
//   Log (4)      u16 length (1..kMaxLogBytes), then a log line in the game's
//                own character set (code page 437, as printText takes it)
//
//   Key (5)      u8 seat, u8 name length (1..kMaxKeyNameBytes), the key's
//                name in the machine's key table (machine/key_names.h)
//
//   Sync (6)     u8 seat: that device asks for the whole screen again
//
//   Notice (7)   u8 code (NoticeCode), u8 seat (0..4)
//
//   Here (8)     u8 seat: that device is still there (sent every few seconds,
//                so the host can tell a device that went away)
//
// A cell is 3 bytes: its text code (the character as the game wrote it: the
// screen's text), its glyph code (what to draw, which differs from the text
// code only where a mark stands in for the character), and its attribute
// (foreground bits 0-3, background bits 4-6, blink bit 7).
// A seat is 0 for the host's own keyboard, 1..4 for a player's seat and 255
// for a watcher.
//
// Decoding never trusts its bytes: any input gives a message or a refusal,
// never a crash, an exception or a read out of bounds. Text in a message
// (a log line, a key's name) reaches a terminal or a page only through the
// code page's own table, never raw.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "machine/colours.h"
#include "machine/console.h"
#include "machine/key_names.h"
#include "machine/keys.h"
#include "machine/palette_rgb.h"

namespace quendarilo::wire {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint8_t kVersion = 1;

enum class Kind : std::uint8_t {
  kScreen = 1,
  kChanges = 2,
  kTone = 3,
  kLog = 4,
  kKey = 5,
  kSync = 6,
  kNotice = 7,
  kHere = 8,
};

// Sizes and limits.
inline constexpr std::size_t kHeaderBytes = 2;
inline constexpr std::size_t kCellBytes = 3;
inline constexpr std::size_t kPaletteColours = 32;
inline constexpr std::size_t kPaletteBytes = kPaletteColours * 3;
inline constexpr int kScreenRows = machine::kRows;
inline constexpr std::size_t kMaxCells = static_cast<std::size_t>(machine::kRows * machine::kMaxColumns);
inline constexpr std::size_t kScreenFixedBytes = kHeaderBytes + 4 + 5 + kPaletteBytes;
inline constexpr std::size_t kMaxScreenBytes = kScreenFixedBytes + kMaxCells * kCellBytes;
inline constexpr std::size_t kChangesFixedBytes = kHeaderBytes + 4 + 3 + 2;
inline constexpr std::size_t kRunHeaderBytes = 4;
// Every cell a run of its own.
inline constexpr std::size_t kMaxChangesBytes = kChangesFixedBytes + kMaxCells * (kRunHeaderBytes + kCellBytes);
inline constexpr std::uint32_t kMaxToneDurationUs = 60'000'000;
inline constexpr std::size_t kMaxLogBytes = 512;
inline constexpr std::size_t kMaxKeyNameBytes = machine::kMaxKeyNameBytes;
inline constexpr std::size_t kMaxMessageBytes = std::max(kMaxScreenBytes, kMaxChangesBytes);

using Seat = std::uint8_t;
inline constexpr Seat kHostSeat = 0;
inline constexpr Seat kFirstPlayerSeat = 1;
inline constexpr Seat kLastPlayerSeat = 4;
inline constexpr Seat kWatcherSeat = 255;
// How often a device says Here (any message it sends counts as well).
inline constexpr std::chrono::seconds kHereEvery{2};
// A seat that may type or ask for a screen: the host's, a player's or a watcher's.
constexpr bool deviceSeat(Seat seat) { return seat <= kLastPlayerSeat || seat == kWatcherSeat; }

enum class NoticeCode : std::uint8_t {
  kSeatDropped = 1,     // a seat's device went away
  kSeatBack = 2,        // and came back
  kSeatToComputer = 3,  // the computer plays the seat from now on
  kThrottled = 4,       // a device sent too much and is held back
  kHostLeft = 5,        // the game's host is gone
  kGameOver = 6,
};
inline constexpr std::uint8_t kLastNoticeCode = 6;

struct Cell {
  std::uint8_t text = ' ';
  std::uint8_t glyph = ' ';
  std::uint8_t attr = machine::makeAttr(machine::LightGrey, machine::Black);
  int foreground() const { return machine::attrForeground(attr); }
  int background() const { return machine::attrBackground(attr); }
  bool blinks() const { return machine::attrBlinks(attr); }
  friend bool operator==(const Cell&, const Cell&) = default;
};

// The colours a display draws with: foreground i is colours[i], background
// and border i are colours[16 + i].
struct ScreenPalette {
  machine::Palette kind = machine::Palette::kExact;
  std::array<machine::Rgb, kPaletteColours> colours{};
  friend bool operator==(const ScreenPalette&, const ScreenPalette&) = default;
};

struct Screen {
  std::uint32_t number = 0;
  std::uint8_t width = 40;
  std::uint8_t border = 0;
  std::uint8_t cursorRow = 0;
  std::uint8_t cursorColumn = 0;
  ScreenPalette palette;
  std::vector<Cell> cells;  // 25 * width, row by row
  friend bool operator==(const Screen&, const Screen&) = default;
};

struct CellRun {
  std::uint16_t first = 0;
  std::vector<Cell> cells;
  friend bool operator==(const CellRun&, const CellRun&) = default;
};

struct Changes {
  std::uint32_t number = 0;
  std::uint8_t border = 0;
  std::uint8_t cursorRow = 0;
  std::uint8_t cursorColumn = 0;
  std::vector<CellRun> runs;
  friend bool operator==(const Changes&, const Changes&) = default;
};

struct Tone {
  std::uint32_t frequencyMilliHz = 0;
  std::uint32_t delayUs = 0;
  std::uint32_t durationUs = 0;
  friend bool operator==(const Tone&, const Tone&) = default;
};

struct LogLine {
  std::string text;  // code page 437 bytes
  // The line as the screen would show it, for a terminal or a page.
  std::string utf8() const;
  friend bool operator==(const LogLine&, const LogLine&) = default;
};

struct KeyPress {
  Seat seat = kHostSeat;
  machine::Key key;
  friend bool operator==(const KeyPress&, const KeyPress&) = default;
};

struct SyncRequest {
  Seat seat = kHostSeat;
  friend bool operator==(const SyncRequest&, const SyncRequest&) = default;
};

struct Notice {
  NoticeCode code = NoticeCode::kSeatDropped;
  Seat seat = kHostSeat;
  friend bool operator==(const Notice&, const Notice&) = default;
};

struct Here {
  Seat seat = kHostSeat;
  friend bool operator==(const Here&, const Here&) = default;
};

using Message = std::variant<Screen, Changes, Tone, LogLine, KeyPress, SyncRequest, Notice, Here>;

// Why a message was refused. The decoder refuses what breaks the layout or
// comes in another version; a receiver refuses changes that do not follow
// the screen it holds (a number skipped, a run past its end).
enum class Refusal { kMalformed, kWrongVersion, kOutOfStep };
inline constexpr std::size_t kRefusalKinds = 3;

// The message, or why it was refused.
struct Decoded {
  std::optional<Message> message;
  Refusal refusal = Refusal::kMalformed;  // when there is no message
};

Decoded decodeMessage(std::span<const std::uint8_t> bytes);
std::optional<Message> decode(std::span<const std::uint8_t> bytes);

// The bytes of a message. A message that breaks the layout (a cursor outside
// its screen, a key with no name, an empty log line) is a caller's error:
// std::invalid_argument.
Bytes encode(const Message& message);

// The small kinds from what a host has at hand. Values beyond the layout's
// limits are clamped (a negative frequency is silence, a delay or duration
// below zero is none, a log line keeps its first kMaxLogBytes bytes); what
// cannot be sent at all gives nothing (a key with no name, an empty line). A
// seat outside the layout is the caller's error, as in encode.
Bytes encodeTone(double frequencyHz, std::chrono::microseconds delay, std::chrono::microseconds duration);
std::optional<Bytes> encodeLog(std::string_view line);
std::optional<Bytes> encodeKey(Seat seat, machine::Key key);
Bytes encodeSync(Seat seat);
Bytes encodeNotice(NoticeCode code, Seat seat);
Bytes encodeHere(Seat seat);

// What the log of the device at `seat` says of a notice about its game, in
// plain ASCII; nothing for the notices that the host's own log lines tell in
// the players' names.
std::optional<std::string> noticeLine(const Notice& notice, Seat seat);

}  // namespace quendarilo::wire

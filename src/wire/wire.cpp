/*
 * Turns messages into bytes and back. The decoder takes the version and kind from the header, and
 * a read function for that kind checks the body's ranges and that it ends exactly where the bytes
 * do. encode() picks the matching write overload and then decodes its own result, so the read
 * functions are the single place where the layout's rules are kept. The encode helpers below it
 * first bring values into range or return nothing for input that has no message.
 */
#include "wire/wire.h"

#include <cmath>
#include <stdexcept>

#include "machine/cp437.h"

namespace quendarilo::wire {

namespace {

// Reads the layout's integers from bytes it never reads past; a read beyond
// the end fails this read and every later one.
class Reader {
 public:
  // Keeps a view and not a copy, so the bytes must outlive the reader.
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool ok() const { return ok_; }
  // Every byte read, and none beyond.
  bool finished() const { return ok_ && at_ == bytes_.size(); }
  std::size_t left() const { return bytes_.size() - at_; }

  std::uint8_t u8() {
    // A failed read gives 0, which can look like a real value, so callers test ok() or finished()
    // before relying on what they read.
    if (!has(1)) return 0;
    return bytes_[at_++];
  }
  std::uint16_t u16() {
    if (!has(2)) return 0;
    // Low byte first: the bytes 34 12 (hex) give 0x1234.
    const auto value = static_cast<std::uint16_t>(bytes_[at_] | (bytes_[at_ + 1] << 8));
    at_ += 2;
    return value;
  }
  std::uint32_t u32() {
    if (!has(4)) return 0;
    std::uint32_t value = 0;
    // Widened before the shift, since a byte would otherwise become a signed int and the top one
    // could be shifted into its sign.
    for (std::size_t i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(bytes_[at_ + i]) << (8 * i);
    at_ += 4;
    return value;
  }
  std::span<const std::uint8_t> take(std::size_t count) {
    if (!has(count)) return {};
    const auto taken = bytes_.subspan(at_, count);
    at_ += count;
    return taken;
  }

 private:
  bool has(std::size_t count) {
    // Comparing with what is left avoids adding count to at_, which could overflow. Once ok_ is
    // false, even a smaller read that would fit fails.
    if (ok_ && count <= left()) return true;
    ok_ = false;
    return false;
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

// Appends values in the order and byte order that Reader takes them; it checks no ranges itself.
class Writer {
 public:
  void u8(std::uint8_t value) { bytes_.push_back(value); }
  void u16(std::uint16_t value) {
    bytes_.push_back(static_cast<std::uint8_t>(value & 0xFF));
    bytes_.push_back(static_cast<std::uint8_t>(value >> 8));
  }
  void u32(std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF));
  }
  void cells(const std::vector<Cell>& cells) {
    for (const Cell& cell : cells) {
      bytes_.push_back(cell.text);
      bytes_.push_back(cell.glyph);
      bytes_.push_back(cell.attr);
    }
  }
  void text(std::string_view text) { bytes_.insert(bytes_.end(), text.begin(), text.end()); }
  // Moves the buffer out, so this comes last.
  Bytes done() { return std::move(bytes_); }

 private:
  Bytes bytes_;
};

std::vector<Cell> readCells(Reader& reader, std::size_t count) {
  // The whole block is claimed before anything is reserved: 10 cells need 30 bytes, and a message
  // with fewer left allocates nothing.
  const auto bytes = reader.take(count * kCellBytes);
  std::vector<Cell> cells;
  if (!reader.ok()) return cells;
  cells.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    cells.push_back(Cell{bytes[i * kCellBytes], bytes[i * kCellBytes + 1], bytes[i * kCellBytes + 2]});
  }
  return cells;
}

// The cursor's place, by the layout's rules, on a screen this wide.
bool validCursor(std::uint8_t row, std::uint8_t column, int width) {
  // A hidden cursor has a single form, so a column without a row is refused.
  if (row == 0) return column == 0;
  return row <= kScreenRows && column >= 1 && column <= width;
}

bool validWidth(int width) { return width == 40 || width == 80; }

std::optional<Message> readScreen(Reader& reader) {
  Screen screen;
  screen.number = reader.u32();
  screen.width = reader.u8();
  screen.border = reader.u8();
  screen.cursorRow = reader.u8();
  screen.cursorColumn = reader.u8();
  const std::uint8_t palette = reader.u8();
  // The width has to be checked here because it decides how many cells are read below, and the
  // palette number before it is cast to the enum.
  if (!reader.ok() || !validWidth(screen.width) || screen.border > 15 ||
      !validCursor(screen.cursorRow, screen.cursorColumn, screen.width) ||
      palette > static_cast<std::uint8_t>(machine::Palette::kTerminal)) {
    return std::nullopt;
  }
  screen.palette.kind = static_cast<machine::Palette>(palette);
  for (machine::Rgb& colour : screen.palette.colours) {
    colour.red = reader.u8();
    colour.green = reader.u8();
    colour.blue = reader.u8();
  }
  screen.cells = readCells(reader, static_cast<std::size_t>(kScreenRows * screen.width));
  // This also catches colours or cells cut short, whose failed reads gave zeros, and any bytes
  // left over.
  if (!reader.finished()) return std::nullopt;
  return screen;
}

std::optional<Message> readChanges(Reader& reader) {
  Changes changes;
  changes.number = reader.u32();
  changes.border = reader.u8();
  changes.cursorRow = reader.u8();
  changes.cursorColumn = reader.u8();
  const std::uint16_t runCount = reader.u16();
  // The receiver checks the cursor against its own width; none is wider than this.
  if (!reader.ok() || changes.border > 15 ||
      !validCursor(changes.cursorRow, changes.cursorColumn, machine::kMaxColumns) || runCount > kMaxCells) {
    return std::nullopt;
  }
  // runCount was bounded above, so a message cannot make this reserve more than one run per cell.
  changes.runs.reserve(runCount);
  std::size_t end = 0;  // of the run before
  for (std::uint16_t i = 0; i < runCount; ++i) {
    CellRun run;
    run.first = reader.u16();
    const std::uint16_t length = reader.u16();
    // Runs must ascend without overlapping but may touch: after a run from 5 of length 3, end is
    // 8, so a next run from 8 passes and one from 7 is refused. The sum is made in size_t, as 16
    // bits could wrap. ScreenMirror relies on this order when it checks only the last run's end.
    if (!reader.ok() || length == 0 || run.first < end || std::size_t{run.first} + length > kMaxCells) {
      return std::nullopt;
    }
    end = std::size_t{run.first} + length;
    run.cells = readCells(reader, length);
    if (!reader.ok()) return std::nullopt;
    changes.runs.push_back(std::move(run));
  }
  if (!reader.finished()) return std::nullopt;
  return changes;
}

std::optional<Message> readTone(Reader& reader) {
  Tone tone;
  tone.frequencyMilliHz = reader.u32();
  tone.delayUs = reader.u32();
  tone.durationUs = reader.u32();
  // Only the duration has a limit; frequency and delay may take any 32-bit value.
  if (!reader.finished() || tone.durationUs > kMaxToneDurationUs) return std::nullopt;
  return tone;
}

std::optional<Message> readLog(Reader& reader) {
  const std::uint16_t length = reader.u16();
  // An empty line is refused, which is why encodeLog makes no message of one.
  if (!reader.ok() || length == 0 || length > kMaxLogBytes) return std::nullopt;
  const auto text = reader.take(length);
  if (!reader.finished()) return std::nullopt;
  return LogLine{std::string(text.begin(), text.end())};
}

std::optional<Message> readKey(Reader& reader) {
  KeyPress press;
  press.seat = reader.u8();
  const std::uint8_t length = reader.u8();
  if (!reader.ok() || !deviceSeat(press.seat) || length == 0 || length > kMaxKeyNameBytes) return std::nullopt;
  const auto name = reader.take(length);
  if (!reader.finished()) return std::nullopt;
  // Keys travel by name; a name that keyFromName does not know refuses the message.
  const auto key = machine::keyFromName(std::string_view(reinterpret_cast<const char*>(name.data()), name.size()));
  if (!key) return std::nullopt;
  press.key = *key;
  return press;
}

std::optional<Message> readSync(Reader& reader) {
  // A missing byte reads as seat 0; finished() is tested first and refuses it whatever deviceSeat
  // says.
  SyncRequest sync{reader.u8()};
  if (!reader.finished() || !deviceSeat(sync.seat)) return std::nullopt;
  return sync;
}

std::optional<Message> readHere(Reader& reader) {
  Here here{reader.u8()};
  if (!reader.finished() || !deviceSeat(here.seat)) return std::nullopt;
  return here;
}

std::optional<Message> readNotice(Reader& reader) {
  const std::uint8_t code = reader.u8();
  const Seat seat = reader.u8();
  // The code is checked before its cast to NoticeCode. Unlike a key's seat, seat 0 is let through
  // here.
  if (!reader.finished() || code < 1 || code > kLastNoticeCode || seat > kLastPlayerSeat) return std::nullopt;
  return Notice{static_cast<NoticeCode>(code), seat};
}

// These are the two bytes decodeMessage looks at before any body, so each write overload starts
// with them.
void writeHeader(Writer& writer, Kind kind) {
  writer.u8(kVersion);
  writer.u8(static_cast<std::uint8_t>(kind));
}

void write(Writer& writer, const Screen& screen) {
  writeHeader(writer, Kind::kScreen);
  writer.u32(screen.number);
  writer.u8(screen.width);
  writer.u8(screen.border);
  writer.u8(screen.cursorRow);
  writer.u8(screen.cursorColumn);
  writer.u8(static_cast<std::uint8_t>(screen.palette.kind));
  for (const machine::Rgb& colour : screen.palette.colours) {
    writer.u8(colour.red);
    writer.u8(colour.green);
    writer.u8(colour.blue);
  }
  // The cells carry no count of their own: the reader derives it from the width, so the two must
  // agree.
  if (screen.cells.size() != static_cast<std::size_t>(kScreenRows * screen.width)) {
    throw std::invalid_argument("a screen's cells do not fill its width");
  }
  writer.cells(screen.cells);
}

void write(Writer& writer, const Changes& changes) {
  writeHeader(writer, Kind::kChanges);
  writer.u32(changes.number);
  writer.u8(changes.border);
  writer.u8(changes.cursorRow);
  writer.u8(changes.cursorColumn);
  // Checked before the cast to 16 bits, which would otherwise turn 65537 runs into 1.
  if (changes.runs.size() > kMaxCells) throw std::invalid_argument("more runs than cells");
  writer.u16(static_cast<std::uint16_t>(changes.runs.size()));
  for (const CellRun& run : changes.runs) {
    if (run.cells.size() > kMaxCells) throw std::invalid_argument("a run longer than a screen");
    writer.u16(run.first);
    writer.u16(static_cast<std::uint16_t>(run.cells.size()));
    writer.cells(run.cells);
  }
}

void write(Writer& writer, const Tone& tone) {
  writeHeader(writer, Kind::kTone);
  writer.u32(tone.frequencyMilliHz);
  writer.u32(tone.delayUs);
  writer.u32(tone.durationUs);
}

void write(Writer& writer, const LogLine& line) {
  writeHeader(writer, Kind::kLog);
  if (line.text.size() > kMaxLogBytes) throw std::invalid_argument("a log line longer than a message holds");
  writer.u16(static_cast<std::uint16_t>(line.text.size()));
  writer.text(line.text);
}

void write(Writer& writer, const KeyPress& press) {
  writeHeader(writer, Kind::kKey);
  const auto name = machine::keyName(press.key);
  // The name is looked up before the seat and length are written, as both the length and the text
  // come from it.
  if (!name) throw std::invalid_argument("a key with no name");
  writer.u8(press.seat);
  writer.u8(static_cast<std::uint8_t>(name->size()));
  writer.text(*name);
}

void write(Writer& writer, const SyncRequest& sync) {
  writeHeader(writer, Kind::kSync);
  writer.u8(sync.seat);
}

void write(Writer& writer, const Here& here) {
  writeHeader(writer, Kind::kHere);
  writer.u8(here.seat);
}

void write(Writer& writer, const Notice& notice) {
  writeHeader(writer, Kind::kNotice);
  writer.u8(static_cast<std::uint8_t>(notice.code));
  writer.u8(notice.seat);
}

std::uint32_t clampedMicros(std::chrono::microseconds time, std::uint32_t most) {
  // Clamped in the clock's own signed type before narrowing, so -5 becomes 0 and a time above most
  // becomes most, where a bare cast would wrap.
  return static_cast<std::uint32_t>(std::clamp<std::chrono::microseconds::rep>(time.count(), 0, most));
}

}  // namespace

// The text travels as code page 437 bytes and is converted only when asked for.
std::string LogLine::utf8() const { return machine::cp437ToUtf8(text); }

Decoded decodeMessage(std::span<const std::uint8_t> bytes) {
  // The version is tested before the size, so even a lone byte of another version is reported as a
  // wrong version; no bytes at all are malformed.
  if (!bytes.empty() && bytes[0] != kVersion) return {std::nullopt, Refusal::kWrongVersion};
  if (bytes.size() < kHeaderBytes || bytes.size() > kMaxMessageBytes) return {std::nullopt, Refusal::kMalformed};
  // The reader starts after the header, so finished() speaks of the body alone.
  Reader reader(bytes.subspan(kHeaderBytes));
  const std::uint8_t kind = bytes[1];
  std::optional<Message> message;
  // A kind byte that matches no case leaves message empty, and so counts as malformed.
  switch (static_cast<Kind>(kind)) {
    case Kind::kScreen:
      message = readScreen(reader);
      break;
    case Kind::kChanges:
      message = readChanges(reader);
      break;
    case Kind::kTone:
      message = readTone(reader);
      break;
    case Kind::kLog:
      message = readLog(reader);
      break;
    case Kind::kKey:
      message = readKey(reader);
      break;
    case Kind::kSync:
      message = readSync(reader);
      break;
    case Kind::kNotice:
      message = readNotice(reader);
      break;
    case Kind::kHere:
      message = readHere(reader);
      break;
  }
  // The refusal is filled in on success too; it means something only when there is no message.
  return {std::move(message), Refusal::kMalformed};
}

std::optional<Message> decode(std::span<const std::uint8_t> bytes) { return decodeMessage(bytes).message; }

Bytes encode(const Message& message) {
  Writer writer;
  // Picks the write overload for the type held. A new kind of message needs its overload to
  // compile and its case in decodeMessage, or the check below throws.
  std::visit([&writer](const auto& body) { write(writer, body); }, message);
  Bytes bytes = writer.done();
  // The layout's rules live in the decoder; what it would refuse is never sent.
  if (!decode(bytes)) throw std::invalid_argument("a message that breaks the layout");
  return bytes;
}

Bytes encodeTone(double frequencyHz, std::chrono::microseconds delay, std::chrono::microseconds duration) {
  Tone tone;
  // Sent in thousandths of a hertz: 440 Hz becomes 440000. Values past 32 bits are held at the
  // largest one, since casting a double out of range is undefined.
  const double milliHz = std::round(frequencyHz * 1000.0);
  // NaN and below zero are silence.
  if (milliHz > 0) tone.frequencyMilliHz = milliHz >= 4294967295.0 ? 4294967295U : static_cast<std::uint32_t>(milliHz);
  tone.delayUs = clampedMicros(delay, 0xFFFFFFFFU);
  // Held to the limit readTone enforces, so a long tone is shortened and does not make encode
  // throw.
  tone.durationUs = clampedMicros(duration, kMaxToneDurationUs);
  return encode(tone);
}

std::optional<Bytes> encodeLog(std::string_view line) {
  if (line.empty()) return std::nullopt;
  // A longer line is cut to its first kMaxLogBytes bytes; with one byte to a character, the cut
  // splits none.
  return encode(LogLine{std::string(line.substr(0, kMaxLogBytes))});
}

std::optional<Bytes> encodeKey(Seat seat, machine::Key key) {
  // Asked first because write throws for a key without a name; here such a key simply sends
  // nothing.
  if (!machine::keyName(key)) return std::nullopt;
  return encode(KeyPress{seat, key});
}

// A seat that deviceSeat refuses makes encode throw, here as in encodeHere and encodeKey.
Bytes encodeSync(Seat seat) { return encode(SyncRequest{seat}); }

Bytes encodeNotice(NoticeCode code, Seat seat) { return encode(Notice{code, seat}); }

Bytes encodeHere(Seat seat) { return encode(Here{seat}); }

// seat is the one the line would be shown to: the host's leaving concerns everyone, while the
// other two notices speak only to the seat they name.
std::optional<std::string> noticeLine(const Notice& notice, Seat seat) {
  switch (notice.code) {
    case NoticeCode::kThrottled:
      if (notice.seat == seat) return "You are typing faster than the game takes keys: some were dropped.";
      break;
    case NoticeCode::kHostLeft:
      return "The host has left the game.";
    case NoticeCode::kSeatToComputer:
      if (notice.seat == seat) return "The computer plays your seat until you type again.";
      break;
    // A code without a case has no line, and the caller gets nothing to show.
    default:
      break;
  }
  return std::nullopt;
}

}  // namespace quendarilo::wire

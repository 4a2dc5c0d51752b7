/*
 * Turns a SavedGame into plain text and back. A save is one header line (magic word, format, body
 * length, checksum) followed by a body of "key value" lines. writeSave builds the body first,
 * since the header describes it. readSave goes the other way in stages: header, length, checksum,
 * then readBody for the values and impossibility for whether they make a game that could have been
 * played. Any stage stops the reading by throwing a Fault, which readSave turns into the returned
 * problem text, so a caller gets either a whole game or a reason.
 */
#include "state/saved_game.h"

#include <array>
#include <charconv>
#include <map>
#include <span>
#include <utility>
#include <vector>

#include "state/seats.h"

namespace quendarilo {

namespace {

// Must stay free of spaces: the header is split at spaces and its first part is compared with
// this.
constexpr std::string_view kMagic = "QUENDARILO-SAVE";

// Each palette's word in a save; every palette has one, so a game goes on in
// the colours it was played in.
constexpr std::array<std::pair<std::string_view, machine::Palette>, 3> kPaletteWords = {{
    {"exact", machine::Palette::kExact},
    {"readable", machine::Palette::kReadable},
    {"terminal", machine::Palette::kTerminal},
}};

// Shared by writeSave and readBody, so both sides use the same words. A Seating value without an
// entry here would be saved with no seating line, and that save would be refused on reading.
constexpr std::array<std::pair<std::string_view, Seating>, 2> kSeatingWords = {{
    {"one-keyboard", Seating::OneKeyboard},
    {"hosted", Seating::Hosted},
}};

// A fault found while reading; its text is the whole problem.
struct Fault {
  // A predicate such as "is empty" or "lacks 'turn'", worded to follow the name of whatever was
  // read.
  std::string text;
};

// Fills from the last digit backwards and keeps leading zeros, because readSave insists on exactly
// 8 digits: 0x1A2B becomes "00001a2b".
std::string hex8(std::uint32_t value) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  std::string text(8, '0');
  for (int place = 7; place >= 0; --place) {
    text[static_cast<std::size_t>(place)] = kDigits[value & 0xFU];
    value >>= 4U;
  }
  return text;
}

// Names keep printable ASCII as it is; a space, '%' and every other byte
// become %XX, so a name is one token and the file stays plain text.
std::string escapeName(std::string_view name) {
  std::string text;
  for (const char c : name) {
    // Through unsigned char, so that a byte of 0x80 or more does not turn negative and spoil the
    // comparisons and the digit lookups. "BO B" comes out as "BO%20B", and '%' itself as "%25".
    const auto byte = static_cast<unsigned char>(c);
    if (byte > 0x20 && byte < 0x7F && byte != '%') {
      text += c;
    } else {
      constexpr std::string_view kDigits = "0123456789ABCDEF";
      text += '%';
      text += kDigits[byte >> 4U];
      text += kDigits[byte & 0xFU];
    }
  }
  return text;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The reverse of escapeName, taking hex digits in either case. A raw byte that escapeName would
// have escaped is refused, as is a '%' without two hex digits after it; an empty text gives an
// empty name.
std::optional<std::string> unescapeName(std::string_view text) {
  std::string name;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (text[i] != '%') {
      if (byte <= 0x20 || byte >= 0x7F) return std::nullopt;
      name += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hexDigit(text[i + 1]);
    const int low = hexDigit(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    name += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return name;
}

// A whole number made of decimal digits only, within [low, high].
std::optional<long long> number(std::string_view text, long long low, long long high) {
  // 18 digits always fit a long long, so from_chars below cannot overflow and its result needs no
  // check. Signs and spaces are refused by the digit test; leading zeros are accepted.
  if (text.empty() || text.size() > 18) return std::nullopt;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  long long value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  if (value < low || value > high) return std::nullopt;
  return value;
}

std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> found;
  std::size_t start = 0;
  // Splits at every single space, so the result is never empty and parts[0] is always there, even
  // for an empty line. Two spaces in a row or one at the end give an empty word. That matters for
  // a seat nobody plays: its line "seat 2 name " still carries one value, the empty name.
  while (start <= line.size()) {
    const std::size_t end = line.find(' ', start);
    found.push_back(line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return found;
}

// The options are stored the other way round: nonzero means off.
std::string_view onOff(int switchedOff) { return switchedOff != 0 ? "off" : "on"; }

// Four base cells a seat, following the 56 track cells: seat 1 has 57..60, seat 4 has 69..72, and
// marble 3 of seat 2 belongs on 56 + 4 + 3 = 63.
int baseCellOf(int seat, int marble) { return 56 + 4 * (seat - 1) + marble; }
// The homes follow the bases, four cells each: seat 1 from 73, seat 4 from 85 to 88.
int firstHomeCellOf(int seat) { return 73 + 4 * (seat - 1); }
// The track square behind a seat's start square: its own marbles never reach it.
int squareBehindStart(int seat) { return seat == 1 ? kTrackCells : 14 * (seat - 1); }

// The body's values by key, each key once. A seat's lines are keyed by
// their first three words ("seat 2 marbles").
class Body {
 public:
  explicit Body(std::string_view text) {
    // The loop below relies on this: with a newline at the very end, every find succeeds and end +
    // 1 never runs past the text.
    if (!text.empty() && text.back() != '\n') throw Fault{"holds an unfinished last line"};
    std::size_t lineNumber = 0;
    while (!text.empty()) {
      ++lineNumber;
      const std::size_t end = text.find('\n');
      const std::string_view line = text.substr(0, end);
      text.remove_prefix(end + 1);
      const std::vector<std::string_view> parts = words(line);
      // "seat 2 marbles 57 58 59 60" is stored under "seat 2 marbles" with four values; "speed 3"
      // under "speed" with one.
      const std::size_t keyWords = parts[0] == "seat" ? 3 : 1;
      if (parts.size() < keyWords + 1)
        throw Fault{"has a line without a value (line " + std::to_string(lineNumber) + ")"};
      std::string key;
      for (std::size_t i = 0; i < keyWords; ++i) key.append(i == 0 ? "" : " ").append(parts[i]);
      if (!values_.emplace(key, std::vector<std::string_view>(parts.begin() + static_cast<long>(keyWords), parts.end()))
               .second) {
        throw Fault{"holds '" + shown(key) + "' twice"};
      }
    }
  }

  // The values of a key, as many as expected.
  const std::vector<std::string_view>& take(const std::string& key, std::size_t count) {
    const auto found = values_.find(key);
    if (found == values_.end()) throw Fault{"lacks '" + key + "'"};
    if (found->second.size() != count) throw Fault{"has a wrong '" + key + "' line"};
    // Remembered for finish, which compares the number of keys taken with the number held. Take
    // each key just once, or that comparison no longer holds.
    taken_.push_back(key);
    return found->second;
  }

  long long number(const std::string& key, long long low, long long high) {
    const auto value = quendarilo::number(take(key, 1)[0], low, high);
    if (!value) throw Fault{"has a wrong '" + key + "' line"};
    return *value;
  }

  // For choices written in braces at the call. The list lives until the call returns, long enough
  // for the span made over it. Callers spell out T, as it cannot be deduced from the braces.
  template <typename T>
  T word(const std::string& key, std::initializer_list<std::pair<std::string_view, T>> choices) {
    return word(key, std::span(choices.begin(), choices.size()));
  }
  template <typename T>
  T word(const std::string& key, std::span<const std::pair<std::string_view, T>> choices) {
    const std::string_view value = take(key, 1)[0];
    for (const auto& [text, meaning] : choices) {
      if (value == text) return meaning;
    }
    throw Fault{"has a wrong '" + key + "' line"};
  }

  int switchedOff(const std::string& key) { return word<int>(key, {{"on", 0}, {"off", 1}}); }

  // Every line was read.
  void finish() const {
    // Keys in taken_ were all found in values_, so with each taken once, equal counts mean nothing
    // is left over. Otherwise the search names the first key nobody asked for.
    if (taken_.size() != values_.size()) {
      for (const auto& entry : values_) {
        bool known = false;
        for (const std::string& key : taken_) known = known || key == entry.first;
        if (!known) throw Fault{"holds an unknown line '" + shown(entry.first) + "'"};
      }
    }
  }

 private:
  // A key as it may appear in a message: printable ASCII, cut short.
  static std::string shown(std::string_view key) {
    std::string text;
    for (const char c : key.substr(0, 24)) text += c >= 0x20 && c < 0x7F ? c : '?';
    if (key.size() > 24) text += "...";
    return text;
  }

  // The values are views into the text given to the constructor, which must outlive the Body; the
  // keys are copies.
  std::map<std::string, std::vector<std::string_view>> values_;
  std::vector<std::string> taken_;
};

// The seats line: one letter a player, in player order.
PlayerKinds kindsOf(std::string_view letters, int playerCount) {
  if (letters.size() != static_cast<std::size_t>(playerCount)) throw Fault{"has a wrong 'seats' line"};
  PlayerKinds kinds{};
  // Letters go by player number, not seat: in a game of two the second letter is player 2, who
  // sits in seat 3. Entry 0 stays unused.
  for (int player = 1; player <= playerCount; ++player) {
    const auto kind = kindOfLetter(letters[static_cast<std::size_t>(player - 1)]);
    if (!kind) throw Fault{"has a wrong 'seats' line"};
    kinds[player] = *kind;
  }
  return kinds;
}

// Checks each value's form and range by itself; how the values fit together is left to
// impossibility. Lines are looked up by key, so their order in the body does not matter.
SavedGame readBody(std::string_view text, long long format) {
  Body body(text);
  SavedGame game;
  game.point = body.word<SavePoint>("point", {{"roll", SavePoint::Roll}, {"choice", SavePoint::Choice}});
  game.playerCount = static_cast<int>(body.number("players", 2, kSeats));
  game.options.computerPlayers = static_cast<int>(body.number("computer", 0, kSeats));
  game.options.level = body.word<Level>("level", {{"easy", Level::Easy}, {"hard", Level::Hard}});
  // Format 2 brought the seating and seats lines. For an older save the seating keeps its default
  // and the kinds are worked out from the options, which is why those and the player count are
  // read first. An older save that does hold either line is refused by finish, since nothing takes
  // it.
  if (format >= 2) {
    game.options.seating = body.word<Seating>("seating", kSeatingWords);
    game.playerKind = kindsOf(body.take("seats", 1)[0], game.playerCount);
  } else {
    game.playerKind = laidOutKinds(game.options, game.playerCount);
  }
  game.show.speed = static_cast<int>(body.number("speed", 1, 4));
  game.show.marks = body.word<bool>("marks", {{"on", true}, {"off", false}});
  game.show.palette = body.word<machine::Palette>("palette", kPaletteWords);
  game.soundDisabled = body.switchedOff("sound");
  game.diceSoundOff = body.switchedOff("dice-sound");
  game.marbleSoundOff = body.switchedOff("marble-sound");
  game.errorSoundOff = body.switchedOff("error-sound");
  game.curSeat = static_cast<int>(body.number("turn", 1, kSeats));
  game.dieValue = static_cast<int>(body.number("die", 0, 6));
  game.rolledSix = static_cast<int>(body.number("six", 0, 1));
  for (int seat = 1; seat <= kSeats; ++seat) {
    const std::string prefix = "seat " + std::to_string(seat) + " ";
    const auto name = unescapeName(body.take(prefix + "name", 1)[0]);
    if (!name) throw Fault{"has a wrong '" + prefix + "name' line"};
    game.seatName[seat] = *name;
    const auto& cells = body.take(prefix + "marbles", kMarbles);
    for (int marble = 1; marble <= kMarbles; ++marble) {
      // The upper limit is 72 + 16 = 88, the last home cell, which leaves out the centre cell 89.
      const auto cell = number(cells[static_cast<std::size_t>(marble - 1)], 1, kLastBaseCell + 4 * kSeats);
      if (!cell) throw Fault{"has a wrong '" + prefix + "marbles' line"};
      game.marblePos[seat][marble] = static_cast<int>(*cell);
    }
    game.lastMarble[seat] = static_cast<int>(body.number(prefix + "last", 1, kMarbles));
    game.finishPlace[seat] = static_cast<int>(body.number(prefix + "place", 0, kSeats));
    // A seat with a place has finished; whether that fits its marbles is checked with the rest.
    game.seatFinished[seat] = game.finishPlace[seat] != 0 ? 1 : 0;
  }
  // Has to follow the last take, or lines not yet read would be reported as unknown.
  body.finish();
  return game;
}

// What a typed name can hold: no control code, and letters upper case.
bool typedName(const std::string& name) {
  // One to eight bytes. Spaces and bytes above 0x7F pass.
  if (name.empty() || name.size() > 8) return false;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || (c >= 'a' && c <= 'z')) return false;
  }
  return true;
}

// Could the game have been played to this point? The first fault found.
std::optional<std::string> impossibility(const SavedGame& game) {
  // Relies on the ranges readBody has enforced: the player count and the cells are used as indexes
  // here without another check.
  for (int player = 1; player <= game.playerCount; ++player) {
    if (!kindFits(game.options, game.playerCount, player, game.playerKind[player])) {
      return "player " + std::to_string(player) + " is seated as its options never seat anyone";
    }
  }
  std::array<int, kCells + 1> seatOnCell{};
  int placed = 0;
  for (int seat = 1; seat <= kSeats; ++seat) {
    const std::string which = "seat " + std::to_string(seat);
    const bool inPlay = seatInPlay(game.playerCount, seat);
    if (inPlay && !typedName(game.seatName[seat])) return which + " has no name a player could type";
    if (!inPlay && !game.seatName[seat].empty()) return which + " has a name but nobody plays it";
    int home = 0;
    for (int marble = 1; marble <= kMarbles; ++marble) {
      const int cell = game.marblePos[seat][marble];
      // A marble has one base cell of its own, so marble 1 standing on marble 2's base cell is
      // refused. The marbles of a seat nobody plays may stand nowhere else.
      const bool onBase = cell == baseCellOf(seat, marble);
      const bool onTrack = cell <= kTrackCells && cell != squareBehindStart(seat);
      const bool atHome = cell >= firstHomeCellOf(seat) && cell < firstHomeCellOf(seat) + kMarbles;
      if (!onBase && (!inPlay || !(onTrack || atHome))) {
        return which + " has a marble on cell " + std::to_string(cell) + ", which it cannot reach";
      }
      // Cells are shared by all seats in this table, so it catches two marbles of one seat as well
      // as marbles of different seats.
      if (seatOnCell[static_cast<std::size_t>(cell)] != 0) return "two marbles stand on cell " + std::to_string(cell);
      seatOnCell[static_cast<std::size_t>(cell)] = seat;
      if (atHome) ++home;
    }
    const bool finished = inPlay && home == kMarbles;
    if (finished) ++placed;
    // Checked both ways: a full home needs a place, and a place needs a full home.
    if ((game.finishPlace[seat] != 0) != finished) return which + "'s place does not match its home";
  }
  // As many seats hold a place as have finished, so finding each of 1..placed held once also rules
  // out gaps and higher numbers. With two seats finished, places 1 and 3 fail at place 2.
  for (int place = 1; place <= placed; ++place) {
    int holders = 0;
    for (int seat = 1; seat <= kSeats; ++seat) holders += game.finishPlace[seat] == place ? 1 : 0;
    if (holders != 1) return "the standings have no single seat in place " + std::to_string(place);
  }
  // The last seat is not played out: with four players, three full homes end the game.
  if (placed >= game.playerCount - 1) return "the game is over";
  if (!seatInPlay(game.playerCount, game.curSeat)) return "the turn is a seat nobody plays";
  // At the marble choice the die has stopped, so it must show 1..6 and rolledSix must agree with
  // it. At the roll point neither is checked, and a die of 0 is accepted.
  if (game.point == SavePoint::Choice && (game.dieValue == 0 || game.rolledSix != (game.dieValue == 6 ? 1 : 0))) {
    return "the roll shown is not a roll";
  }
  return std::nullopt;
}

}  // namespace

// The common reflected CRC-32, as used by zlib: it starts from all ones and ends with a
// complement. Changing any of this would make existing saves fail their checksum. "123456789"
// gives cbf43926.
std::uint32_t crc32(std::string_view bytes) {
  std::uint32_t crc = 0xFFFFFFFFU;
  for (const char c : bytes) {
    crc ^= static_cast<unsigned char>(c);
    // 0U - (crc & 1U) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // applied only when a 1 is shifted out.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1U) ^ (0xEDB88320U & (0U - (crc & 1U)));
  }
  return ~crc;
}

// Each key written here needs a matching read in readBody, or finish will refuse the save as
// holding an unknown line. seatFinished is not written, because readBody derives it from the
// place.
std::string writeSave(const SavedGame& game) {
  std::string body;
  // The space is written even before an empty value, which lets the reader tell an empty name from
  // a missing one.
  const auto line = [&body](std::string_view key, std::string_view value) {
    body.append(key).append(" ").append(value).append("\n");
  };
  line("point", game.point == SavePoint::Roll ? "roll" : "choice");
  line("players", std::to_string(game.playerCount));
  line("computer", std::to_string(game.options.computerPlayers));
  line("level", game.options.level == Level::Easy ? "easy" : "hard");
  for (const auto& [word, seating] : kSeatingWords) {
    if (seating == game.options.seating) line("seating", word);
  }
  std::string letters;
  // The second bound keeps the index inside playerKind whatever playerCount holds.
  for (int player = 1; player <= game.playerCount && player <= kSeats; ++player) {
    letters += kindLetter(game.playerKind[player]);
  }
  line("seats", letters);
  line("speed", std::to_string(game.show.speed));
  line("marks", game.show.marks ? "on" : "off");
  for (const auto& [word, palette] : kPaletteWords) {
    if (palette == game.show.palette) line("palette", word);
  }
  line("sound", onOff(game.soundDisabled));
  line("dice-sound", onOff(game.diceSoundOff));
  line("marble-sound", onOff(game.marbleSoundOff));
  line("error-sound", onOff(game.errorSoundOff));
  line("turn", std::to_string(game.curSeat));
  line("die", std::to_string(game.dieValue));
  line("six", std::to_string(game.rolledSix));
  for (int seat = 1; seat <= kSeats; ++seat) {
    const std::string prefix = "seat " + std::to_string(seat) + " ";
    line(prefix + "name", escapeName(game.seatName[seat]));
    std::string cells;
    for (int marble = 1; marble <= kMarbles; ++marble) {
      cells.append(marble == 1 ? "" : " ").append(std::to_string(game.marblePos[seat][marble]));
    }
    line(prefix + "marbles", cells);
    line(prefix + "last", std::to_string(game.lastMarble[seat]));
    line(prefix + "place", std::to_string(game.finishPlace[seat]));
  }
  // Length and checksum cover the body alone, from the byte after the header's newline.
  return std::string(kMagic) + " " + std::to_string(kSaveFormat) + " " + std::to_string(body.size()) + " " +
         hex8(crc32(body)) + "\n" + body;
}

SaveReading readSave(std::string_view bytes) {
  try {
    if (bytes.empty()) throw Fault{"is empty"};
    if (bytes.size() > kMaxSaveBytes) {
      throw Fault{"is too large to be a saved game (" + std::to_string(bytes.size()) + " bytes)"};
    }
    const std::size_t headerEnd = bytes.find('\n');
    const std::string_view header = bytes.substr(0, headerEnd);
    const std::vector<std::string_view> parts = words(header);
    if (parts[0] != kMagic) {
      // A file cut inside its first word is still ours.
      if (headerEnd == std::string_view::npos && kMagic.substr(0, bytes.size()) == bytes) throw Fault{"is cut short"};
      throw Fault{"is not a saved game of quendarilo"};
    }
    if (parts.size() < 2) throw Fault{headerEnd == std::string_view::npos ? "is cut short" : "has a damaged header"};
    // The format is judged before the rest of the header, so a save from a newer format is
    // reported as such even if its header has other parts.
    const auto format = number(parts[1], 0, 999999);
    if (!format) throw Fault{"has a damaged header"};
    if (*format > kSaveFormat) {
      throw Fault{"was saved by a newer quendarilo (format " + std::to_string(*format) + "; this one reads format " +
                  std::to_string(kSaveFormat) + ")"};
    }
    if (*format < kOldestSaveFormat) throw Fault{"is in an unknown format (" + std::to_string(*format) + ")"};
    // Past this point headerEnd is a real position, which the substr for the body depends on.
    if (headerEnd == std::string_view::npos) throw Fault{"is cut short"};
    // Exactly eight hex digits also means that expected, built up below, fills its 32 bits without
    // overflowing.
    if (parts.size() != 4 || parts[3].size() != 8) throw Fault{"has a damaged header"};
    const auto length = number(parts[2], 0, kMaxSaveBytes);
    std::uint32_t expected = 0;
    for (const char c : parts[3]) {
      const int digit = hexDigit(c);
      if (digit < 0) throw Fault{"has a damaged header"};
      expected = expected * 16U + static_cast<std::uint32_t>(digit);
    }
    if (!length) throw Fault{"has a damaged header"};
    const std::string_view body = bytes.substr(headerEnd + 1);
    const auto want = static_cast<std::size_t>(*length);
    // Length is compared before the checksum so that a truncated file gets the more precise
    // message.
    if (body.size() < want) {
      throw Fault{"is cut short (" + std::to_string(body.size()) + " of " + std::to_string(want) + " bytes)"};
    }
    if (body.size() > want) {
      throw Fault{"is damaged (" + std::to_string(body.size() - want) + " bytes more than its header says)"};
    }
    // Comes before any parsing, so accidental damage is reported as damage and not as some odd
    // line. A matching checksum does not make the values sensible, so readBody and impossibility
    // still check them.
    if (crc32(body) != expected) throw Fault{"is damaged (its checksum does not match)"};
    SavedGame game = readBody(body, *format);
    if (const auto fault = impossibility(game)) throw Fault{"holds a game that cannot be: " + *fault};
    return {std::move(game), {}};
  } catch (const Fault& fault) {
    // Only a Fault becomes a problem text; any other exception, such as a failed allocation,
    // passes on to the caller.
    return {std::nullopt, fault.text};
  }
}

}  // namespace quendarilo

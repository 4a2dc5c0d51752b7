// A game in progress as it is kept between runs: the values a game needs to
// go on where it stopped, and their bytes.
//
// The bytes are text a player can read: a header line
//   QUENDARILO-SAVE <format> <body length> <CRC-32 of the body, 8 hex digits>
// then the body, one "key value" line each. Reading checks everything before
// it gives back a game: the header, the length, the checksum, every key once,
// and that the game could have been played (marbles on cells they can reach,
// no two on one cell, the standings matching the homes). Any fault is one
// short sentence, never a half-read game and never an exception.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "machine/colours.h"
#include "machine/save_store.h"
#include "state/game_state.h"
#include "state/options.h"

namespace quendarilo {

// Format 2 adds where the people sit and who plays each player; format 1
// (everyone at one keyboard, the last "computer" players the computer's) is
// still read.
inline constexpr int kSaveFormat = 2;
inline constexpr int kOldestSaveFormat = 1;
using machine::kMaxSaveBytes;

// Where the game waited when it was kept: at the roll prompt (the die not yet
// rolled) or at the marble choice (the roll on the screen).
enum class SavePoint { Roll, Choice };

// How the program ran and showed the game; a resumed game runs and looks the same.
struct ShowOptions {
  int speed = 1;
  bool marks = false;
  machine::Palette palette = machine::Palette::kExact;
  friend bool operator==(const ShowOptions&, const ShowOptions&) = default;
};

struct SavedGame {
  SavePoint point = SavePoint::Roll;
  GameOptions options;
  ShowOptions show;
  int playerCount = 0;
  std::array<SeatKind, kSeats + 1> playerKind{};  // by player; Here beyond the count
  std::array<std::string, kSeats + 1> seatName{};
  MarbleTable marblePos{};
  SeatTable seatFinished{};
  SeatTable finishPlace{};  // 1.. in the order the seats finished, 0 without a place
  SeatTable lastMarble{};
  int curSeat = 0;
  int dieValue = 0;  // the roll shown, at the marble choice
  int rolledSix = 0;
  int soundDisabled = 0;
  int diceSoundOff = 0;
  int marbleSoundOff = 0;
  int errorSoundOff = 0;
  friend bool operator==(const SavedGame&, const SavedGame&) = default;
};

std::string writeSave(const SavedGame& game);

struct SaveReading {
  std::optional<SavedGame> game;
  std::string problem;  // what is wrong, to follow the file's name: "is cut short (...)"
};
SaveReading readSave(std::string_view bytes);

// The CRC-32 of zlib and PNG (reflected, polynomial 0xEDB88320).
std::uint32_t crc32(std::string_view bytes);

}  // namespace quendarilo

// Choices made on the command line that shape the game. A restart keeps
// them; without any option the game is exactly the one for people alone.
#pragma once

namespace quendarilo {

// How strongly the computer plays.
enum class Level { Easy, Hard };

// Where the people sit: all at this keyboard, or (a hosted game) player 1
// here and every other player at a device of their own.
enum class Seating { OneKeyboard, Hosted };

struct GameOptions {
  // The last this many players of the count chosen are played by the
  // computer; at least the count means every player is.
  int computerPlayers = 0;
  Level level = Level::Hard;
  Seating seating = Seating::OneKeyboard;
  friend bool operator==(const GameOptions&, const GameOptions&) = default;
};

}  // namespace quendarilo

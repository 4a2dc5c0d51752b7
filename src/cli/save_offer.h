// What the start panel says of the game kept from an earlier visit: the game
// to go on with and a line about it, or why the kept bytes cannot be played.
//
// Rules:
// - Nothing kept: no game, and no line unless going on was asked for.
// - Bytes that readSave takes: the game, and a line with the players in seat
//   order and whose turn it is.
// - Bytes it refuses: no game, and one line that says what is wrong.
// - Names are shown as the screen shows them (code page 437), in UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "state/saved_game.h"

namespace quendarilo::cli {

struct SaveOffer {
  std::optional<SavedGame> game;
  std::string line;
};

// `kept` is what the store holds (nothing at all: nullopt); `asked` whether
// the player asked to go on with it.
SaveOffer offerSavedGame(std::optional<std::string_view> kept, bool asked);

}  // namespace quendarilo::cli

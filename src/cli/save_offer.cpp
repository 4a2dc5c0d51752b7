/*
 * Decodes a kept save and words the outcome for the player, leaving the offer's game empty on the
 * paths where there is nothing to go on with.
 */
#include "cli/save_offer.h"

#include <vector>

#include "machine/cp437.h"

namespace quendarilo::cli {

namespace {

// "ANN", "ANN and BOB", "ANN, BOB and CPU 1".
std::string listed(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The last name is tested for first, so two names are joined by the word alone and a single
    // name stands bare.
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text += names[i];
  }
  return text;
}

}  // namespace

SaveOffer offerSavedGame(std::optional<std::string_view> kept, bool asked) {
  SaveOffer offer;
  if (!kept) {
    if (asked) offer.line = "This browser holds no saved game to go on with.";
    return offer;
  }
  SaveReading reading = readSave(*kept);
  if (!reading.game) {
    offer.line = "The saved game in this browser cannot be read: it " + reading.problem + ".";
    return offer;
  }
  const SavedGame& game = *reading.game;
  std::vector<std::string> names;
  for (int seat = 1; seat <= kSeats; ++seat) {
    if (seatInPlay(game.playerCount, seat)) names.push_back(machine::cp437ToUtf8(game.seatName[seat]));
  }
  const std::string turn = machine::cp437ToUtf8(game.seatName[game.curSeat]);
  offer.line =
      listed(names) + ": " +
      (game.point == SavePoint::Roll ? turn + " to roll."
                                     : turn + " rolled a " + std::to_string(game.dieValue) + " and picks a marble.");
  // Moved only now, because the line above is built through a reference into this reading.
  offer.game = std::move(reading.game);
  return offer;
}

}  // namespace quendarilo::cli

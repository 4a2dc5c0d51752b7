// What the start panel says of a kept game: the players and whose turn for
// one it can go on with, what is wrong for bytes it cannot.
#include "cli/save_offer.h"
#include "state/seats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quendarilo::cli {
namespace {

// Two players (seats 1 and 3), one of them typed with a code-page letter,
// early in the game.
SavedGame twoPlayers() {
  SavedGame game;
  game.playerCount = 2;
  game.options = {.computerPlayers = 1, .level = Level::Hard};
  // Index 0 is unused, since seats count from 1. The byte 0x82 is é in code page 437, and the
  // escape ends at V only because V is no hex digit.
  game.seatName = {"", "\x82VA", "", "CPU 1", ""};
  game.marblePos[1] = {0, 57, 58, 59, 60};
  game.marblePos[2] = {0, 61, 62, 63, 64};
  game.marblePos[3] = {0, 65, 66, 67, 68};
  game.marblePos[4] = {0, 69, 70, 71, 72};
  game.lastMarble = {0, 1, 1, 1, 1};
  game.curSeat = 3;
  // Worked out from the options and the player count, so both must be set before this.
  game.playerKind = laidOutKinds(game.options, game.playerCount);
  return game;
}

TEST(SaveOffer, AKeptGameIsOfferedWithItsPlayersAndWhoseTurn) {
  SavedGame four = twoPlayers();
  four.playerCount = 4;
  // The copy still holds the kinds laid out for two players, so they are laid out again for four.
  four.playerKind = laidOutKinds(four.options, four.playerCount);
  four.seatName = {"", "ANN", "BOB", "CY", "DI"};
  four.curSeat = 2;
  four.point = SavePoint::Choice;
  four.dieValue = 6;
  four.rolledSix = 1;
  four.marblePos[2][1] = 22;
  const std::vector<std::pair<SavedGame, std::string>> cases = {
      {twoPlayers(), "\u00E9VA and CPU 1: CPU 1 to roll."},
      {four, "ANN, BOB, CY and DI: BOB rolled a 6 and picks a marble."},
  };
  for (const auto& [game, line] : cases) {
    const std::string bytes = writeSave(game);
    const SaveOffer offer = offerSavedGame(bytes, false);
    // Stops here on a refusal, because the next check dereferences the optional; the offer's line
    // then tells the reason.
    ASSERT_TRUE(offer.game.has_value()) << offer.line;
    // The game keeps its name bytes as saved, while the line shows the same name in UTF-8.
    EXPECT_EQ(*offer.game, game);
    EXPECT_EQ(offer.line, line);
  }
}

TEST(SaveOffer, BytesThatCannotBeReadOfferNoGameAndSayWhy) {
  std::string damaged = writeSave(twoPlayers());
  // One flipped bit near the end leaves the length and the header as written, so the checksum is
  // what gives the damage away.
  damaged[damaged.size() - 2] ^= 1;
  // Has no game after its header, yet the format number must be the complaint.
  const std::string newer = "QUENDARILO-SAVE 3 0 00000000\n";
  // One byte over the limit, 65536 + 1 = 65537; the size is reported although the content is no
  // save either.
  const std::string tooLarge(machine::kMaxSaveBytes + 1, 'x');
  const std::vector<std::pair<std::string, std::string>> cases = {
      {damaged, "The saved game in this browser cannot be read: it is damaged (its checksum does not match)."},
      {newer,
       "The saved game in this browser cannot be read: it was saved by a newer quendarilo (format 3; this one "
       "reads format 2)."},
      {"", "The saved game in this browser cannot be read: it is empty."},
      {tooLarge, "The saved game in this browser cannot be read: it is too large to be a saved game (65537 bytes)."},
  };
  for (const auto& [bytes, line] : cases) {
    // Unreadable bytes are reported whether or not going on was asked, unlike an absent save.
    for (const bool asked : {false, true}) {
      const SaveOffer offer = offerSavedGame(bytes, asked);
      EXPECT_FALSE(offer.game.has_value());
      EXPECT_EQ(offer.line, line);
    }
  }
}

TEST(SaveOffer, NothingKeptIsSaidOnlyWhenGoingOnWasAsked) {
  // No value means nothing is kept, which differs from the kept but empty string above.
  EXPECT_EQ(offerSavedGame(std::nullopt, false).line, "");
  EXPECT_FALSE(offerSavedGame(std::nullopt, false).game.has_value());
  const SaveOffer asked = offerSavedGame(std::nullopt, true);
  EXPECT_FALSE(asked.game.has_value());
  EXPECT_EQ(asked.line, "This browser holds no saved game to go on with.");
}

}  // namespace
}  // namespace quendarilo::cli

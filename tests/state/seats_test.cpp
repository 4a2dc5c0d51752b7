// The seats model as a table: who plays each player for every count and
// computer count, at one keyboard and in a hosted game, and the kinds a
// running game may change to.
#include "state/seats.h"

#include <gtest/gtest.h>

#include <string>

namespace quendarilo {
namespace {

std::string letters(const PlayerKinds& kinds) {
  std::string text;
  for (int player = 1; player <= kSeats; ++player) text += kindLetter(kinds[player]);
  return text;
}

TEST(Seats, TheLastComputerPlayersOfTheCountAndEveryoneElseHereOrRemote) {
  struct Case {
    int players;
    int computers;
    const char* oneKeyboard;  // all four places: beyond the count is Here
    const char* hosted;
  };
  const Case cases[] = {
      {2, 0, "HHHH", "HRHH"}, {2, 1, "HCHH", "HCHH"}, {2, 2, "CCHH", "CCHH"}, {2, 4, "CCHH", "CCHH"},
      {3, 0, "HHHH", "HRRH"}, {3, 1, "HHCH", "HRCH"}, {3, 2, "HCCH", "HCCH"}, {3, 3, "CCCH", "CCCH"},
      {3, 4, "CCCH", "CCCH"}, {4, 0, "HHHH", "HRRR"}, {4, 1, "HHHC", "HRRC"}, {4, 2, "HHCC", "HRCC"},
      {4, 3, "HCCC", "HCCC"}, {4, 4, "CCCC", "CCCC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.players) + " players, " + std::to_string(c.computers) + " computers");
    const GameOptions one{.computerPlayers = c.computers};
    const GameOptions hosted{.computerPlayers = c.computers, .seating = Seating::Hosted};
    EXPECT_EQ(letters(laidOutKinds(one, c.players)), c.oneKeyboard);
    EXPECT_EQ(letters(laidOutKinds(hosted, c.players)), c.hosted);
    // --computer N names its computers CPU 1.. in order, as it always has.
    const PlayerKinds kinds = laidOutKinds(one, c.players);
    int number = 0;
    for (int player = 1; player <= c.players; ++player) {
      if (kinds[player] == SeatKind::Computer) {
        EXPECT_EQ(computerName(kinds, player), "CPU " + std::to_string(++number));
      }
    }
  }
}

TEST(Seats, OnlyARemotePlayersSeatMayGoToTheComputerAndBack) {
  const GameOptions hosted{.computerPlayers = 1, .seating = Seating::Hosted};
  // HRRC: players 2 and 3 may be the computer's while away.
  EXPECT_TRUE(kindFits(hosted, 4, 2, SeatKind::Computer));
  EXPECT_TRUE(kindFits(hosted, 4, 3, SeatKind::Remote));
  EXPECT_FALSE(kindFits(hosted, 4, 1, SeatKind::Computer));
  EXPECT_FALSE(kindFits(hosted, 4, 1, SeatKind::Remote));
  EXPECT_FALSE(kindFits(hosted, 4, 4, SeatKind::Remote));
  EXPECT_FALSE(kindFits(hosted, 4, 2, SeatKind::Here));
  EXPECT_FALSE(kindFits(hosted, 3, 4, SeatKind::Here));  // beyond the count
  EXPECT_FALSE(kindFits(GameOptions{}, 2, 2, SeatKind::Computer));
  // A seat the computer took over counts among the computers by its place.
  const PlayerKinds kinds = {SeatKind::Here, SeatKind::Here, SeatKind::Computer, SeatKind::Remote, SeatKind::Computer};
  EXPECT_EQ(computerName(kinds, 2), "CPU 1");
  EXPECT_EQ(computerName(kinds, 4), "CPU 2");
  for (const char letter : {'H', 'R', 'C'}) EXPECT_EQ(kindLetter(*kindOfLetter(letter)), letter);
  for (const char letter : {'h', 'X', ' ', '\0'}) EXPECT_FALSE(kindOfLetter(letter).has_value());
}

}  // namespace
}  // namespace quendarilo

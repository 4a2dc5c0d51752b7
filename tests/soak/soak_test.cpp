// Whole programs played by a restless player on the headless machine: the
// invariants hold at every present, every game ends, and every kind of
// interruption was met on the way. The long run is bench/soak.
#include <gtest/gtest.h>

#include <iostream>

#include "soak/soak_driver.h"

namespace quendarilo::soak {
namespace {

TEST(Soak, WholeGamesWithRandomKeysKeepEveryInvariant) {
  Figures total;
  for (std::uint64_t seed : {11U, 12U, 13U, 14U}) {
    const Figures figures = soak(40, seed);
    for (const std::string& fault : figures.faults) ADD_FAILURE() << "seed " << seed << ": " << fault;
    total.add(figures);
  }
  std::cout << "games " << total.gamesFinished << " (2/3/4 players: " << total.gamesByPlayers[2] << "/"
            << total.gamesByPlayers[3] << "/" << total.gamesByPlayers[4] << "), rolls " << total.rolls << ", restarts "
            << total.restarts << ", function keys " << total.functionKeys << ", quits declined " << total.quitDeclined
            << ", programs ended " << total.programsEnded << ", checks " << total.checks << "\n";
  EXPECT_EQ(total.gamesFinished, 160);
  // The run met every path it is meant to shake.
  for (int players = 2; players <= 4; ++players) EXPECT_GT(total.gamesByPlayers[players], 0) << players;
  EXPECT_GT(total.restarts, 0);
  EXPECT_GT(total.newGameDeclined, 0);
  EXPECT_GT(total.quitDeclined, 0);
  EXPECT_GT(total.namesRefused, 0);
  EXPECT_GT(total.programsEnded, 1);
  EXPECT_GT(total.checks, total.rolls);
}

TEST(Soak, ComputerSeatsUnderRandomKeysKeepEveryInvariant) {
  Figures total;
  for (std::uint64_t seed : {21U, 22U}) {
    const Figures figures = soak(30, seed, true);
    for (const std::string& fault : figures.faults) ADD_FAILURE() << "seed " << seed << ": " << fault;
    total.add(figures);
  }
  EXPECT_EQ(total.gamesFinished, 60);
  for (int players = 2; players <= 4; ++players) EXPECT_GT(total.gamesByPlayers[players], 0) << players;
  EXPECT_GT(total.restarts, 0);
  EXPECT_GT(total.quitDeclined, 0);
  EXPECT_GT(total.programsEnded, 1);
}

TEST(Soak, TheSameSeedPlaysTheSameGames) {
  const Figures first = soak(5, 99);
  const Figures second = soak(5, 99);
  EXPECT_EQ(first.rolls, second.rolls);
  EXPECT_EQ(first.functionKeys, second.functionKeys);
  EXPECT_EQ(first.restarts, second.restarts);
}

// The checks must be able to fail: broken positions, one fault each.
TEST(Soak, PositionChecksCatchBrokenPositions) {
  platform::Headless headless;
  Game game(headless.machine());
  game.state.seatCount = kSeats;
  game.state.marbleCount = kMarbles;
  game.loadColourTable();
  game.drawBoard();
  GameState clean = game.state;
  clean.playerCount = 3;
  ASSERT_TRUE(positionFaults(clean, true).empty());

  struct Case {
    const char* what;
    void (*breakIt)(GameState&);
    bool betweenMoves;
  };
  const Case cases[] = {
      {"on another seat's home", [](GameState& s) { s.marblePos[1][1] = s.homeCell[2][1]; }, false},
      {"on another marble's base cell", [](GameState& s) { s.marblePos[1][1] = s.baseCell[1][2]; }, false},
      {"on the centre", [](GameState& s) { s.marblePos[2][3] = kCentreCell; }, false},
      {"seat out of play on the track", [](GameState& s) { s.marblePos[4][1] = 5; }, false},
      {"two on one track cell between moves",
       [](GameState& s) {
         s.marblePos[1][1] = 9;
         s.marblePos[2][1] = 9;
       },
       true},
      {"finished with three home",
       [](GameState& s) {
         for (int m = 1; m <= 3; ++m) s.marblePos[3][m] = s.homeCell[3][m];
         s.seatFinished[3] = 1;
       },
       false},
  };
  for (const Case& c : cases) {
    GameState broken = clean;
    c.breakIt(broken);
    EXPECT_EQ(positionFaults(broken, c.betweenMoves).size(), 1U) << c.what;
  }
  // A capture in progress: two marbles meet on a cell only while a move is carried out.
  GameState capture = clean;
  capture.marblePos[1][1] = 9;
  capture.marblePos[2][1] = 9;
  EXPECT_TRUE(positionFaults(capture, false).empty());
}

}  // namespace
}  // namespace quendarilo::soak

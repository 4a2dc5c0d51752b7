// Whole programs played by a restless player or a key masher on the headless
// machine: the invariants hold at every present, every game ends, and every
// kind of interruption was met on the way; and the invariants themselves can
// fail. The long run is bench/soak.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

#include "soak/soak_driver.h"
#include "support/screens_fixture.h"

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

// Random keys, function keys included, pressed wherever the game waits:
// the pages, the key traps and the border stay in the states the game can
// reach, the board comes back whenever play goes on, and the game keeps
// reading keys.
TEST(Soak, RandomKeysThroughWholeGamesNeverBreakThePagesOrTheKeys) {
  Figures total;
  for (std::uint64_t seed : {1U, 2U, 3U}) {
    const Figures figures = mashKeys(40000, seed);
    for (const std::string& fault : figures.faults) ADD_FAILURE() << "seed " << seed << ": " << fault;
    EXPECT_EQ(figures.keysPressed, 40000) << "seed " << seed;
    total.add(figures);
  }
  std::cout << "finished games " << total.gamesFinished << ", quits " << total.programsEnded << ", checks "
            << total.checks << "\n";
  // Whole games were played, and quitting was reached too.
  EXPECT_GE(total.gamesFinished, 3);
  EXPECT_GE(total.programsEnded, 1);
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
  headless::Headless headless;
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
      {"finished out of play", [](GameState& s) { s.seatFinished[4] = 1; }, false},
      {"finished flag other than 1",
       [](GameState& s) {
         for (int m = 1; m <= kMarbles; ++m) s.marblePos[3][m] = s.homeCell[3][m];
         s.seatFinished[3] = 2;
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

// The page and key checks must be able to fail as well: the game as it
// waits for its first roll, then one thing broken at a time, each caught with
// the fault that names it.
TEST(Soak, PlayChecksCatchBrokenScreens) {
  struct Case {
    const char* what;
    void (*breakIt)(testing::ScreensFixture&);
    const char* fault;
  };
  const Case cases[] = {
      {"F8 on", [](testing::ScreensFixture& f) { f.machine().functionKeyOn(8); }, "F8 or F9 is on"},
      {"help flag on the board", [](testing::ScreensFixture& f) { f.game.state.helpShowing = 1; },
       "board shown with the help flag set"},
      {"blue border on the board", [](testing::ScreensFixture& f) { f.machine().setColor(7, 0, 1); }, "border colour 1"},
      {"the help page without its flag",
       [](testing::ScreensFixture& f) {
         f.game.screenKeysOff();
         f.machine().selectPages(helpPage, helpPage);
       },
       "help page shown without the help flag"},
      {"an empty question page",
       [](testing::ScreensFixture& f) {
         f.game.allKeysOff();
         f.machine().selectPages(dialogPage, dialogPage);
       },
       "question page without a question"},
      {"the setup page in play", [](testing::ScreensFixture& f) { f.machine().selectPages(setupPage, setupPage); },
       "a page play never shows"},
      {"F1 live with a hidden page active",
       [](testing::ScreensFixture& f) { f.machine().selectPages(coverPage, boardPage); }, "F1 live off the board"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::ScreensFixture f;
    f.startPlay();
    ASSERT_EQ(testing::playFaults(f.game.state, f.machine()), std::vector<std::string>{});
    c.breakIt(f);
    const std::vector<std::string> faults = testing::playFaults(f.game.state, f.machine());
    EXPECT_TRUE(std::any_of(faults.begin(), faults.end(),
                            [&](const std::string& fault) { return fault.starts_with(c.fault); }))
        << ::testing::PrintToString(faults);
  }
}

}  // namespace
}  // namespace quendarilo::soak

// The turn cycle as scenarios: who rolls when, extra turns after a six, the
// end of a game in the middle of a pass, and the die itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/games_support.h"

namespace quendarilo::testing {
namespace {

using Roll = Player::Roll;

struct TurnsFixture : BoardFixture {
  // Runs the turn cycle until `player` stops it; false if it ended otherwise.
  bool run() {
    try {
      game.turnCycle();
    } catch (const StopRun&) {
      return true;
    }
    return false;
  }
  void bringHome(int seat) {
    for (int m = 1; m <= kMarbles; ++m) put(seat, m, game.state.homeCell[seat][m]);
  }
};

std::vector<int> seatsOf(const std::vector<Roll>& rolls) {
  std::vector<int> seats;
  for (const Roll& roll : rolls) seats.push_back(roll.seat);
  return seats;
}

TEST(TurnCycle, SeatsInPlayRollInSeatOrderFromTheRollOffWinner) {
  struct Case {
    const char* what;
    int players;
    int firstSeat;
    std::vector<int> seats;
  };
  const std::vector<Case> cases = {
      {"three players, seat 3 won: the first pass is seat 3 alone", 3, 3, {3, 1, 2, 3, 1, 2, 3}},
      {"two players: seats 2 and 4 never roll", 2, 1, {1, 3, 1, 3, 1, 3}},
      {"two players, seat 3 won", 2, 3, {3, 1, 3, 1}},
      {"four players, seat 2 won", 4, 2, {2, 3, 4, 1, 2, 3, 4, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TurnsFixture f;
    f.prepare(c.players);
    f.game.state.firstSeat = c.firstSeat;
    Player player(f);
    // Threes while every marble is in the base: nobody can move.
    player.nextFace = faces(std::vector<int>(c.seats.size(), 3));
    ASSERT_TRUE(f.run());
    EXPECT_EQ(seatsOf(player.rolls), c.seats);
    EXPECT_EQ(player.noMoveMessages, static_cast<int>(c.seats.size()));
  }
}

TEST(TurnCycle, SixesWithAMoveGiveAnotherRollWithoutLimit) {
  TurnsFixture f;
  f.prepare(2);
  f.game.state.firstSeat = 1;
  Player player(f);
  player.nextFace = faces({6, 6, 6, 2, 4});
  ASSERT_TRUE(f.run());
  // Out of the base, two steps on the track, then a 2: the turn passes.
  EXPECT_EQ(player.rolls, (std::vector<Roll>{{1, 6}, {1, 6}, {1, 6}, {1, 2}, {3, 4}}));
  EXPECT_EQ(f.game.state.marblePos[1][1], 1 + 6 + 6 + 2);
  EXPECT_EQ(player.noMoveMessages, 1);  // seat 3's 4
}

TEST(TurnCycle, ASixWithoutAMovePassesTheTurnOn) {
  TurnsFixture f;
  f.prepare(3);
  // Three marbles home, the fourth on its entry square: a 6 overshoots.
  f.put(1, 1, 76);
  f.put(1, 2, 75);
  f.put(1, 3, 74);
  f.put(1, 4, 55);
  f.game.state.lastMarble[1] = 1;
  f.game.state.firstSeat = 1;
  Player player(f);
  player.nextFace = faces({6, 2});
  ASSERT_TRUE(f.run());
  EXPECT_EQ(player.rolls, (std::vector<Roll>{{1, 6}, {2, 2}}));
  EXPECT_EQ(player.noMoveMessages, 2);
  // A turn without a move steps the seat's last marble back by one.
  EXPECT_EQ(f.game.state.lastMarble[1], 4);
  EXPECT_EQ(f.game.state.marblePos[1][4], 55);
}

TEST(TurnCycle, ASeatFinishingWithASixRollsOnceMoreInVainAndIsSkippedAfter) {
  TurnsFixture f;
  f.prepare(3);
  f.put(1, 2, 74);
  f.put(1, 3, 75);
  f.put(1, 4, 76);
  f.put(1, 1, 50);
  f.game.state.firstSeat = 1;
  Player player(f);
  player.nextFace = faces({6, 5, 3, 3, 3, 3});
  ASSERT_TRUE(f.run());
  EXPECT_EQ(player.rolls, (std::vector<Roll>{{1, 6}, {1, 5}, {2, 3}, {3, 3}, {2, 3}, {3, 3}}));
  EXPECT_EQ(f.game.state.seatFinished[1], 1);
  EXPECT_EQ(f.game.state.finishedCount, 1);
  EXPECT_EQ(f.row(7).substr(21, 9), "1st - ANN");
  EXPECT_EQ(f.game.state.gameOver, 0);
}

TEST(TurnCycle, TheLastPlaceEndsThePassAtOnceAndAsksToQuit) {
  TurnsFixture f;
  f.prepare(3);
  GameState& s = f.game.state;
  // Seat 2 has first place; seat 1 finishes now with a 6, in the middle of a pass.
  f.bringHome(2);
  s.curSeat = 2;
  f.game.updateStandings();
  f.put(1, 2, 74);
  f.put(1, 3, 75);
  f.put(1, 4, 76);
  f.put(1, 1, 50);
  s.firstSeat = 1;

  Player player(f);
  player.nextFace = faces({6, 1, 1});
  std::vector<std::string> standings;
  int questions = 0;
  player.atQuitQuestion = [&] {
    ++questions;
    for (int r : {7, 9, 11}) standings.push_back(f.row(r).substr(21, 9));
    EXPECT_EQ(s.gameOver, 0);
    EXPECT_EQ(s.afterGame, 1);
    f.headless.press(machine::Key::ordinary('n'));
  };
  EXPECT_FALSE(f.run());  // the "no" answer returns from the cycle

  EXPECT_EQ(questions, 1);
  // Neither the six's extra roll nor seat 3 comes.
  EXPECT_EQ(player.rolls, (std::vector<Roll>{{1, 6}}));
  EXPECT_EQ(standings, (std::vector<std::string>{"1st - BOB", "2nd - ANN", "3rd - CY "}));
}

TEST(Die, RollLineAndPromptOnTheStatusPanel) {
  TurnsFixture f;
  f.prepare(4);
  GameState& s = f.game.state;
  s.curSeat = 1;
  std::string spinning21;
  std::string spinning23;
  f.headless.setPresentHook([&](const machine::Console&) {
    if (spinning23.empty() && f.headless.shows("<Press any key>")) {
      spinning21 = f.row(21);
      spinning23 = f.row(23);
    }
  });
  f.rolls({6});
  f.headless.pressWhenShown("<Press any key>", machine::Key::extended(machine::scan::kDown));
  f.game.rollDie();

  EXPECT_EQ(spinning21.substr(12, 5), "ANN'S");
  EXPECT_EQ(spinning21.substr(22, 7), "  Roll!");
  EXPECT_EQ(spinning23.substr(13, 15), "<Press any key>");
  EXPECT_EQ(s.dieValue, 6);
  EXPECT_EQ(s.rolledSix, 1);
  EXPECT_EQ(f.row(21).substr(2, 35), "        ANN      Rolled a   6      ");
  EXPECT_EQ(f.row(23).substr(2, 35), std::string(35, ' '));
  EXPECT_EQ(f.cell(boardPage, 21, 11).attr, machine::makeAttr(1, 0));
  EXPECT_EQ(f.cell(boardPage, 21, 20).attr, machine::makeAttr(7, 0));
  EXPECT_EQ(f.cell(boardPage, 21, 31).attr, machine::makeAttr(1, 0));
  // The dice sound: A, C, D five times.
  EXPECT_EQ(f.headless.tones().size(), 15U);
}

TEST(Die, AFunctionKeyRunsItsHandlerAndTheDieSpinsOn) {
  TurnsFixture f;
  f.prepare(2);
  GameState& s = f.game.state;
  s.curSeat = 3;
  f.game.drawHelpPage();
  f.game.installKeyTraps();
  f.machine().selectPages(boardPage, boardPage);
  f.game.allKeysOn();
  f.rolls({5});
  // F3 switches every sound off; only the letter after it stops the die.
  f.headless.pressWhenShown("<Press any key>", machine::functionKey(3));
  f.headless.press(machine::Key::ordinary('k'));
  f.game.rollDie();
  EXPECT_EQ(s.soundDisabled, 1);
  EXPECT_EQ(s.dieValue, 5);
  EXPECT_TRUE(f.headless.tones().empty());  // the dice sound obeys the switch at once
  EXPECT_EQ(f.console().visualPage(), boardPage);
  EXPECT_NE(f.row(21).find("CY       Rolled a   5"), std::string::npos);
}

TEST(Die, KeysTypedBeforeThePromptOrDuringAMoveDoNotStopIt) {
  TurnsFixture f;
  f.prepare(2);
  GameState& s = f.game.state;
  f.put(1, 1, 10);
  s.curSeat = 1;
  // Keys typed while the previous turn's move ran.
  f.headless.type("xy\r ");
  f.machine().pauseUnits(1);
  f.rolls({4});
  f.headless.pressWhenShown("<Press any key>", machine::Key::ordinary('k'));
  f.headless.pressWhenShown("<Enter to move>", machine::Key::ordinary('\r'));
  bool strayPressed = false;
  f.headless.setPresentHook([&](const machine::Console&) {
    const int pos = s.marblePos[1][1];
    if (!strayPressed && pos > 10 && pos < 14) {
      strayPressed = true;
      f.headless.type("\r \r7");
    }
  });
  f.game.rollDie();
  EXPECT_EQ(s.dieValue, 4);
  f.game.selectMove();
  f.game.allKeysOff();
  f.game.dispatchMove();
  f.game.allKeysOn();
  EXPECT_TRUE(strayPressed);
  EXPECT_EQ(s.marblePos[1][1], 14);
  // The next roll waits for a key pressed after its prompt: none comes.
  EXPECT_THROW(f.game.rollDie(), headless::ScriptStalled);
  EXPECT_TRUE(f.headless.shows("<Press any key>"));
  EXPECT_EQ(s.marblePos[1][1], 14);
}

}  // namespace
}  // namespace quendarilo::testing

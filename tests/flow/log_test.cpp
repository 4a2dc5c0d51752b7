// The game's log on the headless machine: a whole game's lines against what
// the game did, worked out from its state between rolls, line for line.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "state/log_lines.h"
#include "support/games_support.h"

namespace quendarilo::testing {
namespace {

// One roll as the test saw it, with a copy of the whole state taken before its marble moves. The
// same copy is the after state of the previous roll, so each move is worked out from two
// neighbouring entries.
struct Turn {
  int seat = 0;
  int face = 0;
  bool rollOff = false;
  GameState before;
};

// Checks the cell against all of the seat's base cells, not just the one that belongs to the
// marble being moved.
bool inBase(const GameState& s, int seat, int cell) {
  for (int marble = 1; marble <= kMarbles; ++marble) {
    if (s.baseCell[seat][marble] == cell) return true;
  }
  return false;
}

// The lines one roll should have given, from the state before and after it.
void expectTurn(const Turn& turn, const GameState& after, bool gameEnded, std::vector<std::string>& lines) {
  const GameState& before = turn.before;
  const std::string& name = after.seatName[turn.seat];
  // A roll-off moves no marble, so it gives one line and returns before the positions are
  // compared.
  if (turn.rollOff) {
    lines.push_back(log_lines::rollOffRoll(name, turn.face));
    return;
  }
  lines.push_back(log_lines::rolled(name, turn.face));
  // Marbles count from 1, which leaves 0 free to mean that none moved.
  int moved = 0;
  for (int marble = 1; marble <= kMarbles; ++marble) {
    if (before.marblePos[turn.seat][marble] != after.marblePos[turn.seat][marble]) {
      EXPECT_EQ(moved, 0) << "two marbles of one seat moved on one roll";
      moved = marble;
    }
  }
  if (moved == 0) {
    lines.push_back(log_lines::noMove(name));
  } else {
    const int from = before.marblePos[turn.seat][moved];
    const int to = after.marblePos[turn.seat][moved];
    // The after state may already belong to the next seat, so this turn's seat, marble, die and
    // move kind are written into a copy for the sentence builders to read.
    GameState told = after;
    told.curSeat = turn.seat;
    told.curMarble = moved;
    told.dieValue = turn.face;
    // The starting cell is tested first. A marble already in the home makes a HomeMove although
    // its target lies in the home too; only one that comes from the track counts as EnterHome.
    told.marbleMoveKind[moved] = inBase(before, turn.seat, from)  ? LeaveBase
                                 : inHome(before, turn.seat, from) ? HomeMove
                                 : inHome(after, turn.seat, to)    ? EnterHome
                                                                   : TrackMove;
    // The offer is worded from where the marble stood and the move from where it landed, so the
    // positions are swapped back in between.
    told.marblePos = before.marblePos;
    lines.push_back(log_lines::offered(told));
    told.marblePos = after.marblePos;
    lines.push_back(log_lines::moved(told));
  }
  for (int other = 1; other <= kSeats; ++other) {
    for (int marble = 1; marble <= kMarbles && other != turn.seat; ++marble) {
      const int was = before.marblePos[other][marble];
      // Another seat's marble counts as captured only if it changed cell in this turn and now
      // stands on its own base cell; one that was there all along gives no line.
      if (was != after.marblePos[other][marble] && after.marblePos[other][marble] == after.baseCell[other][marble]) {
        lines.push_back(log_lines::captured(name, after.seatName[other], marble));
      }
    }
  }
  // The new count is also the seat's place: a rise from 0 to 1 is told as 1st.
  if (after.finishedCount > before.finishedCount) lines.push_back(log_lines::finished(name, after.finishedCount));
  if (gameEnded) {
    for (int seat = 1; seat <= kSeats; ++seat) {
      if (seatInPlay(after.playerCount, seat) && after.seatFinished[seat] == 0) {
        lines.push_back(log_lines::lastPlace(after.seatName[seat], after.playerCount));
      }
    }
  }
}

TEST(GameLog, AWholeGameToldLineForLine) {
  GameFixture f;
  Player player(f);
  // Faces and spaces draw on this one generator, so the seed fixes the game only together with the
  // order in which the player asks for them. A change in that order gives another game.
  std::mt19937 random(4);
  player.playerCount = 3;
  player.names = {"ANN", "BOB", "CY"};
  player.nextFace = [&] { return std::uniform_int_distribution<int>(1, 6)(random); };
  player.spaces = [&] { return std::uniform_int_distribution<int>(0, 3)(random); };

  // A roll is seen one present after the player made it, before its move.
  std::vector<Turn> turns;
  std::size_t rollsSeen = 0;
  player.everyPresent = [&](const machine::Console& console) {
    // Many presents can pass between two rolls; comparing the counts records each roll once, at
    // the first present that follows it.
    if (player.rolls.size() == rollsSeen) return;
    rollsSeen = player.rolls.size();
    const Player::Roll& roll = player.rolls.back();
    // A roll made while the setup page is showing is a roll-off; on another page it is a turn of
    // the game.
    turns.push_back({roll.seat, roll.face, console.visualPage() == setupPage, f.game.state});
  };
  GameState atEnd;
  player.atQuitQuestion = [&] {
    atEnd = f.game.state;
    throw StopRun{};
  };
  try {
    f.game.playGames();
  } catch (const StopRun&) {
  }
  ASSERT_EQ(atEnd.afterGame, 1) << "the game did not reach its end";

  std::vector<std::string> expected = {log_lines::newGame(), log_lines::players(atEnd)};
  int firstSeat = 0;
  int best = 0;
  for (std::size_t i = 0; i < turns.size(); ++i) {
    const bool last = i + 1 == turns.size();
    // The state copied at the next roll holds all that this turn changed. The last turn has no
    // next roll, so it is compared with the state at the quit question, and it alone gives the
    // last-place line.
    expectTurn(turns[i], last ? atEnd : turns[i + 1].before, last, expected);
    // The strict comparison leaves a tie with the earlier roller: after 4, 6 and 6 the second seat
    // to roll goes first.
    if (turns[i].rollOff && turns[i].face > best) {
      best = turns[i].face;
      firstSeat = turns[i].seat;
    }
    if (turns[i].rollOff && !turns[i + 1].rollOff) expected.push_back(log_lines::goesFirst(atEnd.seatName[firstSeat]));
  }

  // Each space offers the next marble; only the last offer, the one Enter
  // took, is the move's.
  std::vector<std::string> told;
  const std::vector<std::string>& all = f.headless.logLines();
  int offers = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const bool offer = all[i].find(" can move marble ") != std::string::npos;
    offers += offer ? 1 : 0;
    // An offer followed directly by another offer is dropped. Three offers and then a move add 3
    // to the count but leave one offer and the move in the list.
    if (offer && i + 1 < all.size() && all[i + 1].find(" can move marble ") != std::string::npos) continue;
    told.push_back(all[i]);
  }
  // Running to the longer length, with both bounds checked before the lines are compared, makes a
  // log that is too short or too long fail with the first line that has no partner.
  for (std::size_t i = 0; i < std::max(told.size(), expected.size()); ++i) {
    ASSERT_LT(i, told.size()) << "the log stops before: " << expected[i];
    ASSERT_LT(i, expected.size()) << "the log goes on with: " << told[i];
    ASSERT_EQ(told[i], expected[i]) << "line " << i + 1;
  }

  // The game had what the log must tell among its turns.
  const auto has = [&](std::string_view words) {
    return std::any_of(told.begin(), told.end(), [&](const std::string& l) { return l.find(words) != l.npos; });
  };
  EXPECT_TRUE(has(" captures ")) << "no capture in this game: pick another seed";
  EXPECT_TRUE(has(" has no possible move.")) << "no turn without a move: pick another seed";
  EXPECT_TRUE(has(" finishes 1st.")) << "no seat finished";
  EXPECT_TRUE(has(" into the home: 4 of 4 home."));
  EXPECT_TRUE(has(" out of the base, "));
  // Offers were dropped above only where several came in a row, so a count higher than the offers
  // kept shows that the choice went past the first marble.
  EXPECT_GT(offers, static_cast<int>(std::count_if(told.begin(), told.end(), [](const std::string& l) {
              return l.find(" can move marble ") != l.npos;
            }))) << "no space was ever pressed";
  EXPECT_TRUE(has(" 3rd. The game is over."));
}

TEST(GameLog, SentencesSayWhatHappenedAndHowFarIsLeft) {
  BoardFixture f;
  f.prepare(4);
  GameState& s = f.game.state;
  s.curSeat = 2;
  s.curMarble = 3;
  s.dieValue = 5;
  struct Case {
    int kind;
    int cell;
    const char* line;
  };
  // The last step into the home counts as a square, so 13 is 1 away and 1 is 12 + 1 = 13 away.
  // From 15 the marble goes nearly all the way round: 54 squares to 13, then 1 more, is 55. The "5
  // squares" comes from the die, which stays the same throughout.
  const Case cases[] = {
      // Seat 2 starts on square 15 and turns into its home after square 13.
      {LeaveBase, 15, "BOB brings marble 3 out of the base, 55 squares from home."},
      {TrackMove, 20, "BOB moves marble 3 by 5 squares, 50 squares from home."},
      {TrackMove, 13, "BOB moves marble 3 by 5 squares, 1 square from home."},
      {TrackMove, 1, "BOB moves marble 3 by 5 squares, 13 squares from home."},
      {EnterHome, s.homeCell[2][2], "BOB moves marble 3 by 5 squares into the home: 1 of 4 home."},
      {HomeMove, s.homeCell[2][4], "BOB moves marble 3 by 5 squares on inside the home."},
  };
  for (const Case& c : cases) {
    s.marbleMoveKind[3] = c.kind;
    s.marblePos[2][3] = c.cell;
    EXPECT_EQ(log_lines::moved(s), c.line);
  }
  s.marbleMoveKind[3] = TrackMove;
  s.marblePos[2][3] = 20;
  EXPECT_EQ(log_lines::offered(s), "BOB can move marble 3 (50 squares from home).");
  // Only the cell changes here while the move kind stays TrackMove, so the words in brackets must
  // come from where the marble stands.
  s.marblePos[2][3] = s.baseCell[2][3];
  EXPECT_EQ(log_lines::offered(s), "BOB can move marble 3 (in the base).");
  s.marblePos[2][3] = s.homeCell[2][1];
  EXPECT_EQ(log_lines::offered(s), "BOB can move marble 3 (in the home).");
  EXPECT_EQ(log_lines::players(s), "Playing: ANN (blue), BOB (green), CY (red), DEE (magenta).");
  // With two players the first and third seats play, not the first and second.
  s.playerCount = 2;
  EXPECT_EQ(log_lines::players(s), "Playing: ANN (blue), CY (red).");
  EXPECT_EQ(log_lines::captured("ANN", "CPU 1", 2), "ANN captures CPU 1's marble 2: it goes back to its base.");
  EXPECT_EQ(log_lines::finished("CY", 2), "CY has all four marbles home and finishes 2nd.");
  EXPECT_EQ(log_lines::lastPlace("DEE", 4), "DEE is 4th. The game is over.");
}

TEST(GameLog, TheSoundSwitchesAreTold) {
  GameFixture f;
  f.game.installKeyTraps();
  f.game.allKeysOn();
  // One press at a time: presses of one key that wait together are one press.
  long at = 0;
  // The presses fall at 100, 200, 300, 400 and 500 pacing units, all within the pause of 1000
  // below. The first key comes twice, so its sound goes off and on again.
  for (const int key : {3, 3, 4, 5, 6}) f.headless.pressAt(f.machine().pacingUnit() * (at += 100), machine::functionKey(key));
  f.machine().pauseUnits(1000);
  const std::vector<std::string> told(f.headless.logLines());
  EXPECT_EQ(told, (std::vector<std::string>{"Sound off.", "Sound on.", "Dice sound off.", "Marble sound off.",
                                            "Error sound off."}));
}

}  // namespace
}  // namespace quendarilo::testing

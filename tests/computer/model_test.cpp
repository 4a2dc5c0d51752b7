// The computer players' rules model against the game's own rules: legal moves
// and their results on random positions, the finishing order, and whole games
// through the turn cycle with the same dice.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "computer/model.h"
#include "computer/positions.h"
#include "rules/legal_moves.h"
#include "support/games_support.h"

namespace quendarilo::testing {
namespace {

using computer::Match;
using computer::Position;
using computer::testing::randomPosition;

std::string tableText(const MarbleTable& cells) {
  std::string text;
  for (int seat = 1; seat <= kSeats; ++seat) {
    text += " seat " + std::to_string(seat) + ":";
    for (int marble = 1; marble <= kMarbles; ++marble) text += " " + std::to_string(cells[seat][marble]);
  }
  return text;
}

TEST(RulesModel, AgreesWithTheGameOnRandomPositions) {
  BoardFixture f;
  f.prepare(4);
  // Thousands of walks in virtual time, with no key ever pressed.
  f.headless.setIdleLimit(machine::Nanos::max());
  const GameState prepared = f.game.state;
  std::mt19937 random(20261217);
  int moves = 0;
  int captures = 0;
  int blocked = 0;
  std::array<int, 5> kinds{};

  for (int round = 0; round < 3000; ++round) {
    const int players = 2 + round % 3;
    const Position pos = randomPosition(players, random);
    GameState start = prepared;
    start.playerCount = players;
    computer::storePosition(pos, start);
    const auto faults = positionFaults(start);
    ASSERT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
    ASSERT_EQ(computer::positionOf(start), pos);

    for (int seat = 1; seat <= kSeats; ++seat) {
      for (int roll = 1; roll <= 6; ++roll) {
        SCOPED_TRACE(::testing::Message() << "seat " << seat << " rolls " << roll << " in" << tableText(start.marblePos));
        GameState rules = start;
        rules.curSeat = seat;
        rules.dieValue = roll;
        computeLegalMoves(rules);
        const computer::MoveList list = computer::legalMoves(pos, seat - 1, roll);
        std::array<int, kMarbles + 1> modelKind{};
        for (const computer::Move& move : list) modelKind[move.marble + 1U] = move.kind;
        for (int marble = 1; marble <= kMarbles; ++marble) {
          ASSERT_EQ(modelKind[static_cast<std::size_t>(marble)], rules.marbleMoveKind[marble]) << "marble " << marble;
          if (rules.marbleMoveKind[marble] == NoMove && start.marblePos[seat][marble] <= kTrackCells) ++blocked;
        }

        for (const computer::Move& move : list) {
          const int marble = move.marble + 1;
          f.game.state = rules;
          f.game.state.curMarble = marble;
          f.game.dispatchMove();
          f.headless.clearTones();

          Position after = pos;
          if (computer::apply(after, seat - 1, move) != 0) ++captures;
          GameState expected = start;
          computer::storePosition(after, expected);
          ASSERT_EQ(tableText(f.game.state.marblePos), tableText(expected.marblePos)) << "moving marble " << marble;
          ++moves;
          ++kinds[move.kind];
        }
      }
    }
  }
  // The sample reaches every kind of move, captures and blocked marbles.
  EXPECT_GT(captures, 500);
  EXPECT_GT(blocked, 500);
  for (int kind = LeaveBase; kind <= HomeMove; ++kind) EXPECT_GT(kinds[static_cast<std::size_t>(kind)], 500) << kind;
  EXPECT_GT(moves, 20000);
}

// Seats finish in random order, with calls for seats that have not finished
// and again for seats that have: the model places them as the game does.
TEST(RulesModel, FinishingOrderAsTheGameDecidesIt) {
  std::mt19937 random(7);
  const char* labels[] = {"1st - ", "2nd - ", "3rd - ", "4th - "};
  const char* names[] = {"", "ANN", "BOB", "CY", "DEE"};
  for (int trial = 0; trial < 60; ++trial) {
    const int players = 2 + trial % 3;
    SCOPED_TRACE(::testing::Message() << players << " players, trial " << trial);
    BoardFixture f;
    f.prepare(players);
    Match match = computer::newMatch(players);
    std::vector<int> inPlay;
    for (int seat = 1; seat <= kSeats; ++seat) {
      if (seatInPlay(players, seat)) inPlay.push_back(seat);
    }
    std::string calls;
    while (f.game.state.gameOver == 0) {
      ASSERT_FALSE(match.over);
      const int seat = inPlay[std::uniform_int_distribution<std::size_t>(0, inPlay.size() - 1)(random)];
      // Now and then the seat's fourth marble comes home.
      if (std::uniform_int_distribution<int>(0, 2)(random) == 0) {
        for (int marble = 1; marble <= kMarbles; ++marble) {
          f.put(seat, marble, f.game.state.homeCell[seat][marble]);
          match.pos.place(seat - 1, marble - 1, computer::kFirstHomeProgress + marble - 1);
        }
      }
      calls += " " + std::to_string(seat);
      SCOPED_TRACE("calls for seats" + calls);
      f.game.state.curSeat = seat;
      f.game.updateStandings();
      computer::updateStandings(match, seat - 1);
      ASSERT_EQ(match.finishedCount, f.game.state.finishedCount);
      ASSERT_EQ(match.over, f.game.state.gameOver == 1);
      for (int s = 1; s <= kSeats; ++s) ASSERT_EQ(match.finished[s - 1U], f.game.state.seatFinished[s]) << "seat " << s;
    }
    for (int place = 0; place < players; ++place) {
      const int seat = match.order[static_cast<std::size_t>(place)] + 1;
      ASSERT_GE(seat, 1);
      EXPECT_EQ(f.row(7 + 2 * place).substr(21, 6 + std::string(names[seat]).size()),
                std::string(labels[place]) + names[seat]);
    }
  }
}

// Dice from a list, as the model's games read them.
struct ListDice {
  std::vector<int> faces;
  std::size_t next = 0;
  int die() { return faces.at(next++); }
};

// Whole games through the game's turn cycle and through the model with the
// same dice, both always moving the lowest-numbered movable marble: the same
// seats roll in the same order (roll-off, extra rolls after a 6 that could
// move, finished seats skipped, the end as soon as the order is known) and
// the standings agree.
TEST(RulesModel, WholeGamesAsTheTurnCycleRunsThem) {
  for (int players = 2; players <= 4; ++players) {
    for (int game = 0; game < 8; ++game) {
      SCOPED_TRACE(::testing::Message() << players << " players, game " << game);
      std::mt19937 random(static_cast<unsigned>(100 * players + game));
      std::vector<int> faces(20000);
      for (int& face : faces) face = std::uniform_int_distribution<int>(1, 6)(random);

      BoardFixture f;
      Player player(f);
      player.playerCount = players;
      std::size_t nextFace = 0;
      player.nextFace = [&] { return faces.at(nextFace++); };
      // Spaces from the offered marble on to the lowest-numbered movable one.
      player.spaces = [&] {
        const GameState& s = f.game.state;
        int lowest = 1;
        while (s.marbleMovable[lowest] == 0) ++lowest;
        int presses = 0;
        for (int marble = s.curMarble; marble != lowest; marble = marble % kMarbles + 1) {
          if (s.marbleMovable[marble % kMarbles + 1] == 1) ++presses;
        }
        return presses;
      };
      bool ended = false;
      player.atQuitQuestion = [&] {
        ended = true;
        throw StopRun{};
      };
      try {
        f.game.playGames();
      } catch (const StopRun&) {
      }
      ASSERT_TRUE(ended);

      // The roll-off's faces, then the model's game; moverOf is asked once
      // per roll, right after the die, which names the seat of that roll.
      Match match = computer::newMatch(players);
      ListDice dice{faces};
      const int first = computer::rollOff(match, dice);
      std::vector<Player::Roll> modelRolls;
      for (int seat = 1; seat <= kSeats; ++seat) {
        if (seatInPlay(players, seat)) modelRolls.push_back({seat, faces[modelRolls.size()]});
      }
      ASSERT_EQ(dice.next, modelRolls.size());
      auto lowest = [](const Match&, int, int, const computer::MoveList&) { return 0; };
      computer::playGame(match, first, dice, [&](int seat) -> decltype(lowest)& {
        modelRolls.push_back({seat + 1, faces[dice.next - 1]});
        return lowest;
      });
      EXPECT_EQ(modelRolls, player.rolls);
      for (int place = 0; place < players; ++place) {
        const int seat = match.order[static_cast<std::size_t>(place)] + 1;
        EXPECT_NE(f.row(7 + 2 * place).find(f.game.state.seatName[seat]), std::string::npos) << "place " << place + 1;
      }
    }
  }
}

}  // namespace
}  // namespace quendarilo::testing

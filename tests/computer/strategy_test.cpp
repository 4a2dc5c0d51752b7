// The computer's choice of marble: always one that can move, the plain right
// answer where there is one, and easy's randomness coming from its seed only.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "computer/positions.h"
#include "computer/strategy.h"
#include "rules/legal_moves.h"
#include "support/games_support.h"

namespace quendarilo::testing {
namespace {


// The board's tables with every marble in its base.
GameState preparedState(int players) {
  BoardFixture f;
  f.prepare(players);
  return f.game.state;
}

// `state` with seat `seat` to move `roll`, the marble choice's tables filled.
GameState atChoice(GameState state, int seat, int roll) {
  state.curSeat = seat;
  state.dieValue = roll;
  computeLegalMoves(state);
  state.movableCount = 0;
  for (int marble = 1; marble <= kMarbles; ++marble) state.movableCount += state.marbleMovable[marble];
  return state;
}

struct Placed {
  int seat;
  int marble;
  int cell;
};

GameState withMarbles(int players, const std::vector<Placed>& marbles) {
  GameState state = preparedState(players);
  for (const Placed& p : marbles) state.marblePos[p.seat][p.marble] = p.cell;
  EXPECT_TRUE(positionFaults(state).empty()) << ::testing::PrintToString(positionFaults(state));
  return state;
}

// Random positions of 2, 3 and 4 players, some with seats already finished.
TEST(ComputerChoice, AlwaysAMovableMarble) {
  std::mt19937 random(11);
  std::array<GameState, 5> prepared{};
  for (int players = 2; players <= 4; ++players) prepared[static_cast<std::size_t>(players)] = preparedState(players);
  int choices = 0;
  for (int round = 0; round < 400; ++round) {
    const int players = 2 + round % 3;
    GameState state = prepared[static_cast<std::size_t>(players)];
    state.playerCount = players;
    computer::Position pos = computer::testing::randomPosition(players, random);
    // In bigger games a seat may have finished already.
    if (players > 2 && round % 4 == 0) {
      for (int marble = 0; marble < kMarbles; ++marble) {
        pos.place(1, marble, computer::kInBase);
      }
      for (int marble = 0; marble < kMarbles; ++marble) pos.place(1, marble, computer::kFirstHomeProgress + marble);
      state.seatFinished[2] = 1;
      state.finishedCount = 1;
    }
    computer::storePosition(pos, state);
    ASSERT_TRUE(positionFaults(state).empty()) << ::testing::PrintToString(positionFaults(state));
    for (int seat = 1; seat <= kSeats; ++seat) {
      if (!seatInPlay(players, seat) || state.seatFinished[seat] == 1) continue;
      for (int roll = 1; roll <= 6; ++roll) {
        const GameState choice = atChoice(state, seat, roll);
        if (choice.movableCount == 0) continue;
        // The strategies' own picks, not only chooseMarble's answer: should a
        // pick ever fall on a marble that cannot move, chooseMarble quietly
        // takes the first movable one instead, which would hide the fault.
        const computer::Match match = computer::matchOf(choice);
        const computer::MoveList moves = computer::legalMoves(match.pos, seat - 1, roll);
        ASSERT_EQ(moves.count, choice.movableCount) << "seat " << seat << " roll " << roll;
        // Each level with a few seeds (hard's seed draws its sampled dice).
        const std::vector<std::pair<Level, std::uint64_t>> askings = {
            {Level::Hard, 7}, {Level::Easy, 0}, {Level::Easy, 1}, {Level::Easy, 0xDEADBEEF}};
        for (const auto& [level, seed] : askings) {
          SCOPED_TRACE("seat " + std::to_string(seat) + " roll " + std::to_string(roll) + " level " +
                       (level == Level::Hard ? "hard" : "easy"));
          // Hard's sampling is slow enough that a few hundred positions tell
          // as much as all of them.
          if (level == Level::Hard && round % 8 != 0) continue;
          // Hard's own pick with no time guard; under a busy machine its
          // guard may answer with the look-ahead's pick instead, so that is
          // the one other answer allowed.
          computer::Weights unguarded;
          unguarded.guardMillis = 1e9;
          const int pick = level == Level::Hard ? computer::hardMove(match, seat - 1, roll, moves, seed, unguarded)
                                                : computer::easyMove(match, seat - 1, moves, seed);
          ASSERT_GE(pick, 0);
          ASSERT_LT(pick, moves.count);
          const int marble = moves[pick].marble + 1;
          ASSERT_EQ(choice.marbleMovable[marble], 1);
          const int chosen = computer::chooseMarble(choice, level, seed);
          if (level == Level::Hard && chosen != marble) {
            const int fallback = computer::lookaheadMove(match, seat - 1, roll, moves);
            ASSERT_EQ(chosen, moves[fallback].marble + 1) << "the choice is neither hard's pick nor its fallback";
          } else {
            ASSERT_EQ(chosen, marble) << "the choice is not the strategy's pick";
          }
          ++choices;
        }
      }
    }
  }
  EXPECT_GT(choices, 3000);
}

TEST(ComputerChoice, HardTakesTheObviousMove) {
  struct Case {
    const char* what;
    std::vector<Placed> marbles;
    int roll;
    int wanted;
  };
  const std::vector<Case> cases = {
      {"blue on 20 captures with 4 the red marble on 24, three squares from red's entry square 27; blue on 5 gains "
       "nothing",
       {{1, 1, 5}, {1, 2, 20}, {3, 1, 24}, {3, 2, 31}},
       4,
       2},
      {"blue on 40 would land with 5 just in front of red marbles on 42 and 43",
       {{1, 1, 40}, {1, 2, 2}, {3, 1, 42}, {3, 2, 43}},
       5,
       2},
      {"blue on 25 would land with 4 on red's start square while red has marbles in its base",
       {{1, 1, 25}, {1, 2, 8}, {3, 1, 50}},
       4,
       2},
      {"blue on 52 goes home with 4 rather than wait in front of a red marble on 49",
       {{1, 1, 52}, {1, 2, 10}, {3, 1, 49}},
       4,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const GameState choice = atChoice(withMarbles(2, c.marbles), 1, c.roll);
    ASSERT_EQ(choice.movableCount, 2);
    EXPECT_EQ(computer::chooseMarble(choice, Level::Hard, 0), c.wanted);
  }
}

TEST(ComputerChoice, EasyDependsOnItsSeedAlone) {
  std::mt19937 random(5);
  const GameState prepared = preparedState(2);
  int positions = 0;
  int varied = 0;
  while (positions < 200) {
    GameState state = prepared;
    computer::storePosition(computer::testing::randomPosition(2, random), state);
    const GameState choice = atChoice(state, 1, std::uniform_int_distribution<int>(1, 6)(random));
    if (choice.movableCount < 2) continue;
    ++positions;
    std::set<int> picked;
    for (std::uint64_t seed = 0; seed < 32; ++seed) {
      const int marble = computer::chooseMarble(choice, Level::Easy, seed);
      ASSERT_EQ(computer::chooseMarble(choice, Level::Easy, seed), marble) << "seed " << seed;
      picked.insert(marble);
    }
    if (picked.size() > 1) ++varied;
  }
  // Its mistakes come from the seed: with 32 seeds most positions see more
  // than one choice.
  EXPECT_GT(varied, 150);
}

}  // namespace
}  // namespace quendarilo::testing

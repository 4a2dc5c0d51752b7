// Hard on the rules model: its evaluation's strength against greedy over
// seeded games, its search's guard, and bringing a marble out on a 6.
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <random>
#include <vector>

#include "computer/model.h"
#include "computer/positions.h"
#include "computer/strategy.h"

namespace quendarilo::computer {
namespace {

// The share of `games` seeded games that the evaluation, played one move
// deep, wins against greedy on every other seat. It takes each seat in play
// in turn; the dice and the roll-off come from the game's number alone.
double evaluationShareAgainstGreedy(int players, long games) {
  Weights oneMoveDeep;
  oneMoveDeep.lookaheadRolls = 0;
  std::vector<int> seats;
  for (int seat = 0; seat < kModelSeats; ++seat) {
    if (seatInPlay(players, seat + 1)) seats.push_back(seat);
  }
  long wins = 0;
  for (long game = 0; game < games; ++game) {
    const int side = seats[static_cast<std::size_t>(game % static_cast<long>(seats.size()))];
    Rng dice(0xF100DULL * static_cast<std::uint64_t>(players) + static_cast<std::uint64_t>(game));
    Match match = newMatch(players);
    const int first = rollOff(match, dice);
    playGame(match, first, dice, [&](int seat) {
      return [seat, side, &oneMoveDeep](const Match& m, int s, int roll, const MoveList& moves) {
        return seat == side ? lookaheadMove(m, s, roll, moves, oneMoveDeep) : greedyMove(m, s, moves);
      };
    });
    if (match.winner() == side) ++wins;
  }
  return static_cast<double>(wins) / static_cast<double>(games);
}

// The evaluation is what hard's continuations play at every seat and what
// scores their ends, so its strength is hard's floor. The floors sit below
// today's shares on these very games (61.7% and 31.2%) by less than what
// the evaluation loses without its home steps (17% and 9%) or with its
// threats counted from one square off (29.1% with four players, where
// threats come from every side).
TEST(HardStrength, ItsEvaluationKeepsItsFloorAgainstGreedy) {
  struct Case {
    int players;
    long games;
    double floor;
  };
  for (const Case& c : {Case{2, 3000, 0.58}, Case{4, 8000, 0.303}}) {
    const double share = evaluationShareAgainstGreedy(c.players, c.games);
    EXPECT_GE(share, c.floor) << c.players << " players, " << c.games << " games";
  }
}

// `count` random positions in which a seat has a choice of two moves or more,
// for two, three and four players in turn: check(match, seat, roll, moves).
template <typename Check>
void forRandomChoices(unsigned seed, int count, Check check) {
  std::mt19937 random(seed);
  int positions = 0;
  while (positions < count) {
    const int players = 2 + positions % 3;
    Match match = newMatch(players);
    match.pos = testing::randomPosition(players, random);
    const int seat = players == 2 ? 2 * (positions % 2) : positions % players;
    const int roll = std::uniform_int_distribution<int>(1, 6)(random);
    const MoveList moves = legalMoves(match.pos, seat, roll);
    if (moves.count < 2 || match.pos.allHome(seat)) continue;
    ++positions;
    check(match, seat, roll, moves);
  }
}

// A machine too busy to finish in time gets the look-ahead's choice, never a
// half-sampled one; without the guard a seed always gives the same choice.
TEST(HardStrength, ItsGuardFallsBackToTheLookAheadAndItsChoiceRepeats) {
  Weights noTime;
  noTime.guardMillis = 0.0;
  // Unguarded, so that a slow build on a busy machine still samples.
  Weights fewSamples;
  fewSamples.samples = 20;
  fewSamples.guardMillis = std::numeric_limits<double>::infinity();
  int sampledDiffers = 0;
  forRandomChoices(22, 150, [&](const Match& match, int seat, int roll, const MoveList& moves) {
    const int lookahead = lookaheadMove(match, seat, roll, moves);
    EXPECT_EQ(hardMove(match, seat, roll, moves, 7, noTime), lookahead);
    const int sampled = hardMove(match, seat, roll, moves, 7, fewSamples);
    EXPECT_EQ(hardMove(match, seat, roll, moves, 7, fewSamples), sampled);
    if (sampled != lookahead) ++sampledDiffers;
  });
  // The samples are really looked at: they disagree with the look-ahead now
  // and then.
  EXPECT_GT(sampledDiffers, 5);
}

// Inside the continuations the other seats play the greedy rule only at a
// table of three or four: two-player choices stay those of the evaluation
// at every seat, and with more players the rule really changes some.
TEST(HardStrength, OnlyACrowdedTableIsExpectedToPlayGreedyInsideTheContinuations) {
  Weights greedyOthers;
  greedyOthers.samples = 20;
  greedyOthers.guardMillis = std::numeric_limits<double>::infinity();
  Weights evaluationEverywhere = greedyOthers;
  evaluationEverywhere.greedyOthersFrom = kModelSeats + 1;
  std::array<int, kModelSeats + 1> differs{};
  forRandomChoices(5, 240, [&](const Match& match, int seat, int roll, const MoveList& moves) {
    if (hardMove(match, seat, roll, moves, 3, greedyOthers) !=
        hardMove(match, seat, roll, moves, 3, evaluationEverywhere)) {
      ++differs[static_cast<std::size_t>(match.players)];
    }
  });
  EXPECT_EQ(differs[2], 0);
  EXPECT_GT(differs[3], 3);
  EXPECT_GT(differs[4], 3);
}

// Two players, blue (seat 0) to move a 6 with marbles in its base and no red
// marble within reach of its start square. Judged by a thousand whole games
// played on from each move with the same dice, bringing a marble out won
// 60.1% and 66.1% where running the marble on 40 won 55.5% and 61.4%, and
// running the one on 20 (what hard used to do there) 60.9%.
TEST(HardStrength, OnASixItBringsAMarbleOutWhenItsStartIsSafe) {
  struct Case {
    const char* what;
    std::vector<int> blue;  // progress of blue's marbles on the track
    std::vector<int> red;   // progress of red's
  };
  const std::vector<Case> cases = {
      {"blue's marble on 40 would land three squares in front of red's on 43", {40}, {15}},
      {"blue would rather run its marble on 20 than bring one out", {40, 20}, {15}},
  };
  Weights untimed;
  untimed.guardMillis = std::numeric_limits<double>::infinity();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Match match = newMatch(2);
    for (std::size_t i = 0; i < c.blue.size(); ++i) match.pos.place(0, static_cast<int>(i), c.blue[i]);
    for (std::size_t i = 0; i < c.red.size(); ++i) match.pos.place(2, static_cast<int>(i), c.red[i]);
    const MoveList moves = legalMoves(match.pos, 0, 6);
    for (std::uint64_t seed = 0; seed < 5; ++seed) {
      EXPECT_EQ(moves[hardMove(match, 0, 6, moves, seed, untimed)].kind, LeaveBase) << "seed " << seed;
    }
  }
}

}  // namespace
}  // namespace quendarilo::computer

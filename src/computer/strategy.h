// How a computer player picks its marble. It decides on a pure model of the
// rules and knows nothing of screens, keys or the machine.
#pragma once

#include <cstdint>

#include "computer/model.h"
#include "state/game_state.h"
#include "state/options.h"

namespace quendarilo::computer {

// The marble (1..4) that seat state.curSeat moves with state.dieValue, read at
// the marble choice: state.marbleMovable holds at least one 1 and the result
// is always a movable marble. `seed` feeds the level's own randomness (easy's
// mistakes, hard's sampled dice), so the same seed in the same position gives
// the same choice, unless a machine too busy for hard's time guard cuts its
// thinking short.
int chooseMarble(const GameState& state, Level level, std::uint64_t seed);

// The weights of the evaluation, in squares of progress, and the sizes of
// hard's search. The defaults are the measured best (bench/computer_players).
struct Weights {
  double basePenalty = 10.0;       // a marble still in its base, beyond its 0 progress (3-4 players)
  double basePenaltyTwoPlayers = 18.0;  // the same with two players
  double homeBonus = 8.0;          // a marble safe in its home
  double convexity = 2.0;          // extra worth of squares far along: progress p counts p + c p^2 / 55
  double homeStep = 15.0;          // each step inside the home
  double danger = 1.0;             // times the expected loss to a hit before the seat's next roll
  double dangerWhenToRoll = 0.5;   // the same for the seat that rolls next: it may still run
  double leaderShare = 0.5;        // 3-4 players: the leading opponent's part against the average
  int lookaheadRolls = 2;          // rolls the look-ahead looks at after the move being chosen
  int samples = 300;               // hard's sampled continuations per move (0: the look-ahead alone)
  int sampleRolls = 10;            // rolls in each continuation
  double guardMillis = 30.0;       // thinking time after which hard falls back to the look-ahead
  int greedyOthersFrom = 3;        // players from which the other seats play greedy inside the continuations
  double easyMistakeRate = 0.5;    // how often easy plays any movable marble instead of its pick
};

// Movers on the model. Each returns an index into a non-empty `moves`, the
// moves of `seat` (0..3) for `roll` in the position of `match`.
int randomMove(const MoveList& moves, Rng& rng);
// Capture first, then a move into the home, then out of the base, else the
// marble furthest on; within each the furthest on, ties by lower marble.
int greedyMove(const Match& match, int seat, const MoveList& moves);
// Sampled continuations of every move, the same dice for each, drawn from
// `seed` alone; past guardMillis of thinking, the look-ahead instead.
// Inside them hard plays the evaluation one move deep, and so do the other
// seats with two players; with more, they play greedyMove.
int hardMove(const Match& match, int seat, int roll, const MoveList& moves, std::uint64_t seed,
             const Weights& weights = {});
// Expectimax over the dice to lookaheadRolls rolls, then the evaluation.
int lookaheadMove(const Match& match, int seat, int roll, const MoveList& moves, const Weights& weights = {});
// The evaluation after the move alone, and now and then any marble.
int easyMove(const Match& match, int seat, const MoveList& moves, std::uint64_t seed, const Weights& weights = {});

}  // namespace quendarilo::computer

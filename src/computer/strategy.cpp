// The computer's choice of marble.
//
// Hard plays each of its moves on through sampled continuations: a few
// hundred short futures of the dice, the same futures for every move, in
// which hard plays the evaluation one move deep and so do its opponents with
// two players (with more, they play the greedy rule); the futures' ends are
// scored by the evaluation and the move with the best average is played.
// Sharing the dice between the moves cancels most of the noise that made
// rollouts useless when each move had dice of its own, and the short horizon
// keeps the continuations' own weak play from mattering much. The dice come
// from the seed alone, so a seed gives one choice whatever the machine; only
// a machine too loaded to finish in time falls back to the look-ahead below,
// which is exact but sees two rolls only.
//
// The look-ahead is expectimax over the dice: each move, then the next two
// rolls (its own after a 6, else the next seat's), every seat picking its
// own best move, scored by the evaluation. The evaluation counts in squares
// of progress:
// - progress along the path, worth more the further on (p + c p^2 / 55): a
//   marble far along has more to lose on every roll it stays out;
// - a marble in the base below zero (it needs a 1 or a 6 to come out), one
//   in the home a bonus, and each step deeper into the home much more: a
//   marble on the first home cell shuts the home to the others;
// - the exact chance that an opponent hits each marble before the seat's
//   next roll: opponents behind within a roll (or a 6 and a roll), counted
//   only when they can still reach that square before turning into their
//   home, and a marble on another seat's start square while that seat has
//   marbles in its base; the loss is the marble's value plus the base's;
// - with more than two players each seat weighs its own score against a mix
//   of the leading opponent and the average one, since only first place wins.
// The weights and the sizes of the search were set by measurement; the
// figures, and what was tried and lost, are in bench/README.md.
// Easy plays the evaluation one move deep, without looking at the dice, and
// half the time plays any movable marble instead: it takes an offered
// capture and heads home often enough to be a fair opponent, but walks into
// danger and misses threats.
#include "computer/strategy.h"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <limits>

namespace quendarilo::computer {

namespace {

using Values = std::array<double, kModelSeats>;

constexpr std::array<double, kModelSeats> kPlaceBonus = {1000.0, 300.0, 100.0, 0.0};
constexpr int kReach = 12;  // a 6 and another roll

std::size_t index(int value) { return static_cast<std::size_t>(value); }

class Evaluator {
 public:
  explicit Evaluator(const Weights& weights) : w_(weights) {}

  // The value of each seat in play, as that seat sees it: its own score
  // against its opponents'.
  Values utilities(const Match& match, int toRoll) const {
    const Threats threats = threatsOf(match);
    Values score{};
    for (int seat = 0; seat < kModelSeats; ++seat) {
      if (match.inPlay(seat)) score[index(seat)] = scoreOf(match, threats, seat, toRoll);
    }
    Values out{};
    for (int seat = 0; seat < kModelSeats; ++seat) {
      if (!match.inPlay(seat)) continue;
      double best = -std::numeric_limits<double>::infinity();
      double sum = 0.0;
      int others = 0;
      for (int other = 0; other < kModelSeats; ++other) {
        if (other == seat || !match.inPlay(other)) continue;
        best = std::max(best, score[index(other)]);
        sum += score[index(other)];
        ++others;
      }
      const double against = w_.leaderShare * best + (1.0 - w_.leaderShare) * sum / others;
      out[index(seat)] = score[index(seat)] - against;
    }
    return out;
  }

 private:
  // Per seat, whether it still rolls, and whether it can come out of its
  // base onto its start square (with a 1 or a 6).
  struct Threats {
    std::array<bool, kModelSeats> rolls{};
    std::array<bool, kModelSeats> comesOut{};
  };

  static Threats threatsOf(const Match& match) {
    Threats threats;
    const Position& pos = match.pos;
    for (int seat = 0; seat < kModelSeats; ++seat) {
      if (!match.inPlay(seat) || match.finished[index(seat)] != 0) continue;
      threats.rolls[index(seat)] = true;
      bool inBase = false;
      for (int marble = 0; marble < kModelMarbles; ++marble) inBase = inBase || pos.at(seat, marble) == kInBase;
      threats.comesOut[index(seat)] = inBase && (pos.occupied[index(seat)] & 2U) == 0;
    }
    return threats;
  }

  // With two players a marble left in the base costs more: the one
  // opponent's marbles are all there is to fear on the way out, while with
  // more players the track fills and a marble out early is a marble hit.
  double basePenaltyOf(const Match& match) const {
    return match.players == 2 ? w_.basePenaltyTwoPlayers : w_.basePenalty;
  }

  double marbleValue(int progress, double basePenalty) const {
    if (progress == kInBase) return -basePenalty;
    const int onTrack = std::min(progress, kLastTrackProgress);
    const double along = onTrack + w_.convexity * onTrack * onTrack / kLastTrackProgress;
    if (progress <= kLastTrackProgress) return along;
    return along + w_.homeBonus + w_.homeStep * (progress - kLastTrackProgress);
  }

  // The chance that some opponent hits the marble of `seat` on track
  // progress `progress` before the seat rolls again.
  static double hitChance(const Match& match, const Threats& threats, int seat, int progress) {
    // Bits set among the six rolls of one throw (bits 1..6), without a call.
    static constexpr auto kBitsIn6 = [] {
      std::array<std::uint8_t, 64> counts{};
      for (unsigned bits = 0; bits < 64; ++bits) counts[bits] = static_cast<std::uint8_t>(std::popcount(bits));
      return counts;
    }();
    const Position& pos = match.pos;
    const int square = squareOf(seat, progress);
    std::array<unsigned, kModelSeats> reach{};  // per opponent: bit d when it can hit from d squares
    for (int distance = 1; distance <= kReach; ++distance) {
      const int from = (square - 1 - distance + 2 * kTrackCells) % kTrackCells + 1;
      const int occupant = pos.track[index(from)];
      if (occupant == 0) continue;
      const int other = (occupant - 1) / kModelMarbles;
      if (other == seat) continue;
      const int otherProgress = pos.at(other, (occupant - 1) % kModelMarbles);
      // It turns into its home before it gets here.
      if (otherProgress + distance > kLastTrackProgress) continue;
      if (distance <= 6 && targetOf(pos, other, otherProgress, distance) == 0) continue;
      reach[index(other)] |= 1U << distance;
    }
    double safe = 1.0;
    for (int other = 0; other < kModelSeats; ++other) {
      if (other == seat || !threats.rolls[index(other)]) continue;
      unsigned bits = reach[index(other)];
      // On its start square with marbles in its base: a 1 or a 6 comes out onto it.
      if (threats.comesOut[index(other)] && square == squareOf(other, 1)) bits |= (1U << 1) | (1U << 6);
      if (bits == 0) continue;
      const int direct = kBitsIn6[(bits >> 1) & 63U];
      const int afterSix = kBitsIn6[(bits >> 7) & 63U];
      const double chance = std::min(1.0, direct / 6.0 + afterSix / 36.0);
      safe *= 1.0 - chance;
    }
    return 1.0 - safe;
  }

  double scoreOf(const Match& match, const Threats& threats, int seat, int toRoll) const {
    const Position& pos = match.pos;
    if (match.finished[index(seat)] != 0 || (match.over && match.winner() == seat)) {
      for (int place = 0; place < kModelSeats; ++place) {
        if (match.order[index(place)] == seat) {
          return kModelMarbles * marbleValue(kDeepestProgress, 0.0) + kPlaceBonus[index(place)];
        }
      }
    }
    const double dangerWeight = seat == toRoll ? w_.danger * w_.dangerWhenToRoll : w_.danger;
    const double basePenalty = basePenaltyOf(match);
    double score = 0.0;
    for (int marble = 0; marble < kModelMarbles; ++marble) {
      const int progress = pos.at(seat, marble);
      const double value = marbleValue(progress, basePenalty);
      score += value;
      if (progress != kInBase && progress <= kLastTrackProgress) {
        score -= dangerWeight * hitChance(match, threats, seat, progress) * (value + basePenalty);
      }
    }
    return score;
  }

  const Weights& w_;
};

class Search {
 public:
  explicit Search(const Weights& weights) : eval_(weights) {}

  // The values after `seat` plays `move` with `roll`, looking `rollsLeft`
  // further rolls ahead.
  Values afterMove(Match match, int seat, int roll, const Move& move, int rollsLeft) const {
    apply(match.pos, seat, move);
    updateStandings(match, seat);
    if (match.over) return eval_.utilities(match, -1);
    // A finished seat's roll after a 6 cannot move: the turn passes.
    const bool again = roll == 6 && match.finished[index(seat)] == 0;
    return chance(match, again ? seat : match.nextSeat(seat), rollsLeft);
  }

  // Seat `seat` is about to roll.
  Values chance(const Match& match, int seat, int rollsLeft) const {
    if (rollsLeft == 0) return eval_.utilities(match, seat);
    Values sum{};
    Values passed{};
    bool passedKnown = false;
    for (int roll = 1; roll <= 6; ++roll) {
      const MoveList moves = legalMoves(match.pos, seat, roll);
      Values best{};
      if (moves.count == 0) {
        if (!passedKnown) {
          passed = chance(match, match.nextSeat(seat), rollsLeft - 1);
          passedKnown = true;
        }
        best = passed;
      } else {
        double bestValue = -std::numeric_limits<double>::infinity();
        for (const Move& move : moves) {
          const Values values = afterMove(match, seat, roll, move, rollsLeft - 1);
          if (values[index(seat)] > bestValue) {
            bestValue = values[index(seat)];
            best = values;
          }
        }
      }
      for (int s = 0; s < kModelSeats; ++s) sum[index(s)] += best[index(s)];
    }
    for (double& value : sum) value /= 6.0;
    return sum;
  }

 private:
  Evaluator eval_;
};

// The continuations of `seat`'s moves with `roll`: sample by sample, every
// move with the same dice, `seat` playing the evaluation one move deep, the
// end scored by the evaluation from `seat`'s side. The other seats play the
// evaluation too with two players; with more, the greedy rule (take a hit,
// go home, come out): it won hard more four-player games than the
// evaluation did against greedy players, about as many against look-ahead
// ones, and costs a fraction of it.
class Continuations {
 public:
  Continuations(const Weights& weights, const Match& match, int seat, int roll)
      : search_(weights),
        eval_(weights),
        match_(match),
        seat_(seat),
        roll_(roll),
        rolls_(weights.sampleRolls),
        othersGreedy_(match.players >= weights.greedyOthersFrom) {}

  double play(const Move& move, std::uint64_t diceSeed) const {
    Match match = match_;
    apply(match.pos, seat_, move);
    updateStandings(match, seat_);
    int toRoll = roll_ == 6 && match.finished[index(seat_)] == 0 ? seat_ : match.nextSeat(seat_);
    Rng dice(diceSeed);
    for (int rolled = 0; rolled < rolls_ && !match.over; ++rolled) {
      const int roll = dice.die();
      const MoveList moves = legalMoves(match.pos, toRoll, roll);
      if (moves.count > 0) {
        int pick = 0;
        if (moves.count > 1) {
          pick = othersGreedy_ && toRoll != seat_ ? greedyMove(match, toRoll, moves)
                                                  : bestOneDeep(match, toRoll, roll, moves);
        }
        apply(match.pos, toRoll, moves[pick]);
      }
      updateStandings(match, toRoll);
      // As the turn cycle: a 6 that moved rolls again, unless the seat is done.
      const bool again = roll == 6 && moves.count > 0 && match.finished[index(toRoll)] == 0;
      if (!again) toRoll = match.nextSeat(toRoll);
    }
    return eval_.utilities(match, match.over ? -1 : toRoll)[index(seat_)];
  }

 private:
  int bestOneDeep(const Match& match, int seat, int roll, const MoveList& moves) const {
    int pick = 0;
    double bestValue = -std::numeric_limits<double>::infinity();
    for (int i = 0; i < moves.count; ++i) {
      const double value = search_.afterMove(match, seat, roll, moves[i], 0)[index(seat)];
      if (value > bestValue) {
        bestValue = value;
        pick = i;
      }
    }
    return pick;
  }

  Search search_;
  Evaluator eval_;
  const Match& match_;
  int seat_;
  int roll_;
  int rolls_;
  bool othersGreedy_;
};

int bestByValue(const MoveList& moves, int seat, auto&& valueOf) {
  int pick = 0;
  double bestValue = -std::numeric_limits<double>::infinity();
  for (int i = 0; i < moves.count; ++i) {
    const double value = valueOf(moves[i])[index(seat)];
    if (value > bestValue) {
      bestValue = value;
      pick = i;
    }
  }
  return pick;
}

}  // namespace

int randomMove(const MoveList& moves, Rng& rng) { return rng.below(moves.count); }

int greedyMove(const Match& match, int seat, const MoveList& moves) {
  const auto rank = [&](const Move& move) {
    if (victimOf(match.pos, seat, move.to) != 0) return 3;
    if (move.kind == EnterHome) return 2;
    if (move.kind == LeaveBase) return 1;
    return 0;
  };
  int pick = 0;
  for (int i = 1; i < moves.count; ++i) {
    const Move& a = moves[i];
    const Move& b = moves[pick];
    if (rank(a) > rank(b) || (rank(a) == rank(b) && a.from > b.from)) pick = i;
  }
  return pick;
}

int lookaheadMove(const Match& match, int seat, int roll, const MoveList& moves, const Weights& weights) {
  if (moves.count == 1) return 0;
  const Search search(weights);
  return bestByValue(moves, seat, [&](const Move& move) {
    return search.afterMove(match, seat, roll, move, weights.lookaheadRolls);
  });
}

int hardMove(const Match& match, int seat, int roll, const MoveList& moves, std::uint64_t seed,
             const Weights& weights) {
  if (moves.count == 1) return 0;
  if (weights.samples <= 0) return lookaheadMove(match, seat, roll, moves, weights);
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::duration<double, std::milli>(weights.guardMillis);
  // With a guard, the look-ahead's pick is worked out first: it is what the
  // guard answers, and on a machine busy enough to reach the guard even a
  // tenth of a millisecond of work may wait many milliseconds for a core,
  // so once past the deadline nothing is left to compute.
  const bool guarded = std::isfinite(weights.guardMillis);
  const int fallback = guarded ? lookaheadMove(match, seat, roll, moves, weights) : -1;
  if (guarded && Clock::now() > deadline) return fallback;
  const Continuations continuations(weights, match, seat, roll);
  std::array<double, kModelMarbles> total{};
  Rng samples(seed);
  for (int sample = 0; sample < weights.samples; ++sample) {
    const std::uint64_t diceSeed = samples.next();
    for (int i = 0; i < moves.count; ++i) total[index(i)] += continuations.play(moves[i], diceSeed);
    // Past the guard, which only a machine too busy to think in time
    // reaches, the look-ahead decides: weaker, but already known.
    if (guarded && Clock::now() > deadline) return fallback;
  }
  int pick = 0;
  for (int i = 1; i < moves.count; ++i) {
    if (total[index(i)] > total[index(pick)]) pick = i;
  }
  return pick;
}

int easyMove(const Match& match, int seat, const MoveList& moves, std::uint64_t seed, const Weights& weights) {
  if (moves.count == 1) return 0;
  Rng rng(seed);
  if (static_cast<double>(rng.next() >> 11) * 0x1.0p-53 < weights.easyMistakeRate) return randomMove(moves, rng);
  const Search search(weights);
  return bestByValue(moves, seat, [&](const Move& move) { return search.afterMove(match, seat, 0, move, 0); });
}

int chooseMarble(const GameState& state, Level level, std::uint64_t seed) {
  const int seat = state.curSeat - 1;
  const Match match = matchOf(state);
  const MoveList moves = legalMoves(match.pos, seat, state.dieValue);
  int marble = 0;
  if (moves.count > 0) {
    const int pick = level == Level::Hard ? hardMove(match, seat, state.dieValue, moves, seed)
                                          : easyMove(match, seat, moves, seed);
    marble = moves[pick].marble + 1;
  }
  // The model agrees with the game's rules; should it ever not, a movable
  // marble is still better than a stuck turn.
  if (marble == 0 || state.marbleMovable[index(marble)] != 1) {
    for (marble = 1; marble <= kMarbles; ++marble) {
      if (state.marbleMovable[index(marble)] == 1) return marble;
    }
    return 1;
  }
  return marble;
}

}  // namespace quendarilo::computer

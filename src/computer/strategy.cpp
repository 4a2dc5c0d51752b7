// The computer's choice of marble.
//
// Hard looks ahead over the dice with expectimax: it tries each of its moves,
// then averages over the next two rolls (its own after a 6, else the next
// seat's), in which every seat picks its own best move, and scores the
// positions reached with a static evaluation. A roll has six outcomes and at
// most four moves, so that is at most 4 x 24 x 24 positions: exhaustive, a
// tenth of a millisecond, and it sees every capture and every threat the next
// rolls bring. Rollouts would spend the time on noisy, long-range estimates
// whose playing policy is itself the weak point. A third roll of look-ahead
// gained little with two players and nothing with four, for twenty times the
// thinking: what lies beyond the horizon is the evaluation's, and that is
// where the strength comes from. With three or four players the measurements
// say the same: looking over the whole round (every other seat's roll, each
// choosing one move deep) played no better against three greedy players at
// ten times the thinking; counting each threat only from the seats that roll
// before the marble's own seat played no better; and rollouts at the root,
// even with the same dice for every move, are far too noisy at the few dozen
// games per move that the thinking time allows (judging all moves by them
// dropped hard to 12%). It counts in squares of progress:
// - progress along the path, worth more the further on (p + c p^2 / 55): a
//   marble far along has more to lose on every roll it stays out, so moving
//   the leader home first pays, as greedy players know; with linear progress
//   hard lost to greedy;
// - a marble in the base a bit below zero (it needs a 1 or a 6), one in the
//   home a bonus, and each step deeper into the home much more: a marble on
//   the first home cell shuts the home to the others, and leaving it there
//   cost hard most of its games against greedy in the measurements;
// - the exact chance that an opponent hits each marble before the seat's next
//   roll: opponents behind within a roll (or a 6 and a roll), counted only
//   when they can still reach that square before turning into their home, and
//   a marble on another seat's start square while that seat has marbles in its
//   base (a 1 or a 6 captures it); the loss is the marble's value plus the
//   base's;
// - with more than two players each seat weighs its own score against a mix
//   of the leading opponent and the average one, since only first place wins.
// The weights were set by measurement (bench/computer_players, bench/README.md).
// Easy plays the same evaluation one move deep, without looking at the dice,
// and half the time plays any movable marble instead: it takes an offered
// capture and heads home often enough to be a fair opponent, but walks into
// danger and misses threats.
#include "computer/strategy.h"

#include <algorithm>
#include <bit>
#include <array>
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
    Values score{};
    for (int seat = 0; seat < kModelSeats; ++seat) {
      if (match.inPlay(seat)) score[index(seat)] = scoreOf(match, seat, toRoll);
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
  double marbleValue(int progress) const {
    if (progress == kInBase) return -w_.basePenalty;
    const int onTrack = std::min(progress, kLastTrackProgress);
    const double along = onTrack + w_.convexity * onTrack * onTrack / kLastTrackProgress;
    if (progress <= kLastTrackProgress) return along;
    return along + w_.homeBonus + w_.homeStep * (progress - kLastTrackProgress);
  }

  // The chance that some opponent hits the marble of `seat` on track
  // progress `progress` before the seat rolls again.
  double hitChance(const Match& match, int seat, int progress) const {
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
      if (other == seat || !match.inPlay(other) || match.finished[index(other)] != 0) continue;
      unsigned bits = reach[index(other)];
      // On its start square with marbles in its base: a 1 or a 6 comes out onto it.
      if (square == squareOf(other, 1) && (pos.occupied[index(other)] & 2U) == 0 && pos.marblesHome(other) < 4) {
        bool inBase = false;
        for (int marble = 0; marble < kModelMarbles; ++marble) inBase = inBase || pos.at(other, marble) == kInBase;
        if (inBase) bits |= (1U << 1) | (1U << 6);
      }
      if (bits == 0) continue;
      const int direct = std::popcount(bits & 0x7EU);
      const int afterSix = std::popcount(bits & 0x1F80U);
      const double chance = std::min(1.0, direct / 6.0 + afterSix / 36.0);
      safe *= 1.0 - chance;
    }
    return 1.0 - safe;
  }

  double scoreOf(const Match& match, int seat, int toRoll) const {
    const Position& pos = match.pos;
    if (match.finished[index(seat)] != 0 || (match.over && match.winner() == seat)) {
      for (int place = 0; place < kModelSeats; ++place) {
        if (match.order[index(place)] == seat) {
          return kModelMarbles * marbleValue(kDeepestProgress) + kPlaceBonus[index(place)];
        }
      }
    }
    const double dangerWeight = seat == toRoll ? w_.danger * w_.dangerWhenToRoll : w_.danger;
    double score = 0.0;
    for (int marble = 0; marble < kModelMarbles; ++marble) {
      const int progress = pos.at(seat, marble);
      const double value = marbleValue(progress);
      score += value;
      if (progress != kInBase && progress <= kLastTrackProgress) {
        score -= dangerWeight * hitChance(match, seat, progress) * (value + w_.basePenalty);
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

int hardMove(const Match& match, int seat, int roll, const MoveList& moves, const Weights& weights) {
  if (moves.count == 1) return 0;
  const Search search(weights);
  return bestByValue(moves, seat, [&](const Move& move) {
    return search.afterMove(match, seat, roll, move, weights.lookaheadRolls);
  });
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
    const int pick = level == Level::Hard ? hardMove(match, seat, state.dieValue, moves)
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

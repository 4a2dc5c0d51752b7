// The rules of the race on a compact position, for the computer players to
// think with. It knows nothing of screens, keys or the machine; it converts
// from and to GameState, which is plain data.
//
// A marble is one number, its progress along its own path: 0 in its base,
// 1 on its seat's start square up to 55 on its entry square, then 56..59 on
// the four home cells (59 the deepest). Progress is per seat, so one rule
// covers every kind of move: from p to t = p + roll (t = 1 when leaving the
// base on a 1 or a 6) is legal when t <= 59 and no own marble stands on any
// progress in (p, t]. Own marbles are a bit mask per seat, so that test is
// one shift and one and. A table of the 56 track squares says who stands
// where, for captures. Seats and marbles count from 0 here; the converters
// map them to the game's 1-based tables.
#pragma once

#include <array>
#include <cstdint>

#include "machine/splitmix64.h"
#include "state/game_state.h"

namespace quendarilo::computer {

// The game's board in progress counts: the track's squares, then the home's.
inline constexpr int kModelSeats = kSeats;
inline constexpr int kModelMarbles = kMarbles;
inline constexpr int kInBase = 0;
inline constexpr int kLastTrackProgress = kTrackCells - 1;
inline constexpr int kFirstHomeProgress = kTrackCells;
inline constexpr int kDeepestProgress = kTrackCells + kMarbles - 1;
inline constexpr int kSquaresBetweenStarts = kTrackCells / kSeats;
static_assert(kDeepestProgress < 64, "a seat's marbles are one 64-bit mask");

// Track square (1..56) of progress 1..55 for a seat (0..3).
constexpr int squareOf(int seat, int progress) {
  return (kSquaresBetweenStarts * seat + progress - 1) % kTrackCells + 1;
}

// Progress (1..55, or 56 for the square behind the start, which the seat's
// own marbles never reach) of a track square for a seat.
constexpr int progressOnSquare(int seat, int square) {
  return (square - 1 - kSquaresBetweenStarts * seat + 2 * kTrackCells) % kTrackCells + 1;
}

struct Move {
  std::uint8_t marble = 0;  // 0..3
  std::uint8_t from = 0;    // progress before
  std::uint8_t to = 0;      // progress after
  MoveKind kind = NoMove;
};

struct MoveList {
  std::array<Move, kModelMarbles> moves{};
  int count = 0;
  const Move* begin() const { return moves.data(); }
  const Move* end() const { return moves.data() + count; }
  const Move& operator[](int i) const { return moves[static_cast<std::size_t>(i)]; }
};

// Where every marble stands. Kept consistent by `place` and `apply` only.
struct Position {
  std::array<std::array<std::uint8_t, kModelMarbles>, kModelSeats> progress{};
  // Per square 1..56: 0 when empty, else 1 + 4 * seat + marble.
  std::array<std::uint8_t, kTrackCells + 1> track{};
  // Per seat: bit p set when one of its marbles stands on progress p (1..59).
  std::array<std::uint64_t, kModelSeats> occupied{};

  int at(int seat, int marble) const { return progress[static_cast<std::size_t>(seat)][static_cast<std::size_t>(marble)]; }
  int marblesHome(int seat) const;
  bool allHome(int seat) const { return marblesHome(seat) == kModelMarbles; }

  // Puts a marble on a progress as it is, without capturing (for building
  // positions). The cell must be free.
  void place(int seat, int marble, int toProgress);

  friend bool operator==(const Position&, const Position&) = default;
};

// Where a marble of `seat` at progress `from` lands with `roll`, or 0 when
// it cannot move.
inline int targetOf(const Position& pos, int seat, int from, int roll) {
  const std::uint64_t own = pos.occupied[static_cast<std::size_t>(seat)];
  if (from == kInBase) {
    if (roll != 1 && roll != 6) return 0;
    return (own & 2U) != 0 ? 0 : 1;
  }
  const int to = from + roll;
  if (to > kDeepestProgress) return 0;
  const std::uint64_t passed = (own >> (from + 1)) & ((std::uint64_t{1} << roll) - 1);
  return passed != 0 ? 0 : to;
}

inline MoveKind kindOf(int from, int to) {
  if (from == kInBase) return LeaveBase;
  if (to <= kLastTrackProgress) return TrackMove;
  if (from <= kLastTrackProgress) return EnterHome;
  return HomeMove;
}

// The moves of `seat` (0..3) with `roll`, in marble order.
inline MoveList legalMoves(const Position& pos, int seat, int roll) {
  MoveList list;
  for (int marble = 0; marble < kModelMarbles; ++marble) {
    const int from = pos.at(seat, marble);
    const int to = targetOf(pos, seat, from, roll);
    if (to == 0) continue;
    list.moves[static_cast<std::size_t>(list.count++)] =
        Move{static_cast<std::uint8_t>(marble), static_cast<std::uint8_t>(from), static_cast<std::uint8_t>(to),
             kindOf(from, to)};
  }
  return list;
}

// The track occupant a move onto progress `to` would capture: 1 + 4 * seat +
// marble of another seat, or 0.
inline int victimOf(const Position& pos, int seat, int to) {
  if (to > kLastTrackProgress) return 0;
  return pos.track[static_cast<std::size_t>(squareOf(seat, to))];
}

// Carries out a legal move, with the capture at its end. Returns the captured
// marble as 1 + 4 * seat + marble, or 0.
int apply(Position& pos, int seat, const Move& move);

// The turn cycle's view of a game: the position, who is in play, and the
// finishing order as the standings decide it.
struct Match {
  Position pos;
  int players = 2;
  std::array<std::uint8_t, kModelSeats> finished{};  // seatFinished
  int finishedCount = 0;
  std::array<std::int8_t, kModelSeats> order{-1, -1, -1, -1};  // seat by place (0..3)
  bool over = false;

  bool inPlay(int seat) const { return seatInPlay(players, seat + 1); }
  // The seat after `seat` that takes a turn: in play and not yet finished.
  int nextSeat(int seat) const;
  // The winner (first place), or -1.
  int winner() const { return order[0]; }
};

// All marbles in their bases.
Match newMatch(int players);

// The standings after a move of `seat`: the seat takes the next place when
// its fourth marble is home; when a single seat is left without a place it
// takes the last one and the game is over.
void updateStandings(Match& match, int seat);

// The model's dice and choices: repeatable from their seed.
struct Rng {
  machine::SplitMix64 bits;
  explicit Rng(std::uint64_t seed) : bits(seed) {}
  std::uint64_t next() { return bits.next(); }
  // Uniform in 0..n-1 for small n.
  int below(int n) { return static_cast<int>(((next() >> 32) * static_cast<std::uint64_t>(n)) >> 32); }
  int die() { return below(6) + 1; }
};

// The opening seat: every seat in play rolls once, the highest roll opens,
// among equal rolls the seat that rolled first. `dice.die()` gives 1..6.
template <class Dice>
int rollOff(const Match& match, Dice& dice) {
  int best = 0;
  int first = 0;
  for (int seat = 0; seat < kModelSeats; ++seat) {
    if (!match.inPlay(seat)) continue;
    const int roll = dice.die();
    if (roll > best) {
      best = roll;
      first = seat;
    }
  }
  return first;
}

// Plays one roll-and-move of `seat` with `roll`: the mover picks the index of
// a move from a non-empty list. Returns the number of moves there were.
template <class Mover>
int playRoll(Match& match, int seat, int roll, Mover&& mover) {
  const MoveList moves = legalMoves(match.pos, seat, roll);
  if (moves.count > 0) {
    const int pick = moves.count == 1 ? 0 : mover(static_cast<const Match&>(match), seat, roll, moves);
    apply(match.pos, seat, moves[pick]);
  }
  updateStandings(match, seat);
  return moves.count;
}

// Plays a game to its end from `firstSeat`, as the turn cycle does: seats in
// order, finished seats skipped, a 6 with a possible move rolls again.
// `moverOf(seat)` gives the mover of each seat; it is asked once per roll,
// right after the die. Returns the number of rolls.
template <class Dice, class MoverOf>
long playGame(Match& match, int firstSeat, Dice& dice, MoverOf&& moverOf) {
  long rolls = 0;
  int seat = firstSeat;
  while (!match.over) {
    if (match.inPlay(seat) && match.finished[static_cast<std::size_t>(seat)] == 0) {
      int roll = 0;
      int movable = 0;
      do {
        roll = dice.die();
        ++rolls;
        movable = playRoll(match, seat, roll, moverOf(seat));
      } while (roll == 6 && !match.over && movable > 0);
    }
    seat = (seat + 1) % kModelSeats;
  }
  return rolls;
}

// Conversions from and to the game's tables (1-based seats, marbles, cells).
int progressOfCell(int seat, int cell);  // seat 0..3
int cellOfProgress(int seat, int marble, int progress);
Position positionOf(const GameState& state);
Match matchOf(const GameState& state);
void storePosition(const Position& pos, GameState& state);  // writes marblePos only

}  // namespace quendarilo::computer

/*
 * Keeps three views of the board in step: each marble's progress, a bit mask per seat and the
 * occupants of the track. A position is built marble by marble with place and played forward with
 * apply, which also captures. updateStandings then turns full homes into places, and nextSeat
 * skips the seats it marked finished. The converters at the end bridge to the game's 1-based
 * tables.
 */
#include "computer/model.h"

#include <bit>
#include <cassert>

namespace quendarilo::computer {

namespace {

constexpr int kFirstBaseCell = kTrackCells + 1;
constexpr int kFirstHomeCell = kLastBaseCell + 1;

std::size_t index(int value) { return static_cast<std::size_t>(value); }

}  // namespace

int Position::marblesHome(int seat) const {
  // The shift drops the bits for the track, so marbles on 12, 56 and 59 leave binary 1001, which
  // counts as 2.
  return std::popcount(occupied[index(seat)] >> kFirstHomeProgress);
}

void Position::place(int seat, int marble, int toProgress) {
  auto& own = occupied[index(seat)];
  const int from = at(seat, marble);
  if (from >= 1 && from <= kLastTrackProgress) track[index(squareOf(seat, from))] = 0;
  // Several marbles can share the base, so progress 0 has no bit to clear or set.
  if (from != kInBase) own &= ~(std::uint64_t{1} << from);
  progress[index(seat)][index(marble)] = static_cast<std::uint8_t>(toProgress);
  if (toProgress == kInBase) return;
  assert((own & (std::uint64_t{1} << toProgress)) == 0);
  own |= std::uint64_t{1} << toProgress;
  if (toProgress <= kLastTrackProgress) {
    auto& square = track[index(squareOf(seat, toProgress))];
    assert(square == 0);
    square = static_cast<std::uint8_t>(1 + kModelMarbles * seat + marble);
  }
}

int apply(Position& pos, int seat, const Move& move) {
  auto& own = pos.occupied[index(seat)];
  const int from = move.from;
  const int to = move.to;
  if (from != kInBase) {
    own &= ~(std::uint64_t{1} << from);
    if (from <= kLastTrackProgress) pos.track[index(squareOf(seat, from))] = 0;
  }
  own |= std::uint64_t{1} << to;
  pos.progress[index(seat)][move.marble] = move.to;
  if (to > kLastTrackProgress) return 0;

  auto& square = pos.track[index(squareOf(seat, to))];
  // Read before the square is overwritten, since this is the only record of who stood here.
  const int victim = square;
  square = static_cast<std::uint8_t>(1 + kModelMarbles * seat + move.marble);
  if (victim != 0) {
    // Another seat's marble: the move was legal, so it cannot be our own.
    const int victimSeat = (victim - 1) / kModelMarbles;
    // Undoes the 1 + 4 * seat + marble code: 12 gives 11 / 4 = seat 2 and 11 % 4 = marble 3.
    const int victimMarble = (victim - 1) % kModelMarbles;
    auto& victimProgress = pos.progress[index(victimSeat)][index(victimMarble)];
    // The bit goes first, while the victim's old progress is still there to name it.
    pos.occupied[index(victimSeat)] &= ~(std::uint64_t{1} << victimProgress);
    victimProgress = kInBase;
  }
  return victim;
}

// The last step comes back to the seat itself, so it also gets the turn when it is the only one
// left unfinished.
int Match::nextSeat(int seat) const {
  for (int step = 1; step <= kModelSeats; ++step) {
    const int next = (seat + step) % kModelSeats;
    if (inPlay(next) && finished[index(next)] == 0) return next;
  }
  return seat;
}

Match newMatch(int players) {
  Match match;
  match.players = players;
  return match;
}

namespace {

// The first of seats 0..lastSeat still without a place.
int firstUnplaced(const Match& match, int lastSeat) {
  for (int seat = 0; seat <= lastSeat; ++seat) {
    if (match.finished[index(seat)] == 0) return seat;
  }
  return lastSeat;
}

void givePlace(Match& match, int place, int seat) { match.order[index(place)] = static_cast<std::int8_t>(seat); }

}  // namespace

// Step by step as the game's own standings: at most one seat placed by
// finishing per call, then the last place when one seat is left.
void updateStandings(Match& match, int seat) {
  // A reference, so a place given in one block below stops the later blocks from placing the same
  // seat again in this call.
  auto& finished = match.finished[index(seat)];
  const bool allHome = match.pos.allHome(seat);

  if (match.finishedCount == 0 && finished == 0 && allHome) {
    finished = 1;
    match.finishedCount = 1;
    givePlace(match, 0, seat);
  }
  // Two players sit on seats 0 and 2, and the first finish ends the game at once, so the other
  // seat takes second place.
  if (match.players == 2 && match.finishedCount == 1 && (seat == 0 || seat == 2)) {
    givePlace(match, 1, seat == 0 ? 2 : 0);
    match.over = true;
    return;
  }
  if (match.finishedCount == 1 && finished == 0 && allHome) {
    finished = 1;
    match.finishedCount = 2;
    givePlace(match, 1, seat);
  }
  // Reached in the same call as the second finish: if seats 0 and 2 are placed, seat 1 is the
  // first without a mark and comes third. The last seat gets a place but neither a finished mark
  // nor a count.
  if (match.players == 3 && match.finishedCount == 2) {
    givePlace(match, 2, firstUnplaced(match, 2));
    match.over = true;
    return;
  }
  if (match.finishedCount == 2 && finished == 0 && allHome) {
    finished = 1;
    match.finishedCount = 3;
    givePlace(match, 2, seat);
  }
  if (match.finishedCount == 3) {
    givePlace(match, 3, firstUnplaced(match, 3));
    match.over = true;
  }
}

int progressOfCell(int seat, int cell) {
  if (cell >= kFirstBaseCell && cell <= kLastBaseCell) return kInBase;
  // The second home cell of seat 1 lies 5 past the first home cell, which gives 56 + 5 - 4 = 57.
  if (cell >= kFirstHomeCell) return kFirstHomeProgress + cell - (kFirstHomeCell + kModelMarbles * seat);
  return progressOnSquare(seat, cell);
}

int cellOfProgress(int seat, int marble, int progress) {
  // Progress 0 does not tell base cells apart, so the marble's number picks one: seat 1, marble 2
  // returns to 57 + 4 + 2 = 63.
  if (progress == kInBase) return kFirstBaseCell + kModelMarbles * seat + marble;
  if (progress <= kLastTrackProgress) return squareOf(seat, progress);
  return kFirstHomeCell + kModelMarbles * seat + progress - kFirstHomeProgress;
}

Position positionOf(const GameState& state) {
  Position pos;
  // Seats out of play are converted too, so their table entries must hold valid cells as well.
  for (int seat = 0; seat < kModelSeats; ++seat) {
    for (int marble = 0; marble < kModelMarbles; ++marble) {
      pos.place(seat, marble, progressOfCell(seat, state.marblePos[index(seat + 1)][index(marble + 1)]));
    }
  }
  return pos;
}

Match matchOf(const GameState& state) {
  Match match = newMatch(state.playerCount);
  match.pos = positionOf(state);
  match.finishedCount = state.finishedCount;
  // The order of earlier finishers is not kept in the state; seat order
  // stands in for it, which only matters to seats that are placed already.
  int place = 0;
  for (int seat = 0; seat < kModelSeats; ++seat) {
    match.finished[index(seat)] = static_cast<std::uint8_t>(state.seatFinished[index(seat + 1)]);
    // With seats 1 and 3 finished, the order starts 1, 3 and the remaining places stay at -1.
    if (match.finished[index(seat)] != 0 && place < kModelSeats) givePlace(match, place++, seat);
  }
  match.over = state.gameOver != 0;
  return match;
}

void storePosition(const Position& pos, GameState& state) {
  for (int seat = 0; seat < kModelSeats; ++seat) {
    for (int marble = 0; marble < kModelMarbles; ++marble) {
      state.marblePos[index(seat + 1)][index(marble + 1)] = cellOfProgress(seat, marble, pos.at(seat, marble));
    }
  }
}

}  // namespace quendarilo::computer

// Only a seat's own marbles block it: other seats' marbles are passed over, and
// one on the landing square is captured after the move. A marble never goes
// round the track twice: once a roll carries it past its entry square it can
// only go into its home, and never beyond the deepest home cell.
#include "rules/legal_moves.h"

#include "state/game.h"

namespace quendarilo {

namespace {

// The track square `steps` squares clockwise from `square`; 1 follows 56.
int trackAhead(int square, int steps) { return (square - 1 + steps) % kTrackCells + 1; }

bool inBase(int cell) { return cell > kTrackCells && cell <= kLastBaseCell; }

MoveKind moveKindOf(const GameState& state, int marble) {
  const int seat = state.curSeat;
  const int pos = state.marblePos[seat][marble];
  const int roll = state.dieValue;
  const int start = state.startSquare[seat];
  const int entry = state.entrySquare[seat];
  const int firstHome = state.homeCell[seat][1];
  const int deepestHome = state.homeCell[seat][kMarbles];

  // Another marble of this seat on a cell for which `blocks` holds.
  const auto ownMarbleWhere = [&](auto blocks) {
    for (int other = 1; other <= kMarbles; ++other) {
      if (other != marble && blocks(state.marblePos[seat][other])) return true;
    }
    return false;
  };

  if (inBase(pos)) {
    if (roll != 1 && roll != 6) return NoMove;
    for (int any = 1; any <= kMarbles; ++any) {
      if (state.marblePos[seat][any] == start) return NoMove;
    }
    return LeaveBase;
  }

  if (pos <= kTrackCells) {
    if (entry < pos || pos + roll <= entry) {
      for (int step = 1; step <= roll; ++step) {
        const int square = trackAhead(pos, step);
        if (ownMarbleWhere([square](int cell) { return cell == square; })) return NoMove;
      }
      return TrackMove;
    }
    // The roll carries the marble past its entry square: only the home is left.
    if (ownMarbleWhere([&](int cell) { return cell >= pos && cell <= entry; })) return NoMove;
    const int target = firstHome + (pos + roll - entry) - 1;
    if (target > deepestHome) return NoMove;
    if (ownMarbleWhere([&](int cell) { return cell >= firstHome && cell <= target; })) return NoMove;
    return EnterHome;
  }

  if (firstHome <= pos && pos < deepestHome) {
    if (pos + roll > deepestHome) return NoMove;
    if (ownMarbleWhere([&](int cell) { return cell > pos && cell <= pos + roll; })) return NoMove;
    return HomeMove;
  }

  return NoMove;
}

}  // namespace

void computeLegalMoves(GameState& state) {
  for (int marble = 1; marble <= kMarbles; ++marble) {
    const MoveKind kind = moveKindOf(state, marble);
    state.marbleMoveKind[marble] = kind;
    state.marbleMovable[marble] = kind != NoMove ? 1 : 0;
  }
}

void Game::computeLegalMoves() { quendarilo::computeLegalMoves(state); }

}  // namespace quendarilo

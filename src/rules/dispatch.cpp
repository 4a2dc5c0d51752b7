// Hands the chosen marble to the mover of its kind, then checks for a capture.
// With no possible move only lastMarble changes: it steps back by one marble.
#include "state/game.h"

namespace quendarilo {

void Game::dispatchMove() {
  state.lastMarble[state.curSeat] = state.curMarble;
  const auto kind = [this] { return state.marbleMoveKind[state.curMarble]; };
  if (kind() == LeaveBase) moveOutOfBase();
  if (kind() == TrackMove) moveAlongTrack();
  if (kind() == EnterHome) moveIntoHome();
  if (kind() == HomeMove) moveInsideHome();
  if (kind() > NoMove) checkCapture();
}

}  // namespace quendarilo

// Hands the chosen marble to the mover of its kind, then checks for a capture.
// With no possible move only lastMarble changes: it steps back by one marble.
#include "state/game.h"
#include "state/log_lines.h"

namespace quendarilo {

void Game::dispatchMove() {
  state.lastMarble[state.curSeat] = state.curMarble;
  // Exactly one mover runs for a possible move; the movers leave the kind as
  // it is. NoMove (the seat could not move) runs none and checks no capture.
  switch (state.marbleMoveKind[state.curMarble]) {
    case LeaveBase:
      moveOutOfBase();
      break;
    case TrackMove:
      moveAlongTrack();
      break;
    case EnterHome:
      moveIntoHome();
      break;
    case HomeMove:
      moveInsideHome();
      break;
    default:
      return;
  }
  machine.log(log_lines::moved(state));
  checkCapture();
}

}  // namespace quendarilo

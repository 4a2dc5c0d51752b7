// Leaving the base for the start square, and sending a captured marble home to
// its own base cell. A base cell whose marble is in play is a black block.
#include <string>

#include "state/game.h"
#include "state/log_lines.h"

namespace quendarilo {

namespace {
const std::string kBlock = charText(kBlockChar);
}  // namespace

void Game::moveOutOfBase() {
  const int seat = state.curSeat;
  const int marble = state.curMarble;

  state.marblePos[seat][marble] = state.startSquare[seat];
  locateCell(state.baseCell[seat][marble]);
  state.pauseCount = kStepPauseUnits;
  pause();
  machine.setColor(Black);
  machine.printText(kBlock);
  locateCell(state.startSquare[seat]);
  state.pauseCount = kStepPauseUnits;
  pause();
  machine.setColor(state.seatColour[seat]);
  machine.printText(kMarbleText);
  playStepSound();
}

void Game::checkCapture() {
  const int seat = state.curSeat;
  const int cell = state.marblePos[seat][state.curMarble];
  for (int other = 1; other <= kSeats; ++other) {
    if (other == seat) continue;
    for (int marble = 1; marble <= kMarbles; ++marble) {
      if (state.marblePos[other][marble] != cell) continue;
      machine.log(log_lines::captured(state.seatName[seat], state.seatName[other], marble));
      playCaptureSound();
      const int base = state.baseCell[other][marble];
      state.marblePos[other][marble] = base;
      locateCell(base);
      machine.setColor(state.seatColour[other]);
      machine.printText(kMarbleText);
      // A move captures at most one marble.
      return;
    }
  }
}

}  // namespace quendarilo

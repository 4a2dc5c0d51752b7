// The animated walks. Each step lifts the marble off its cell, gives the cell
// back what it showed before the marble came (read back from the screen when
// the marble arrived), and after a pause draws the marble on the next cell.
#include <functional>
#include <string>

#include "state/game.h"

namespace quendarilo {

namespace {

constexpr int kHoleColour = LightGrey;
constexpr int kStartMark = 's';

// One walk of dieValue steps; `advance` turns the marble's cell into the next one.
void walk(Game& game, const std::function<int(int)>& advance) {
  GameState& state = game.state;
  machine::Machine& machine = game.machine;
  const int seat = state.curSeat;
  const int marble = state.curMarble;
  const auto locateCell = [&](int cell) { machine.locate(state.cellScreen[cell][1], state.cellScreen[cell][2]); };

  state.underColour = kHoleColour;
  for (int step = 1; step <= state.dieValue; ++step) {
    locateCell(state.marblePos[seat][marble]);
    state.pauseCount = kStepPauseUnits;
    game.pause();
    machine.setColor(state.underColour);
    game.restoreLeftCell(step);

    state.marblePos[seat][marble] = advance(state.marblePos[seat][marble] + 1);
    const int cell = state.marblePos[seat][marble];
    locateCell(cell);
    state.underColour = machine.readCellAttr(state.cellScreen[cell][1], state.cellScreen[cell][2]);
    state.underChar = machine.readCellChar(state.cellScreen[cell][1], state.cellScreen[cell][2]);
    state.pauseCount = kStepPauseUnits;
    game.pause();
    machine.setColor(state.seatColour[seat], Black);
    machine.printText(kMarbleText);
    game.playStepSound();
  }
}

}  // namespace

void Game::moveAlongTrack() {
  walk(*this, [](int cell) { return cell == kTrackCells + 1 ? 1 : cell; });
}

void Game::moveIntoHome() {
  const int seat = state.curSeat;
  walk(*this, [this, seat](int cell) {
    if (cell > state.entrySquare[seat] && cell <= kTrackCells) {
      playHomeTune();
      return state.homeCell[seat][1];
    }
    return cell;
  });
}

void Game::moveInsideHome() {
  walk(*this, [](int cell) { return cell; });
}

void Game::restoreLeftCell(int step) {
  const int cell = state.marblePos[state.curSeat][state.curMarble];
  // A start square that was empty when the marble came shows its owner's mark
  // again, whichever seat's marble stood on it.
  for (int seat = 1; seat <= kSeats; ++seat) {
    if (cell == state.startSquare[seat] &&
        (step == 1 || state.underColour == kHoleColour || state.underChar == kStartMark)) {
      machine.setColor(state.seatColour[seat]);
      machine.printText("s");
      return;
    }
  }
  machine.printText(kMarbleText);
}

}  // namespace quendarilo

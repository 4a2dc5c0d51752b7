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

  state.underColour = kHoleColour;
  for (int step = 1; step <= state.dieValue; ++step) {
    game.locateCell(state.marblePos[seat][marble]);
    state.pauseCount = kStepPauseUnits;
    game.pause();
    machine.setColor(state.underColour);
    game.restoreLeftCell(step);

    state.marblePos[seat][marble] = advance(state.marblePos[seat][marble] + 1);
    const int cell = state.marblePos[seat][marble];
    game.locateCell(cell);
    const ScreenPlace place = state.cellScreen[cell];
    state.underColour = machine.readCellAttr(place.row, place.column);
    state.underChar = machine.readCellChar(place.row, place.column);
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

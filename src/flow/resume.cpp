// Keeping the game in progress, and going on with a kept one. The game is
// kept at the two prompts where it waits for a player: the roll prompt and
// the marble choice once the roll is shown. A game resumed at the choice goes
// on with the roll it had shown; one resumed at the roll prompt rolls anew.
#include <string>

#include "state/game.h"

namespace quendarilo {

void Game::keepSavesIn(machine::SaveStore& store, const ShowOptions& show) {
  saves_ = &store;
  show_ = show;
}

SavedGame Game::savedGame(SavePoint point) const {
  SavedGame saved;
  saved.point = point;
  saved.options = options;
  saved.show = show_;
  saved.playerCount = state.playerCount;
  saved.playerKind = state.playerKind;
  saved.seatName = state.seatName;
  saved.marblePos = state.marblePos;
  saved.seatFinished = state.seatFinished;
  saved.finishPlace = state.finishPlace;
  saved.lastMarble = state.lastMarble;
  saved.curSeat = state.curSeat;
  saved.dieValue = state.dieValue;
  saved.rolledSix = state.rolledSix;
  saved.soundDisabled = state.soundDisabled;
  saved.diceSoundOff = state.diceSoundOff;
  saved.marbleSoundOff = state.marbleSoundOff;
  saved.errorSoundOff = state.errorSoundOff;
  return saved;
}

void Game::keepGame(SavePoint point) {
  waitingAt_ = point;
  if (saves_ == nullptr) return;
  saves_->save(writeSave(savedGame(point)));
  gameKept_ = true;
}

void Game::keepGameAgain() {
  if (waitingAt_) keepGame(*waitingAt_);
}

void Game::forgetGame() {
  waitingAt_.reset();
  if (saves_ != nullptr && gameKept_) saves_->discard();
  gameKept_ = false;
}

void Game::resumeGame(const SavedGame& saved) {
  try {
    restoreGame(saved);
    turnCycle();
  } catch (const NewGameRequested&) {
    // Abandoned for a new game, as any other game.
  }
  playGames();
}

void Game::restoreGame(const SavedGame& saved) {
  prepareBoard();
  state.playerCount = saved.playerCount;
  state.playerKind = saved.playerKind;
  state.seatName = saved.seatName;
  state.marblePos = saved.marblePos;
  state.seatFinished = saved.seatFinished;
  state.finishPlace = saved.finishPlace;
  state.lastMarble = saved.lastMarble;
  for (int seat = 1; seat <= kSeats; ++seat) state.finishedCount += state.seatFinished[seat];
  state.curSeat = saved.curSeat;
  state.dieValue = saved.dieValue;
  state.rolledSix = saved.rolledSix;
  state.soundDisabled = saved.soundDisabled;
  state.diceSoundOff = saved.diceSoundOff;
  state.marbleSoundOff = saved.marbleSoundOff;
  state.errorSoundOff = saved.errorSoundOff;

  // The board as play left it, still behind the cover: a marble in play
  // leaves a black block on its base cell.
  for (int seat = 1; seat <= kSeats; ++seat) {
    for (int marble = 1; marble <= kMarbles; ++marble) {
      const int cell = state.marblePos[seat][marble];
      const int base = state.baseCell[seat][marble];
      if (cell == base) continue;
      machine.setColor(Black, Black);
      printCharAt(state.cellScreen[base].row, state.cellScreen[base].column, kBlockChar);
      machine.setColor(state.seatColour[seat], Black);
      printCharAt(state.cellScreen[cell].row, state.cellScreen[cell].column, kMarbleChar);
    }
  }
  redrawStandings();
  drawHelpPage();
  installKeyTraps();

  machine.selectPages(coverPage, boardPage);
  machine.clearPage();
  machine.selectPages(boardPage, boardPage);
  if (saved.point == SavePoint::Choice) showRoll();
  allKeysOn();
  // The turn cycle's first visit is the saved seat's turn.
  state.firstSeat = saved.curSeat;
  resumeAt_ = saved.point;
  gameKept_ = saves_ != nullptr;
}

}  // namespace quendarilo

// The menu's handlers that change the game: F2 (a new game, asked first) and
// the four sound switches, F3 for all sound and F4 to F6 for the dice, marble
// and error sounds. Each first switches off every key whose handler could
// start on top of it; on the help page the switches redraw its key lines in
// place, elsewhere they redraw the hidden help page and the board stays.
#include <string>

#include "screens/keep_message.h"
#include "state/game.h"
#include "state/log_lines.h"

namespace quendarilo {

void Game::onNewGameKey() {
  KeepMessage keep(state);
  allKeysOff();
  showQuestionPage(Blue, 28, kNewGameQuestion);
  const std::string answer = waitYesNo();
  machine.clearPage();
  if (isYes(answer)) {
    // The board is wiped behind the blank question page, then the whole
    // interrupted game is abandoned for a fresh setup.
    machine.selectPages(boardPage, dialogPage);
    machine.clearPage();
    machine.selectPages(boardPage, boardPage);
    // An abandoned game is not one to go on with.
    forgetGame();
    throw NewGameRequested{};
  }
  machine.selectPages(boardPage, boardPage);
  allKeysOn();
}

void Game::onSoundKey() {
  machine.functionKeyOff(kInstructionsKey);
  if (state.helpShowing == 0) {
    allKeysOff();
  } else {
    soundKeysOff();
  }
  if (state.soundDisabled == 0) {
    state.soundDisabled = 1;
    optionKeysOff();
  } else {
    state.soundDisabled = 0;
    optionKeysOn();
  }
  // Kept before the help page is redrawn, which takes a while.
  keepGameAgain();
  machine.log(log_lines::soundSwitched("Sound", state.soundDisabled == 0));
  drawHelpPage();
  // While all sound is off the three single switches stay off.
  if (state.soundDisabled == 0) {
    if (state.helpShowing == 0) {
      allKeysOn();
    } else {
      soundKeysOn();
    }
  } else {
    if (state.helpShowing == 0) {
      screenKeysAndF3On();
    } else {
      machine.functionKeyOn(kSoundKey);
    }
  }
  machine.functionKeyOn(kInstructionsKey);
}

namespace {
// F4 to F6 differ only in the option they flip.
void flipOption(Game& game, int GameState::*option, std::string_view what) {
  game.machine.functionKeyOff(kInstructionsKey);
  if (game.state.helpShowing == 0) {
    game.allKeysOff();
  } else {
    game.soundKeysOff();
  }
  game.state.*option = game.state.*option == 0 ? 1 : 0;
  game.keepGameAgain();
  game.machine.log(log_lines::soundSwitched(what, game.state.*option == 0));
  game.drawHelpPage();
  // Unlike F3 this does not look at soundDisabled.
  if (game.state.helpShowing == 0) {
    game.allKeysOn();
  } else {
    game.soundKeysOn();
  }
  game.machine.functionKeyOn(kInstructionsKey);
}
}  // namespace

void Game::onDiceSoundKey() { flipOption(*this, &GameState::diceSoundOff, "Dice sound"); }
void Game::onMarbleSoundKey() { flipOption(*this, &GameState::marbleSoundOff, "Marble sound"); }
void Game::onErrorSoundKey() { flipOption(*this, &GameState::errorSoundOff, "Error sound"); }

}  // namespace quendarilo

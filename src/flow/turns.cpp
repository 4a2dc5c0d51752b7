// The turn cycle: seats in play take turns in seat order until the finishing
// order is known. The function keys are live while the game waits for the
// players (the spinning die, the marble choice, messages) and off while a
// move is carried out.
#include <string>

#include "rules/legal_moves.h"
#include "state/log_lines.h"
#include "state/game.h"

namespace quendarilo {

void Game::turnCycle() {
  while (state.gameOver == 0) {
    for (state.curSeat = 1; state.curSeat <= state.seatCount; ++state.curSeat) {
      // The first pass starts at the roll-off winner; every later one at seat 1.
      if (state.firstSeat > 0) {
        state.curSeat = state.firstSeat;
        state.firstSeat = 0;
      }
      // A resumed game enters at its seat's turn as it was, an extra roll of a
      // seat that has just finished included.
      if (resumeAt_ || (state.seatFinished[state.curSeat] == 0 && seatInPlay(state.playerCount, state.curSeat))) {
        // A six with a possible move gives the same seat another roll, without limit.
        do {
          // A resumed game whose roll was shown goes on with that roll.
          if (resumeAt_ != SavePoint::Choice) {
            keepGame(SavePoint::Roll);
            rollDie();
            machine.log(log_lines::rolled(state.seatName[state.curSeat], state.dieValue));
          }
          resumeAt_.reset();
          keepGame(SavePoint::Choice);
          selectMove();
          waitingAt_.reset();
          allKeysOff();
          dispatchMove();
          allKeysOn();
          updateStandings();
        } while (state.rolledSix == 1 && state.gameOver == 0 && state.movableCount > 0);
      }
      // The last place is decided: the pass stops at once.
      if (state.gameOver == 1) break;
    }
  }
  state.gameOver = 0;
  state.afterGame = 1;
  // The standings are complete: nothing is left to go on with.
  forgetGame();
  askQuit();
  // Answered no: returning ends this game, and playGames starts the next.
}

void Game::rollDie() {
  state.rolledSix = 0;
  // Only a key pressed once the prompt is up may stop the die.
  emptyKeyboard();
  const int colour = state.seatColour[state.curSeat];
  const std::string& name = state.seatName[state.curSeat];

  machine.locate(kRollRow, kStatusColumn);
  machine.printText(kBlankStatusLine);
  machine.setColor(colour);
  machine.locate(kRollRow, kRollingNameColumn);
  machine.printText(name + "'S");
  machine.setColor(LightGrey);
  machine.locate(kRollRow, kRollWordColumn);
  machine.printText(kRollWord);

  machine.locate(kPromptRow, kStatusColumn);
  machine.printText(kBlankStatusLine);
  machine.setColor(LightGrey);
  state.msgRow = kPromptRow;
  state.msg = kPressAnyKeyPrompt;
  showCentred();

  // The die spins until a key arrives; the value drawn in that pass is kept.
  std::string key;
  do {
    state.dieValue = static_cast<int>(6.0 * static_cast<double>(machine.randomUnit()) + 1.0);
    key = machine.pollKey();
  } while (key.empty());

  playDiceSound();
  state.rolledSix = state.dieValue == 6 ? 1 : 0;
  showRoll();
}

void Game::showRoll() {
  const int colour = state.seatColour[state.curSeat];
  const std::string& name = state.seatName[state.curSeat];
  machine.setColor(std::nullopt, Black);
  machine.locate(kPromptRow, kStatusColumn);
  machine.printText(kBlankStatusLine);
  machine.locate(kRollRow, kStatusColumn);
  machine.printText(kBlankStatusLine);

  machine.setColor(colour);
  machine.locate(kRollRow, kRolledNameColumn);
  machine.printText(name);
  machine.setColor(LightGrey);
  machine.locate(kRollRow, kRolledWordColumn);
  machine.printText(" Rolled a  ");
  machine.setColor(colour);
  machine.printText(std::string(" ").append(std::to_string(state.dieValue)));
}

void Game::selectMove() {
  const int seat = state.curSeat;
  machine.setColor(state.seatColour[seat]);
  computeLegalMoves();
  state.curMarble = state.lastMarble[seat] - 1;
  if (state.curMarble == 0) state.curMarble = kMarbles;
  state.movableCount = 0;
  for (int marble = 1; marble <= kMarbles; ++marble) state.movableCount += state.marbleMovable[marble];

  if (state.movableCount == 0) {
    machine.log(log_lines::noMove(state.seatName[seat]));
    machine.setColor(LightGrey, Black);
    machine.locate(kPromptRow, kStatusColumn);
    machine.printText(kBlankStatusLine);
    state.msgRow = kPromptRow;
    state.msg = kNoMoveMessage;
    showCentred();
    state.pauseCount = 900;
    pause();
    return;
  }
  chooseMarble();
}

}  // namespace quendarilo

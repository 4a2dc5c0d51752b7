// The player picks a marble on the board: the candidate blinks, the space bar
// passes the blink on to the next movable marble, Enter takes it. Every other
// key is dropped without a word, as at every prompt of the game.
#include <string>

#include "state/game.h"

namespace quendarilo {

namespace {
const std::string kMarble = charText(kMarbleChar);
}  // namespace

void Game::chooseMarble() {
  const int seat = state.curSeat;
  const auto drawMarble = [&](int colour) {
    const int cell = state.marblePos[seat][state.curMarble];
    machine.locate(state.cellScreen[cell][1], state.cellScreen[cell][2]);
    machine.setColor(colour);
    machine.printText(kMarble);
  };

  // Keys typed during the die's spin must not choose a marble.
  emptyKeyboard();
  for (;;) {
    allKeysOff();
    drawMarble(state.seatColour[seat]);
    do {
      state.curMarble = state.curMarble % kMarbles + 1;
    } while (state.marbleMovable[state.curMarble] == 0);
    drawMarble(state.seatColour[seat] + kBlink);

    machine.setColor(LightGrey, Black);
    machine.locate(kPromptRow, 3);
    machine.printText(std::string(35, ' '));
    state.msgRow = kPromptRow;
    state.msg = state.movableCount > 1 ? "<Spacebar to choose / Enter to move>" : "<Enter to move>";
    showCentred();
    allKeysOn();

    std::string key;
    while (key != "\r" && key != " ") key = machine.pollKey();
    if (key == "\r") break;
  }
  machine.locate(kPromptRow, 3);
  machine.printText(std::string(36, ' '));
}

}  // namespace quendarilo

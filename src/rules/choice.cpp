// The player picks a marble on the board: the candidate blinks, the space bar
// passes the blink on to the next movable marble, Enter takes it. Every other
// key is dropped without a word, as at every prompt of the game.
#include <string>

#include "state/game.h"
#include "state/log_lines.h"

namespace quendarilo {

void Game::chooseMarble() {
  const int seat = state.curSeat;
  const auto drawMarble = [&](int colour) {
    locateCell(state.marblePos[seat][state.curMarble]);
    machine.setColor(colour);
    machine.printText(kMarbleText);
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
    machine.log(log_lines::offered(state));

    machine.setColor(LightGrey, Black);
    machine.locate(kPromptRow, kStatusColumn);
    machine.printText(kBlankStatusLine);
    state.msgRow = kPromptRow;
    state.msg = state.movableCount > 1 ? kChoosePrompt : kMovePrompt;
    showCentred();
    allKeysOn();

    std::string key;
    while (key != "\r" && key != " ") key = machine.pollKey();
    if (key == "\r") break;
  }
  // One blank more than a status line's, up to the panel's border.
  machine.locate(kPromptRow, kStatusColumn);
  machine.printText(kBlankStatusLine + ' ');
}

}  // namespace quendarilo

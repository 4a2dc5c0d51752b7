// Every player rolls once on the setup page; the highest roll opens the game,
// and among equal highest rolls the seat that rolled first. Each finished
// roll line scrolls up two rows so the next seat rolls on the same rows.
#include <string>

#include "state/game.h"
#include "state/log_lines.h"

namespace quendarilo {

void Game::rollOff() {
  machine.selectPages(setupPage, setupPage);
  machine.clearPage();
  machine.setColor(LightGrey);
  state.msgRow = 16;
  state.msg = "Roll the DICE to see who goes first!";
  showCentred();
  state.pauseCount = 500;
  pause();

  state.bestRoll = 0;
  state.firstSeat = 0;
  for (int seat = 1; seat <= state.seatCount; ++seat) {
    if (!seatInPlay(state.playerCount, seat)) continue;
    state.curSeat = seat;
    rollDie();
    machine.log(log_lines::rollOffRoll(state.seatName[seat], state.dieValue));
    for (int line = 0; line < 5; ++line) machine.printNewline();
    if (state.dieValue > state.bestRoll) {
      state.bestRoll = state.dieValue;
      state.firstSeat = seat;
    }
  }
  machine.printNewline();
  machine.log(log_lines::goesFirst(state.seatName[state.firstSeat]));

  machine.setColor(LightGrey);
  machine.locate(kPromptRow, 4);
  machine.printText("Looks like ");
  machine.setColor(state.seatColour[state.firstSeat] + kBlink);
  machine.printText(state.seatName[state.firstSeat]);
  machine.setColor(LightGrey);
  machine.printText(" will go first!");
  machine.printNewline();
  state.pauseCount = 1500;
  pause();

  drawHelpPage();
  machine.selectPages(helpPage, helpPage);
  state.pauseCount = 2000;
  pause();
  installKeyTraps();

  machine.selectPages(coverPage, boardPage);
  machine.clearPage();
  machine.selectPages(boardPage, boardPage);
  allKeysOn();
}

}  // namespace quendarilo

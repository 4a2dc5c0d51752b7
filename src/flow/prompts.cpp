// The message and key-wait routines every dialog uses.
#include "state/game.h"

namespace quendarilo {

namespace {
// Dialogs set state.msg and state.msgRow, have the text centred there, then poll the keyboard in a
// loop until a fitting key arrives.
int centredColumn(int screenWidth, const std::string& text) {
  // 36 letters on 40 columns start at 20 + 1 - 18 = 3.
  return screenWidth / 2 + 1 - static_cast<int>(text.size()) / 2;
}
}  // namespace

void Game::showCentred() {
  machine.locate(state.msgRow, centredColumn(40, state.msg));
  machine.printText(state.msg);
}

void Game::showCentredWide() {
  machine.locate(state.msgRow, centredColumn(80, state.msg));
  machine.printText(state.msg);
}

std::string Game::waitYesNo() {
  for (;;) {
    const std::string key = machine.pollKey();
    // Case is kept, so callers must handle both.
    if (key == "Y" || key == "y" || key == "N" || key == "n") return key;
  }
}

void Game::emptyKeyboard() {
  while (!machine.pollKey().empty()) {
  }
}

std::string Game::waitAnyKey() {
  // Keys typed before the wait must not end it.
  emptyKeyboard();
  for (;;) {
    std::string key = machine.pollKey();
    if (!key.empty()) return key;
  }
}

}  // namespace quendarilo

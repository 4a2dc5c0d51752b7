// The function-key groups: each switches its traps one after another, in the
// order the game has always used.
#include <initializer_list>

#include "state/game.h"

namespace quendarilo {

namespace {
void switchKeys(machine::Machine& machine, std::initializer_list<int> keys, bool on) {
  for (int n : keys) {
    if (on) {
      machine.functionKeyOn(n);
    } else {
      machine.functionKeyOff(n);
    }
  }
}
}  // namespace

void Game::allKeysOn() { switchKeys(machine, {3, 4, 5, 6, 7, 1, 2, 10}, true); }
void Game::allKeysOff() { switchKeys(machine, {3, 4, 5, 6, 7, 1, 2, 10}, false); }
void Game::screenKeysOn() { switchKeys(machine, {1, 2, 10}, true); }
void Game::screenKeysOff() { switchKeys(machine, {1, 2, 10}, false); }
void Game::screenKeysAndF3On() { switchKeys(machine, {3, 1, 2, 10}, true); }
void Game::soundKeysOn() { switchKeys(machine, {3, 4, 5, 6}, true); }
void Game::soundKeysOff() { switchKeys(machine, {3, 4, 5, 6}, false); }
void Game::optionKeysOn() { switchKeys(machine, {4, 5, 6}, true); }
void Game::optionKeysOff() { switchKeys(machine, {4, 5, 6}, false); }

void Game::installKeyTraps() {
  const auto bind = [this](int n, void (Game::*handler)()) {
    machine.functionKeyOn(n);
    machine.onFunctionKey(n, [this, handler] { (this->*handler)(); });
  };
  bind(1, &Game::onHelpKey);
  bind(2, &Game::onNewGameKey);
  bind(3, &Game::onSoundKey);
  bind(4, &Game::onDiceSoundKey);
  bind(5, &Game::onMarbleSoundKey);
  bind(6, &Game::onErrorSoundKey);
  bind(7, &Game::onInstructionsKey);
  bind(10, &Game::askQuit);
}

}  // namespace quendarilo

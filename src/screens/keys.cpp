// The function-key groups: each switches its traps one after another, in the
// order the game has always used.
#include <array>
#include <span>

#include "state/game.h"

namespace quendarilo {

namespace {
// Sets each trap outright and remembers no earlier state, so a handler that switches a group off
// has to work out for itself which group to switch on again.
void switchKeys(machine::Machine& machine, std::span<const int> keys, bool on) {
  for (int n : keys) {
    if (on) {
      machine.functionKeyOn(n);
    } else {
      machine.functionKeyOff(n);
    }
  }
}

// The groups, each in its switching order.
constexpr std::array kAllKeys = {kSoundKey,        kDiceSoundKey, kMarbleSoundKey, kErrorSoundKey,
                                 kInstructionsKey, kHelpKey,     kNewGameKey,     kQuitKey};
// The keys that are off while the help page is up; F3 to F7 are left out so that they work on top
// of it.
constexpr std::array kScreenKeys = {kHelpKey, kNewGameKey, kQuitKey};
constexpr std::array kScreenKeysAndSound = {kSoundKey, kHelpKey, kNewGameKey, kQuitKey};
// F7 is not among these, so handlers that use this group switch it separately.
constexpr std::array kSoundKeys = {kSoundKey, kDiceSoundKey, kMarbleSoundKey, kErrorSoundKey};
constexpr std::array kOptionKeys = {kDiceSoundKey, kMarbleSoundKey, kErrorSoundKey};

}  // namespace

// Includes F4 to F6 whatever soundDisabled says; screenKeysAndF3On is the choice that leaves them
// out.
void Game::allKeysOn() { switchKeys(machine, kAllKeys, true); }
void Game::allKeysOff() { switchKeys(machine, kAllKeys, false); }
void Game::screenKeysOn() { switchKeys(machine, kScreenKeys, true); }
void Game::screenKeysOff() { switchKeys(machine, kScreenKeys, false); }
void Game::screenKeysAndF3On() { switchKeys(machine, kScreenKeysAndSound, true); }
void Game::soundKeysOn() { switchKeys(machine, kSoundKeys, true); }
void Game::soundKeysOff() { switchKeys(machine, kSoundKeys, false); }
void Game::optionKeysOn() { switchKeys(machine, kOptionKeys, true); }
void Game::optionKeysOff() { switchKeys(machine, kOptionKeys, false); }

// Binds the eight keys of kAllKeys and leaves each switched on. The stored handlers hold a pointer
// to this Game, so it must stay in place for as long as they can be called.
void Game::installKeyTraps() {
  const auto bind = [this](int n, void (Game::*handler)()) {
    machine.functionKeyOn(n);
    // The member pointer is captured by value because bind's parameter is gone once bind returns.
    // Nothing is caught here, so NewGameRequested from onNewGameKey passes through to the caller.
    machine.onFunctionKey(n, [this, handler] { (this->*handler)(); });
  };
  bind(kHelpKey, &Game::onHelpKey);
  bind(kNewGameKey, &Game::onNewGameKey);
  bind(kSoundKey, &Game::onSoundKey);
  bind(kDiceSoundKey, &Game::onDiceSoundKey);
  bind(kMarbleSoundKey, &Game::onMarbleSoundKey);
  bind(kErrorSoundKey, &Game::onErrorSoundKey);
  bind(kInstructionsKey, &Game::onInstructionsKey);
  bind(kQuitKey, &Game::askQuit);
}

}  // namespace quendarilo

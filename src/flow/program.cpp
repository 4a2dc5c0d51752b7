// Program entry and the restart point's loop. A confirmed new game throws
// NewGameRequested from deep inside a handler; it lands here and the next
// game starts from its setup.
#include "state/game.h"

namespace quendarilo {

void Game::setupGame() {
  try {
    playTitle();
  } catch (const TitleSkipped&) {
    // A key ended the title early; setup starts as after a normal end.
  }
  playGames();
}

void Game::playGames() {
  for (;;) {
    try {
      newGameRestart();
    } catch (const NewGameRequested&) {
      // The abandoned game's code is gone; the loop starts a new one.
    }
  }
}

}  // namespace quendarilo

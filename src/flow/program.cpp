// Program entry and the restart point's loop. Every new game starts here,
// by one of two ways: a confirmed new game throws NewGameRequested from deep
// inside a handler, and a finished game whose quit question is answered no
// returns from newGameRestart. Either way the loop starts the next game from
// its setup.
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
      // Returned: the game was played to the end and the players want another.
    } catch (const NewGameRequested&) {
      // The abandoned game's code is gone; the loop starts a new one.
    }
  }
}

}  // namespace quendarilo

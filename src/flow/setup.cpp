// PLACEHOLDER: replaced by the real routines.
#include <stdexcept>

#include "state/game.h"

namespace quendarilo {

void Game::newGameRestart() { throw std::logic_error("newGameRestart is not built yet"); }
void Game::loadColourTable() { throw std::logic_error("loadColourTable is not built yet"); }
void Game::askPlayerCount() { throw std::logic_error("askPlayerCount is not built yet"); }
void Game::askPlayerNames() { throw std::logic_error("askPlayerNames is not built yet"); }

}  // namespace quendarilo

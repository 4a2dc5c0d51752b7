// PLACEHOLDER: replaced by the real routines.
#include <stdexcept>

#include "state/game.h"

namespace quendarilo {

void Game::turnCycle() { throw std::logic_error("turnCycle is not built yet"); }
void Game::rollDie() { throw std::logic_error("rollDie is not built yet"); }
void Game::selectMove() { throw std::logic_error("selectMove is not built yet"); }

}  // namespace quendarilo

// PLACEHOLDER: replaced by the real routines.
#include <stdexcept>

#include "state/game.h"

namespace quendarilo {

void Game::computeLegalMoves() { throw std::logic_error("computeLegalMoves is not built yet"); }

}  // namespace quendarilo

// PLACEHOLDER: replaced by the real routines.
#include <stdexcept>

#include "state/game.h"

namespace quendarilo {

void Game::dispatchMove() { throw std::logic_error("dispatchMove is not built yet"); }

}  // namespace quendarilo

// PLACEHOLDER: replaced by the real routines.
#include <stdexcept>

#include "state/game.h"

namespace quendarilo {

void Game::chooseMarble() { throw std::logic_error("chooseMarble is not built yet"); }

}  // namespace quendarilo

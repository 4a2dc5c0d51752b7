// PLACEHOLDER: replaced by the real routines.
#include <stdexcept>

#include "state/game.h"

namespace quendarilo {

void Game::rollOff() { throw std::logic_error("rollOff is not built yet"); }

}  // namespace quendarilo

// PLACEHOLDER: replaced by the real routines.
#include <stdexcept>

#include "state/game.h"

namespace quendarilo {

void Game::drawBoard() { throw std::logic_error("drawBoard is not built yet"); }

}  // namespace quendarilo

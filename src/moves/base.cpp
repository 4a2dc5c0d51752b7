// PLACEHOLDER: replaced by the real routines.
#include <stdexcept>

#include "state/game.h"

namespace quendarilo {

void Game::moveOutOfBase() { throw std::logic_error("moveOutOfBase is not built yet"); }
void Game::checkCapture() { throw std::logic_error("checkCapture is not built yet"); }

}  // namespace quendarilo

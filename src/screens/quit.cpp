// PLACEHOLDER: replaced by the real routines.
#include <stdexcept>

#include "state/game.h"

namespace quendarilo {

void Game::askQuit() { throw std::logic_error("askQuit is not built yet"); }
void Game::showClosingNotice() { throw std::logic_error("showClosingNotice is not built yet"); }

}  // namespace quendarilo

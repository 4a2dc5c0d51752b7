// PLACEHOLDER: replaced by the real routines.
#include <stdexcept>

#include "state/game.h"

namespace quendarilo {

void Game::playTitle() { throw std::logic_error("playTitle is not built yet"); }
void Game::titleSkipCheck() { throw std::logic_error("titleSkipCheck is not built yet"); }

}  // namespace quendarilo

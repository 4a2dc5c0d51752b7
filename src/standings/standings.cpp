// PLACEHOLDER: replaced by the real routines.
#include <stdexcept>

#include "state/game.h"

namespace quendarilo {

void Game::updateStandings() { throw std::logic_error("updateStandings is not built yet"); }
void Game::drawStandingsBox() { throw std::logic_error("drawStandingsBox is not built yet"); }

}  // namespace quendarilo

// PLACEHOLDER: replaced by the real routines.
#include <stdexcept>

#include "state/game.h"

namespace quendarilo {

void Game::moveAlongTrack() { throw std::logic_error("moveAlongTrack is not built yet"); }
void Game::moveIntoHome() { throw std::logic_error("moveIntoHome is not built yet"); }
void Game::moveInsideHome() { throw std::logic_error("moveInsideHome is not built yet"); }
void Game::restoreLeftCell(int) { throw std::logic_error("restoreLeftCell is not built yet"); }

}  // namespace quendarilo

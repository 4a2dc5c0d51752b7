// PLACEHOLDER: replaced by the real routines.
#include <stdexcept>

#include "state/game.h"

namespace quendarilo {

void Game::buildInstructionPages() { throw std::logic_error("buildInstructionPages is not built yet"); }
void Game::drawInstructionPanel() { throw std::logic_error("drawInstructionPanel is not built yet"); }
void Game::onInstructionsKey() { throw std::logic_error("onInstructionsKey is not built yet"); }

}  // namespace quendarilo

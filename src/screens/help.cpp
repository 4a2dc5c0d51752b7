// PLACEHOLDER: replaced by the real routines.
#include <stdexcept>

#include "state/game.h"

namespace quendarilo {

void Game::drawHelpPage() { throw std::logic_error("drawHelpPage is not built yet"); }
void Game::onHelpKey() { throw std::logic_error("onHelpKey is not built yet"); }
void Game::onNewGameKey() { throw std::logic_error("onNewGameKey is not built yet"); }
void Game::onSoundKey() { throw std::logic_error("onSoundKey is not built yet"); }
void Game::onDiceSoundKey() { throw std::logic_error("onDiceSoundKey is not built yet"); }
void Game::onMarbleSoundKey() { throw std::logic_error("onMarbleSoundKey is not built yet"); }
void Game::onErrorSoundKey() { throw std::logic_error("onErrorSoundKey is not built yet"); }

}  // namespace quendarilo

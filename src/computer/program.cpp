#include "computer/program.h"

#include "computer/autopilot.h"
#include "state/game.h"

namespace quendarilo::computer {

void playProgram(machine::Machine& machine, const GameOptions& options, machine::SaveStore& saves,
                 const ShowOptions& show, const std::optional<SavedGame>& resumed, std::uint64_t seed) {
  Game game(machine, options);
  game.keepSavesIn(saves, show);
  std::optional<Autopilot> autopilot;
  if (options.computerPlayers > 0) autopilot.emplace(game, seed);
  if (resumed) {
    game.resumeGame(*resumed);
  } else {
    game.setupGame();
  }
}

}  // namespace quendarilo::computer

/*
 * Puts a game on the machine with one typist at most, a SeatsTypist for hosted seating or a bare
 * Autopilot for local computer players, then resumes the saved game or sets up a new one.
 */
#include "computer/program.h"

#include "computer/autopilot.h"
#include "computer/seats_typist.h"
#include "state/game.h"
#include "state/seats.h"

namespace quendarilo::computer {

void playProgram(machine::Machine& machine, const GameOptions& options, machine::SaveStore& saves,
                 const ShowOptions& show, const std::optional<SavedGame>& resumed, std::uint64_t seed,
                 const std::function<void(SeatsTypist&)>& seated) {
  Game game(machine, options);
  game.keepSavesIn(saves, show);
  // Declared after game, so both are destroyed before it: ~SeatsTypist still reaches the machine
  // through its reference to game.
  std::optional<Autopilot> autopilot;
  std::optional<SeatsTypist> seats;
  if (options.seating == Seating::Hosted) {
    seats.emplace(game, seed);
    if (resumed) {
      // Without this mark, applyHandOvers would find a Computer seat whose player is not away and
      // give it back.
      for (int player = 1; player <= resumed->playerCount; ++player) {
        if (resumed->playerKind[player] == SeatKind::Computer &&
            laidOutKinds(options, resumed->playerCount)[player] == SeatKind::Remote) {
          seats->handToComputer(player);
        }
      }
    }
    if (seated) seated(*seats);
  } else if (options.computerPlayers > 0) {
    autopilot.emplace(game, seed);
  }
  if (resumed) {
    game.resumeGame(*resumed);
  } else {
    game.setupGame();
  }
}

}  // namespace quendarilo::computer

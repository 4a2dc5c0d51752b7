// One run of the program's game on a machine, as every host starts it: a new
// game, or the saved one gone on with, each game in progress kept in `saves`,
// and the computer's hands at its seats.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "machine/machine.h"
#include "machine/save_store.h"
#include "state/options.h"
#include "state/saved_game.h"

namespace quendarilo::computer {

class SeatsTypist;

// Returns when the game ends its program (the machine's ProgramEnd passes
// through). `seed` varies the computer's spins and choices. A hosted game
// (options.seating) takes its remote players' keys through a SeatsTypist,
// shown to `seated` before play begins; the host keeps it to feed remote keys
// and hand seats over until this returns. A resumed game's seats the
// computer had taken over stay the computer's until handed back.
void playProgram(machine::Machine& machine, const GameOptions& options, machine::SaveStore& saves,
                 const ShowOptions& show, const std::optional<SavedGame>& resumed, std::uint64_t seed,
                 const std::function<void(SeatsTypist&)>& seated = {});

}  // namespace quendarilo::computer

// How a computer player picks its marble. It decides on a pure model of the
// rules and knows nothing of screens, keys or the machine.
#pragma once

#include <cstdint>

#include "state/game_state.h"

namespace quendarilo::computer {

enum class Level { Easy, Hard };

// The marble (1..4) that seat state.curSeat moves with state.dieValue, read at
// the marble choice: state.marbleMovable holds at least one 1 and the result
// is always a movable marble. `seed` feeds the level's own randomness, so the
// same seed in the same position gives the same choice.
int chooseMarble(const GameState& state, Level level, std::uint64_t seed);

}  // namespace quendarilo::computer

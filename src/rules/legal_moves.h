// Which of the current seat's marbles may move by the number rolled, and how.
// Pure: reads the state, writes marbleMovable and marbleMoveKind, nothing else.
#pragma once

#include "state/game_state.h"

namespace quendarilo {

void computeLegalMoves(GameState& state);

}  // namespace quendarilo

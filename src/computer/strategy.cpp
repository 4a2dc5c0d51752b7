#include "computer/strategy.h"

namespace quendarilo::computer {

// Provisional until the look-ahead lands: the first movable marble.
int chooseMarble(const GameState& state, Level /*level*/, std::uint64_t /*seed*/) {
  for (int marble = 1; marble <= kMarbles; ++marble) {
    if (state.marbleMovable[marble] == 1) return marble;
  }
  return 1;
}

}  // namespace quendarilo::computer

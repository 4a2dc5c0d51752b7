// Random positions the rules allow, for the computer players' tests.
#pragma once

#include <random>

#include "computer/model.h"
#include "state/game_state.h"

namespace quendarilo::computer::testing {

// Seats in play have marbles in their base, on the track (never two on one
// square) and in their own home (never two on one cell); the other seats keep
// theirs in the base.
inline Position randomPosition(int players, std::mt19937& random) {
  Position pos;
  std::uniform_int_distribution<int> category(0, 9);
  for (int seat = 0; seat < kModelSeats; ++seat) {
    if (!seatInPlay(players, seat + 1)) continue;
    for (int marble = 0; marble < kModelMarbles; ++marble) {
      for (;;) {
        const int kind = category(random);
        int progress = kInBase;
        if (kind >= 3 && kind <= 7) progress = std::uniform_int_distribution<int>(1, kLastTrackProgress)(random);
        if (kind >= 8) progress = std::uniform_int_distribution<int>(kFirstHomeProgress, kDeepestProgress)(random);
        const bool ownCellTaken =
            progress != kInBase && (pos.occupied[static_cast<std::size_t>(seat)] >> progress & 1U) != 0;
        const bool squareTaken = progress >= 1 && progress <= kLastTrackProgress &&
                                 pos.track[static_cast<std::size_t>(squareOf(seat, progress))] != 0;
        if (ownCellTaken || squareTaken) continue;
        pos.place(seat, marble, progress);
        break;
      }
    }
  }
  return pos;
}

}  // namespace quendarilo::computer::testing

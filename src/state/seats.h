// Who plays each player, in one place: the seats a game's options lay out
// once the count is known, the kinds a running game may change to, and the
// computer's names. Players are counted 1..playerCount in the order the
// names are asked; seatOfPlayer says where each sits.
//
// Rules:
// - `--computer N` makes the last N players of the count the computer's
//   (all of them when N is at least the count); everyone else sits Here,
//   or in a hosted game player 1 Here and the others Remote.
// - During a game only a Remote player's seat changes kind: to Computer
//   while the person is away, and back. A Here or laid-out Computer seat
//   never changes.
// - A computer player is "CPU k", k counting the computer players up to it.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "state/game_state.h"
#include "state/options.h"

namespace quendarilo {

using PlayerKinds = std::array<SeatKind, kSeats + 1>;

// The kind of each player of a new game of `playerCount` players; players
// beyond the count are Here.
PlayerKinds laidOutKinds(const GameOptions& options, int playerCount);

// Whether `kind` can be player `player`'s in a game laid out by `options`:
// the laid-out kind, or Computer for a laid-out Remote player.
bool kindFits(const GameOptions& options, int playerCount, int player, SeatKind kind);

// The name a computer player comes with: "CPU k" with k its place among the
// computer players 1..player.
std::string computerName(const PlayerKinds& kinds, int player);

// A kind as one letter of a save ('H', 'R', 'C'), and back.
char kindLetter(SeatKind kind);
std::optional<SeatKind> kindOfLetter(char letter);

}  // namespace quendarilo

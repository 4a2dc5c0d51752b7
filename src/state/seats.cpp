/*
 * Works out who plays each player from a game's options and player count, and gives the computer
 * players' names and the letters that stand for the kinds in a save. Nothing is stored here:
 * kindFits lays the game out again on each call, so a seat that changed is held against what a new
 * game would get.
 */
#include "state/seats.h"

#include <algorithm>

namespace quendarilo {

PlayerKinds laidOutKinds(const GameOptions& options, int playerCount) {
  PlayerKinds kinds{};
  // With 4 players and 1 for the computer this is 4 - 1 + 1 = 4, so player 4 alone is the
  // computer's; with none it is 5, which no player reaches.
  const int firstComputer = playerCount - std::min(options.computerPlayers, playerCount) + 1;
  for (int player = 1; player <= playerCount && player <= kSeats; ++player) {
    if (player >= firstComputer) {
      kinds[player] = SeatKind::Computer;
    } else if (options.seating == Seating::Hosted && player > 1) {
      kinds[player] = SeatKind::Remote;
    }
  }
  return kinds;
}

bool kindFits(const GameOptions& options, int playerCount, int player, SeatKind kind) {
  if (player < 1 || player > playerCount || player > kSeats) return false;
  const SeatKind laidOut = laidOutKinds(options, playerCount)[player];
  return kind == laidOut || (laidOut == SeatKind::Remote && kind == SeatKind::Computer);
}

std::string computerName(const PlayerKinds& kinds, int player) {
  const auto first = kinds.begin() + 1;
  const auto count = std::count(first, first + player, SeatKind::Computer);
  return "CPU " + std::to_string(count);
}

char kindLetter(SeatKind kind) {
  switch (kind) {
    case SeatKind::Here:
      return 'H';
    case SeatKind::Remote:
      return 'R';
    case SeatKind::Computer:
      return 'C';
  }
  return '?';
}

std::optional<SeatKind> kindOfLetter(char letter) {
  for (const SeatKind kind : {SeatKind::Here, SeatKind::Remote, SeatKind::Computer}) {
    // Searching through kindLetter keeps one table for both directions; a letter it never gives
    // for these kinds, '?' included, yields nothing.
    if (kindLetter(kind) == letter) return kind;
  }
  return std::nullopt;
}

}  // namespace quendarilo

/*
 * Makes and checks game ids, and builds from them the broker subjects and each role's permissions.
 * Each subject goes through prefixOf, which throws on a bad id, and the numbered ones also through
 * seatNumber, so permissionsOf inherits both checks.
 */
#include "net/subjects.h"

#include "net/nkey.h"


#include <array>
#include <cstdint>
#include <stdexcept>

namespace quendarilo::net {

namespace {

constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz234567";

std::string prefixOf(std::string_view game) {
  if (!validGameId(game)) throw std::invalid_argument("not a game id");
  return "qd." + std::string(game) + ".";
}

std::string seatNumber(int seat) {
  if (seat < 1 || seat > kSeats) throw std::invalid_argument("no seat " + std::to_string(seat));
  return std::to_string(seat);
}

}  // namespace

std::string newGameId() {
  std::array<std::uint8_t, 16> bits{};
  fillRandom(bits, "a game");
  return gameIdOf(bits);
}

// Five bits a letter, highest first: 128 bits fill 25 letters and leave three bits, which move up
// two places to make the last letter. That one is therefore a, e, i, m, q, u, y or 4.
std::string gameIdOf(std::span<const std::uint8_t, 16> bits) {
  std::string game;
  unsigned buffer = 0;
  int count = 0;
  for (const std::uint8_t byte : bits) {
    buffer = ((buffer << 8U) | byte) & 0xFFFU;
    count += 8;
    while (count >= 5) {
      count -= 5;
      game += kLetters[(buffer >> static_cast<unsigned>(count)) & 31U];
    }
  }
  game += kLetters[(buffer << static_cast<unsigned>(5 - count)) & 31U];
  return game;
}

// The length is tested first, so that back() is not called on an empty id.
bool validGameId(std::string_view game) {
  if (game.size() != kGameIdLetters) return false;
  for (const char letter : game) {
    if (kLetters.find(letter) == std::string_view::npos) return false;
  }
  // 128 bits leave the last letter two unused bits.
  return (kLetters.find(game.back()) & 3U) == 0;
}

std::string screenSubject(std::string_view game) { return prefixOf(game) + "screen"; }
std::string keySubject(std::string_view game, int seat) { return prefixOf(game) + "key." + seatNumber(seat); }
std::string syncSubject(std::string_view game, int seat) { return prefixOf(game) + "sync." + seatNumber(seat); }
std::string watchSyncSubject(std::string_view game) { return prefixOf(game) + "sync.watch"; }
std::string allKeysSubject(std::string_view game) { return prefixOf(game) + "key.*"; }
// The wildcard stands for one token, so it takes in sync.watch as well as the seats' numbers.
std::string allSyncSubject(std::string_view game) { return prefixOf(game) + "sync.*"; }

Permissions permissionsOf(std::string_view game, Role role) {
  switch (role.kind) {
    case Role::Kind::Host:
      // Publishing comes first, then reading; a seat's two lists mirror the host's.
      return {{screenSubject(game)}, {allKeysSubject(game), allSyncSubject(game)}};
    case Role::Kind::Seat:
      return {{keySubject(game, role.seat), syncSubject(game, role.seat)}, {screenSubject(game)}};
    case Role::Kind::Watcher:
      return {{watchSyncSubject(game)}, {screenSubject(game)}};
  }
  throw std::invalid_argument("no such role");
}

}  // namespace quendarilo::net

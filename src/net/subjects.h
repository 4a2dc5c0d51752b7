// The names of one game on the broker: its id, who takes part, and the
// subjects each of them may publish and read.
//
// Rules:
// - A game id is 128 random bits as 26 letters of a-z and 2-7 (base32, lower
//   case, the last letter's two unused bits zero): safe in a subject, a file
//   name and a link.
// - Subjects, all under qd.<game>: .screen (the host publishes; seats and
//   watchers read), .key.<n> (seat n of 1-4 publishes its keys; the host
//   reads), .sync.<n> and .sync.watch (a device asks for the whole screen; the
//   host reads and answers on .screen).
// - Each role's permissions name only its own game's subjects, and only the
//   host's reading ones use a wildcard (the last token). No request/reply
//   inboxes: every answer goes out on .screen.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quendarilo::net {

constexpr int kGameIdLetters = 26;
constexpr int kSeats = 4;

// A new game id from the kernel's random source; throws std::runtime_error
// when there is none.
std::string newGameId();
// The game id of 128 random bits from elsewhere (a browser's own source).
std::string gameIdOf(std::span<const std::uint8_t, 16> bits);
bool validGameId(std::string_view game);

// Who a connection is within one game.
struct Role {
  enum class Kind { Host, Seat, Watcher };
  Kind kind = Kind::Watcher;
  int seat = 0;  // 1 to kSeats for a seat, 0 otherwise

  static Role host() { return {Kind::Host, 0}; }
  static Role seatOf(int number) { return {Kind::Seat, number}; }
  static Role watcher() { return {Kind::Watcher, 0}; }
  bool operator==(const Role&) const = default;
};

// The subjects of one game (throw std::invalid_argument for a bad game id or seat).
std::string screenSubject(std::string_view game);
std::string keySubject(std::string_view game, int seat);
std::string syncSubject(std::string_view game, int seat);
std::string watchSyncSubject(std::string_view game);
// What the host reads: every seat's keys, every sync request.
std::string allKeysSubject(std::string_view game);
std::string allSyncSubject(std::string_view game);

struct Permissions {
  std::vector<std::string> publish;
  std::vector<std::string> subscribe;
};
Permissions permissionsOf(std::string_view game, Role role);

}  // namespace quendarilo::net

// The lobby: how a browser tab that hosts a game of its own has the broker of
// a terminal host let that game's users in. The tab makes the game's id and
// every key itself (the secret seeds never leave it), signs in as the lobby
// user, whose seed is no secret (it is handed to every page), and publishes
// the game's public keys on kLobbySubject; the terminal host that owns the
// broker reads them there and adds the game's users.
//
// A creation is one line of ASCII, single spaces between its fields and
// nothing after the last:
//
//   qd-create 1 <game> <host key> <seat 2 key> <seat 3 key> <seat 4 key> <watch key>
//
// Rules:
// - The lobby user may publish kLobbySubject and nothing else, and subscribe
//   to nothing; only the broker's own host reads the subject.
// - Parsing is strict: the exact words, the game id of its alphabet and
//   length, five public user keys with good checksums, all different. A
//   refusal is one line that never repeats the text.
// - Formatting checks the same and throws std::invalid_argument.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "net/refusable.h"

namespace quendarilo::net {

inline constexpr std::string_view kLobbySubject = "qd.lobby.create";

struct GameCreation {
  std::string game;
  std::string host;                  // "U..." public keys (nkey.h)
  std::array<std::string, 3> seats;  // seats 2, 3 and 4
  std::string watcher;
  bool operator==(const GameCreation&) const = default;
};

// The longest creation: the words, the id and five keys with their spaces.
inline constexpr std::size_t kMaxCreationBytes = 160 + 5 * 57;

std::string formatCreation(const GameCreation& creation);
Refusable<GameCreation> parseCreation(std::string_view text);

}  // namespace quendarilo::net

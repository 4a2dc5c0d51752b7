// The broker owner's side of the lobby (lobby.h): a thread of its own reads
// the creations and lets each new game's users into the broker.
//
// Rules:
// - A creation is taken only when it parses, names a game and keys the broker
//   does not know yet, and the limits allow: at most kLobbyGamesPerMinute in
//   any minute and kMaxLobbyGames in all. Anything else is dropped and
//   counted; nothing of it is printed (the terminal is the game's).
// - The game's users have the same permissions as a terminal host's game:
//   its host, seats 2 to 4 and a watcher.
// - The keeper reads with its own connection, as the broker's host user (who
//   alone may read the lobby). It is the broker's one caller while it lives:
//   destroy it before the broker.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "net/broker.h"
#include "net/connection.h"
#include "net/nkey.h"

namespace quendarilo::net {

inline constexpr int kLobbyGamesPerMinute = 10;
inline constexpr int kMaxLobbyGames = 100;

class LobbyKeeper {
 public:
  // Connects as `hostKey` (a user with readsLobby) and starts reading; throws
  // BrokerError when it cannot connect or subscribe.
  LobbyKeeper(PrivateBroker& broker, const UserKey& hostKey);
  ~LobbyKeeper();
  LobbyKeeper(const LobbyKeeper&) = delete;
  LobbyKeeper& operator=(const LobbyKeeper&) = delete;

  std::uint64_t added() const { return added_; }
  std::uint64_t dropped() const { return dropped_; }

 private:
  void run();

  PrivateBroker& broker_;
  std::unique_ptr<Connection> connection_;
  std::atomic<bool> stopping_{false};
  std::atomic<std::uint64_t> added_{0};
  std::atomic<std::uint64_t> dropped_{0};
  std::thread thread_;
};

}  // namespace quendarilo::net

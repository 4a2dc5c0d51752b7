// A private broker: one nats-server of our own, started as a child process
// with a configuration that lets in only the users of the games it was given.
//
// Rules:
// - The configuration holds public keys only; it is written into a private
//   folder (0700, the file 0600) that is removed with the broker.
// - The server listens on the given address (loopback unless asked
//   otherwise); a port of 0 is a free one, chosen by binding it first, and is
//   kept from then on, so a restarted server is found where it was.
// - Browsers reach it through a WebSocket listener without TLS on a port of
//   its own; the monitoring port is off unless asked for.
// - The server's output goes to a log file in the private folder, never to
//   the terminal; a server that will not start is reported with that log's
//   last line.
// - The child never outlives the broker: the destructor stops it (SIGTERM,
//   then SIGKILL), and it is killed when the thread that started it dies
//   (PR_SET_PDEATHSIG), so start a broker from a thread that lives as long as
//   the broker.
// - Every key is one user's: a key given twice (to the lobby too) is refused.
// - Not thread-safe: one owner calls it.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <stdexcept>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "net/subjects.h"

namespace quendarilo::net {

class BrokerError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One user of one game: what the broker lets that public key do.
struct BrokerUser {
  std::string publicKey;  // "U..." (nkey.h)
  std::string game;
  Role role;
  // The broker's own host: it also reads the lobby's creations (lobby.h).
  bool readsLobby = false;
};

struct BrokerOptions {
  std::string listenHost = "127.0.0.1";  // an IPv4 or IPv6 address or a host name
  int clientPort = 0;                     // 0: a free one
  int websocketPort = 0;                  // 0: a free one; -1: no WebSocket listener
  int monitorPort = -1;                   // -1: none; 0: a free one
  int maxPayloadBytes = 64 * 1024;
  int maxConnections = 64;
  int startTimeoutMs = 10000;
  std::string serverProgram;  // empty: nats-server on PATH, then in /usr/sbin and /usr/local/sbin
  // The lobby user's public key (lobby.h), who may only publish creations;
  // empty: no lobby.
  std::string lobbyKey;
};

class PrivateBroker {
 public:
  // Writes the configuration, starts the server and waits until it accepts
  // connections; throws BrokerError (nats-server missing, a bad user, a port
  // taken, a server that exits).
  PrivateBroker(BrokerOptions options, std::vector<BrokerUser> users);
  ~PrivateBroker();
  PrivateBroker(const PrivateBroker&) = delete;
  PrivateBroker& operator=(const PrivateBroker&) = delete;

  // nats://host:port for terminals, ws://host:port for browsers (empty
  // without a WebSocket listener). A listener on every address (0.0.0.0, ::)
  // is reported as loopback: the address others use is the caller's to know.
  std::string clientUrl() const;
  std::string websocketUrl() const;
  int clientPort() const { return clientPort_; }
  int websocketPort() const { return websocketPort_; }
  int monitorPort() const { return monitorPort_; }

  // More games' users: the configuration is written again and the running
  // server reloads it (SIGHUP); returns when the server says it has.
  void addUsers(const std::vector<BrokerUser>& users);
  // Whether a key is already a user's (the first `before` users only), or the lobby's.
  bool knows(std::string_view publicKey, std::size_t before = SIZE_MAX) const;
  bool knowsGame(std::string_view game) const;

  // Stop the server (connections drop) and start it again on the same ports
  // with the same users: for a broker that recovers, and for tests of
  // clients that reconnect.
  void stop();
  void start();
  bool running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }  // 0 when stopped
  const std::filesystem::path& folder() const { return folder_; }

 private:
  void writeConfiguration() const;
  std::string logTail() const;

  BrokerOptions options_;
  std::vector<BrokerUser> users_;
  std::string program_;
  std::filesystem::path folder_;
  int clientPort_ = 0;
  int websocketPort_ = -1;
  int monitorPort_ = -1;
  pid_t pid_ = 0;
};

}  // namespace quendarilo::net

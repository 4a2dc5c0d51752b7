// One device's connection to the broker: it signs in with its NKey, publishes
// bytes, and queues what arrives for a game thread that sleeps in poll().
//
// Rules:
// - Whatever arrives (messages, the connection's ups and downs, the server's
//   refusals) is queued as events in the order the library delivers them, and
//   the wake-up descriptor is readable while the queue is not empty: poll it
//   beside the terminal, then take events with next() until it says none.
// - The queue holds at most queueLimit messages and errors, and at most
//   queueLimitBytes of their bytes; more are dropped and counted (a flooding
//   peer costs memory no further). The connection's
//   own events (lost, back, closed) are never dropped.
// - After a connection is made it is kept for ever: when it drops, the
//   library reconnects every reconnectWaitMs and subscriptions come back by
//   themselves; Disconnected and Reconnected events say so. A device that
//   comes back asks for the whole screen: what it missed is not replayed.
// - Only the servers given are used (a server cannot send the client
//   elsewhere), and only nats:// addresses.
// - The server's words (a refused subject, a failed sign-in) come back as
//   values and events, cut to printable ASCII; nothing is printed.
// - Thread-safe: publish from any thread; one thread takes the events.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "net/nkey.h"
#include "net/refusable.h"

namespace quendarilo::net {

struct NetEvent {
  enum class Kind {
    Message,       // subject and data
    Disconnected,  // the connection dropped; the library is reconnecting
    Reconnected,   // back, subscriptions restored
    Closed,        // for good (the connection was closed, or the server refused it)
    Refused,       // the server refused a publish or a subscription: text says which
    Error,         // another error of the connection: text
  };
  Kind kind = Kind::Message;
  std::string subject;
  std::vector<std::uint8_t> data;
  std::string text;
};

struct ConnectionOptions {
  std::vector<std::string> servers;  // nats://host:port, one or a cluster's
  std::string name;                  // how the server's monitoring names the connection
  std::size_t queueLimit = 4096;
  std::size_t queueLimitBytes = 8 << 20;
  int connectTimeoutMs = 3000;
  int reconnectWaitMs = 250;
  int pingIntervalMs = 5000;  // a silent drop is noticed within about three of these
  // What may be published while disconnected, sent on reconnection; more is refused.
  int reconnectBufferBytes = 64 * 1024;
};

class Connection {
 public:
  // Connects and signs in; a refusal says why (a bad address, no server, the
  // key not let in: "Authorization Violation").
  static Refusable<std::unique_ptr<Connection>> open(const ConnectionOptions& options, const UserKey& key);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Empty when handed to the library (a refusal by the server comes later, as
  // a Refused event); else why not.
  std::string publish(std::string_view subject, std::span<const std::uint8_t> data);
  std::string subscribe(std::string_view subject);
  // A round trip to the server: when it returns empty, everything published
  // before has reached the server and its answers are queued.
  std::string flush(int timeoutMs);

  // The next event, if any.
  bool next(NetEvent& event);
  int wakeFd() const;
  std::uint64_t dropped() const;
  bool connected() const;

  // How many sign-ins of this process were made again because a signature
  // began with a zero byte, which libnats 3.4 cannot send.
  static std::uint64_t signInsMadeAgain();

  struct Inbox;

 private:
  Connection() = default;

  struct Handles;
  std::unique_ptr<Handles> handles_;
  Inbox* inbox_ = nullptr;  // shared with the library's threads; see the destructor
};

}  // namespace quendarilo::net

// A shared game's channel over a broker connection (net/connection.h), for a
// host on a terminal: the connection's own ups and downs are passed over, as
// the devices ask for the whole screen when they are back.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "hosts/network/shared_game.h"
#include "net/connection.h"

namespace quendarilo::network {

class ConnectionChannel final : public Channel {
 public:
  explicit ConnectionChannel(net::Connection& connection) : connection_(connection) {}
  bool publish(const std::string& subject, std::span<const std::uint8_t> bytes) override {
    return connection_.publish(subject, bytes).empty();
  }
  bool nextMessage(std::string& subject, std::vector<std::uint8_t>& data) override {
    net::NetEvent event;
    while (connection_.next(event)) {
      if (event.kind != net::NetEvent::Kind::Message) continue;
      subject = std::move(event.subject);
      data = std::move(event.data);
      return true;
    }
    return false;
  }
  int wakeFd() const { return connection_.wakeFd(); }

 private:
  net::Connection& connection_;
};

}  // namespace quendarilo::network

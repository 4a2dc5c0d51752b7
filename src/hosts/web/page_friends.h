// A game hosted in this tab for friends on other devices ("Play with
// friends"): the tab makes the game's id and keys, has the broker of the
// terminal host that serves the page let them in through its lobby
// (net/lobby.h), and speaks as the game's host through the page's network
// module (web/page/network.js), which only moves bytes.
//
// Rules:
// - The page learns the broker from broker.json beside it (written by the
//   terminal host's --lobby-file); everything the page hands over (addresses,
//   keys, random bits) is checked here before use.
// - The secret seeds stay in the tab: the host's in the network module, the
//   others only in the links shown on this page. The lobby hears the public
//   keys only.
// - The links are made with net::formatLink and shown as text, each with a
//   copy button; the line above them says when the game is not encrypted.
// - Which seat a message comes from is the subject it came on (the shared
//   game's rules, hosts/network/shared_game.h).
#pragma once

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "hosts/network/shared_game.h"

namespace quendarilo::web {

class FriendsGame final : public network::Channel {
 public:
  // Makes the game and signs in as its host, waiting (the page runs on) for
  // the lobby to let it in; empty when it did, else why not, as a line for
  // the player.
  std::string open();
  const std::string& game() const { return game_; }

  bool publish(const std::string& subject, std::span<const std::uint8_t> bytes) override;
  bool nextMessage(std::string& subject, std::vector<std::uint8_t>& data) override;
  // Whether the connection was lost since the last look (and not back).
  bool connected() const { return connected_; }

  // The page shows the links (the line above them, and each link's label and
  // text) while the game goes on, and its button for the absent seats.
  void showLinks() const;
  // The game is over: the links go, and the connection closes.
  void close();

 private:
  std::string game_;
  std::string pageAddress_;
  std::vector<std::string> websocketUrls_;
  std::vector<std::string> serverUrls_;
  std::vector<std::pair<std::string, std::string>> seeds_;  // label, seed: seats 2-4 and the watcher
  std::vector<std::uint8_t> buffer_;
  bool connected_ = false;
};

// Whether the page offers Play with friends (it found its broker).
bool friendsOffered();
// Whether the page's button for the absent seats was pressed since the last look.
bool handOverAsked();

}  // namespace quendarilo::web

/*
 * Listens for creations on the lobby subject and adds each accepted game's five users to the
 * broker. The constructor connects, subscribes and waits for the server's verdict before it starts
 * the thread, so a lobby that cannot be read fails there with a BrokerError. From then on the
 * thread alone takes events from the connection, and other threads see only the stop flag and the
 * two counters, which are atomic.
 */
#include "net/lobby_keeper.h"

#include <poll.h>

#include <chrono>
#include <deque>
#include <string_view>
#include <vector>

#include "net/lobby.h"

namespace quendarilo::net {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPollMs = 100;  // how soon the thread notices it is to stop

}  // namespace

LobbyKeeper::LobbyKeeper(PrivateBroker& broker, const UserKey& hostKey) : broker_(broker) {
  auto opened = Connection::open(ConnectionOptions{.servers = {broker.clientUrl()}, .name = "lobby"}, hostKey);
  if (!opened) throw BrokerError("The lobby cannot reach the broker: " + opened.refusal());
  connection_ = std::move(opened.value());
  if (const std::string why = connection_->subscribe(kLobbySubject); !why.empty()) {
    throw BrokerError("The lobby cannot be read: " + why);
  }
  // A subscription the server refuses comes back later: wait for the round trip.
  if (const std::string why = connection_->flush(3000); !why.empty()) {
    throw BrokerError("The lobby cannot be read: " + why);
  }
  // The flush has queued the server's answers, so a refused subscription is found here and does
  // not leave a thread that hears nothing.
  NetEvent event;
  while (connection_->next(event)) {
    if (event.kind == NetEvent::Kind::Refused) throw BrokerError("The lobby cannot be read: " + event.text);
  }
  // Started last, when connection_ is ready and the constructor has finished taking events from
  // it.
  thread_ = std::thread([this] { run(); });
}

// The thread uses connection_ and broker_, so it must be joined before the members go. The wait is
// about kPollMs when idle, or the rest of the event in hand.
LobbyKeeper::~LobbyKeeper() {
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
}

void LobbyKeeper::run() {
  std::deque<Clock::time_point> lastMinute;
  int games = 0;
  NetEvent event;
  while (!stopping_) {
    // The result of the poll is not needed: after a wake-up, a timeout or an interruption, next()
    // tells whether there is anything to take.
    pollfd wake{connection_->wakeFd(), POLLIN, 0};
    ::poll(&wake, 1, kPollMs);
    while (!stopping_ && connection_->next(event)) {
      if (event.kind != NetEvent::Kind::Message) continue;
      if (event.subject != kLobbySubject) {
        ++dropped_;
        continue;
      }
      const auto parsed = parseCreation(
          std::string_view(reinterpret_cast<const char*>(event.data.data()), event.data.size()));
      // lastMinute holds the times of accepted games, oldest first, so entries expire from the
      // front. With ten accepted in seconds 0 to 9, another is dropped until the first is more
      // than a minute old. Dropped creations are not recorded and use up neither limit.
      const auto now = Clock::now();
      while (!lastMinute.empty() && now - lastMinute.front() > std::chrono::minutes(1)) lastMinute.pop_front();
      if (!parsed || games >= kMaxLobbyGames || static_cast<int>(lastMinute.size()) >= kLobbyGamesPerMinute) {
        ++dropped_;
        continue;
      }
      const GameCreation& creation = parsed.value();
      const std::vector<BrokerUser> users{{creation.host, creation.game, Role::host()},
                                          {creation.seats[0], creation.game, Role::seatOf(2)},
                                          {creation.seats[1], creation.game, Role::seatOf(3)},
                                          {creation.seats[2], creation.game, Role::seatOf(4)},
                                          {creation.watcher, creation.game, Role::watcher()}};
      // One known key is enough to drop the whole creation, so a repeated message cannot add a
      // game twice or give an existing user a new role.
      bool known = broker_.knowsGame(creation.game);
      for (const BrokerUser& user : users) known = known || broker_.knows(user.publicKey);
      if (known) {
        ++dropped_;
        continue;
      }
      // An exception leaving the thread would end the process, so a failed addition is counted as
      // dropped and the loop goes on.
      try {
        broker_.addUsers(users);
      } catch (const BrokerError&) {
        ++dropped_;
        continue;
      }
      lastMinute.push_back(now);
      ++games;
      ++added_;
    }
  }
}

}  // namespace quendarilo::net

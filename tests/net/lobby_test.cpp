// The lobby: creations read strictly, and a real nats-server whose lobby user
// may only publish creations, which the broker's host lets in as new games
// within the limits.
#include "net/lobby.h"

#include <poll.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/broker.h"
#include "net/connection.h"
#include "net/lobby_keeper.h"
#include "net/nkey.h"
#include "net/subjects.h"

namespace quendarilo::net {
namespace {

using Kind = NetEvent::Kind;
using Clock = std::chrono::steady_clock;

// Copies the text's characters into the byte vector that publish() is given, with no closing zero.
std::vector<std::uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

// A game's keys as a tab makes them, and the creation that names them.
struct TabGame {
  // Every TabGame draws a new id and new keys, so two of them in one test do not collide unless
  // the test copies a value from one to the other.
  std::string game = newGameId();
  UserKey host = UserKey::generate();
  // seats[i] belongs to seat i + 2: the first fixture test signs in with seats[1] and publishes as
  // seat 3.
  std::array<UserKey, 3> seats{UserKey::generate(), UserKey::generate(), UserKey::generate()};
  UserKey watcher = UserKey::generate();
  // Hands out public keys only. The seeds stay in the TabGame, which the test needs later to sign
  // in as each role.
  GameCreation creation() const {
    return {game, host.publicKey(), {seats[0].publicKey(), seats[1].publicKey(), seats[2].publicKey()},
            watcher.publicKey()};
  }
};

TEST(Lobby, CreationsAreReadStrictly) {
  const TabGame tab;
  const GameCreation creation = tab.creation();
  const std::string text = formatCreation(creation);
  ASSERT_TRUE(parseCreation(text));
  EXPECT_EQ(parseCreation(text).value(), creation);
  // Whoever reads the creation must not learn the host's seed from it.
  EXPECT_EQ(text.find(tab.host.seedText()), std::string::npos);

  const std::string keys = creation.host + " " + creation.seats[0] + " " + creation.seats[1] + " " +
                           creation.seats[2] + " " + creation.watcher;
  std::string badChecksum = text;
  // A public key is 35 bytes, of which the last two are the checksum, written in 56 letters. The
  // next to last letter thus lies inside the watcher key's checksum, and changing it leaves the
  // format right but the sum wrong.
  badChecksum[badChecksum.size() - 2] = badChecksum[badChecksum.size() - 2] == 'A' ? 'B' : 'A';
  // Each row differs from the good text in spacing, version, command word, number of keys, game
  // id, a repeated key, a seed where a public key belongs, a checksum or length. The last row adds
  // kMaxCreationBytes characters to a text that is not empty, so it is over the limit whatever
  // that limit is.
  const std::vector<std::string> refused = {
      "",
      text + " ",
      " " + text,
      text + "\n",
      "qd-create  1 " + creation.game + " " + keys,
      "qd-create 2 " + creation.game + " " + keys,
      "qd-make 1 " + creation.game + " " + keys,
      "qd-create 1 " + creation.game + " " + keys + " " + creation.watcher,
      "qd-create 1 " + creation.game + " " + creation.host,
      "qd-create 1 " + creation.game.substr(1) + "b " + keys,  // unused bits set
      "qd-create 1 " + std::string(26, 'A') + " " + keys,
      "qd-create 1 " + creation.game + " " + creation.host + " " + creation.host + " " + creation.seats[1] + " " +
          creation.seats[2] + " " + creation.watcher,
      "qd-create 1 " + creation.game + " " + tab.host.seedText() + " " + creation.seats[0] + " " +
          creation.seats[1] + " " + creation.seats[2] + " " + creation.watcher,
      badChecksum,
      text + std::string(kMaxCreationBytes, 'x'),
  };
  for (const std::string& bad : refused) {
    SCOPED_TRACE(bad.substr(0, 80));
    const auto parsed = parseCreation(bad);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.refusal().find(creation.host), std::string::npos) << "never repeats the text";
  }
  // The writer keeps the same rules as the reader: one key may not fill two roles, and the game id
  // must be valid. Otherwise it could send a creation that the other side drops.
  GameCreation twice = creation;
  twice.watcher = twice.host;
  EXPECT_THROW(formatCreation(twice), std::invalid_argument);
  twice = creation;
  twice.game = "x";
  EXPECT_THROW(formatCreation(twice), std::invalid_argument);
}

// Waits until an event satisfies `wanted`, or until the time is up. Events that do not match are
// taken off the queue and lost, so a test must await events in the order they come; those after
// the match stay queued for the next call.
bool awaitEvent(Connection& connection, const std::function<bool(const NetEvent&)>& wanted, int timeoutMs = 5000) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (true) {
    NetEvent event;
    // The queue is emptied before each sleep. An event that is already waiting is therefore found
    // at once, even with a timeout of 0.
    while (connection.next(event)) {
      if (wanted(event)) return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd watched{connection.wakeFd(), POLLIN, 0};
    // The result is not needed: whether the descriptor woke it, the time ran out or a signal came,
    // the loop looks at the queue and the clock again.
    poll(&watched, 1, static_cast<int>(left));
  }
}

// A terminal host's broker with a lobby, and its keeper.
class LobbyTest : public testing::Test {
 protected:
  void SetUp() override {
    BrokerOptions options;
    // The lobby's key goes into the options before the broker is built, because they are handed
    // over in its constructor.
    options.lobbyKey = lobby.publicKey();
    // The broker starts with two users of the terminal's own game, the host and seat 2. The tests
    // check later that creations from the lobby leave both of them able to sign in.
    broker = std::make_unique<PrivateBroker>(
        options, std::vector<BrokerUser>{{host.publicKey(), game, Role::host(), true},
                                         {seat2.publicKey(), game, Role::seatOf(2)}});
    keeper = std::make_unique<LobbyKeeper>(*broker, host);
  }
  void TearDown() override {
    // The keeper was built on *broker, so it has to end first. The members are declared in the
    // same order, which gives the same result if TearDown() does not run.
    keeper.reset();
    broker.reset();
  }

  // Makes a single attempt and returns null when the sign-in is refused, so tests can use the
  // result directly as "let in" or "not let in".
  std::unique_ptr<Connection> connect(const UserKey& key) {
    auto opened = Connection::open(ConnectionOptions{.servers = {broker->clientUrl()}, .name = "tab"}, key);
    return opened ? std::move(opened.value()) : nullptr;
  }
  // As the tab does: tries again until its game is let in, for up to 5 s.
  std::unique_ptr<Connection> connectWhenLetIn(const UserKey& key) {
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (Clock::now() < deadline) {
      if (auto connection = connect(key)) return connection;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return nullptr;
  }
  // Until the keeper has judged `count` creations in all.
  bool judged(std::uint64_t count) {
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    // `count` is a running total since SetUp(), not the number sent since the last call. Added and
    // dropped creations both count, so the wait also ends for those that are turned away.
    while (keeper->added() + keeper->dropped() < count) {
      if (Clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  // The test framework builds a new fixture object for each test, so this id and the keys below
  // differ from test to test and are ready before SetUp() uses them.
  const std::string game = newGameId();
  const UserKey host = UserKey::generate();
  const UserKey seat2 = UserKey::generate();
  const UserKey lobby = UserKey::generate();
  std::unique_ptr<PrivateBroker> broker;
  std::unique_ptr<LobbyKeeper> keeper;
};

TEST_F(LobbyTest, ATabsGameIsLetInWithItsOwnRoles) {
  auto lobbyLink = connect(lobby);
  ASSERT_TRUE(lobbyLink);
  const TabGame tab;
  EXPECT_FALSE(connect(tab.host)) << "not let in before its creation";
  ASSERT_EQ(lobbyLink->publish(kLobbySubject, bytes(formatCreation(tab.creation()))), "");
  // publish() returns before the keeper has dealt with the creation, so the first sign-in has to
  // be tried repeatedly. Once the host is in, the seat and the watcher get one attempt each,
  // because one creation lets in all its roles together.
  auto tabHost = connectWhenLetIn(tab.host);
  ASSERT_TRUE(tabHost);
  auto tabSeat = connect(tab.seats[1]);
  auto tabWatcher = connect(tab.watcher);
  ASSERT_TRUE(tabSeat && tabWatcher);
  ASSERT_EQ(tabHost->subscribe(allKeysSubject(tab.game)), "");
  ASSERT_EQ(tabWatcher->subscribe(screenSubject(tab.game)), "");
  // A NATS server passes a message only to the subscriptions it knows at that moment. The flushes
  // wait until it has taken both in; without them the messages published below could be missed.
  ASSERT_EQ(tabHost->flush(2000), "");
  ASSERT_EQ(tabWatcher->flush(2000), "");
  ASSERT_EQ(tabSeat->publish(keySubject(tab.game, 3), bytes("k")), "");
  EXPECT_TRUE(awaitEvent(*tabHost, [&](const NetEvent& e) { return e.subject == keySubject(tab.game, 3); }));
  ASSERT_EQ(tabHost->publish(screenSubject(tab.game), bytes("s")), "");
  EXPECT_TRUE(awaitEvent(*tabWatcher, [&](const NetEvent& e) { return e.subject == screenSubject(tab.game); }));
  EXPECT_EQ(keeper->added(), 1U);

  // The tab's host is a host of its own game only: not the lobby's reader,
  // nor the terminal's game's.
  for (const std::string& subject : {std::string(kLobbySubject), allKeysSubject(game)}) {
    SCOPED_TRACE(subject);
    // An empty result means that the request was sent, not that it was allowed. The server's
    // answer arrives later as a Refused event.
    ASSERT_EQ(tabHost->subscribe(subject), "");
    EXPECT_TRUE(awaitEvent(*tabHost, [](const NetEvent& e) { return e.kind == Kind::Refused; }));
  }
}

TEST_F(LobbyTest, TheLobbyUserMayOnlyPublishCreations) {
  auto lobbyLink = connect(lobby);
  ASSERT_TRUE(lobbyLink);
  struct Attempt {
    bool publish;  // else subscribe
    std::string subject;
  };
  const std::vector<Attempt> attempts = {
      {false, std::string(kLobbySubject)}, {false, ">"}, {false, screenSubject(game)}, {false, "_INBOX.x"},
      {true, screenSubject(game)},         {true, keySubject(game, 2)}, {true, "qd.lobby.other"}, {true, "qd.lobby.>"},
  };
  for (const Attempt& attempt : attempts) {
    SCOPED_TRACE((attempt.publish ? "publish " : "subscribe ") + attempt.subject);
    ASSERT_EQ(attempt.publish ? lobbyLink->publish(attempt.subject, bytes("x")) : lobbyLink->subscribe(attempt.subject),
              "");
    // Takes this attempt's refusal off the queue, so the next attempt cannot pass on the strength
    // of an old one.
    EXPECT_TRUE(awaitEvent(*lobbyLink, [](const NetEvent& e) { return e.kind == Kind::Refused; }));
  }
}

TEST_F(LobbyTest, CreationsThatAreBadKnownOrTooManyAreDropped) {
  auto lobbyLink = connect(lobby);
  ASSERT_TRUE(lobbyLink);
  const auto send = [&](const std::string& text) { ASSERT_EQ(lobbyLink->publish(kLobbySubject, bytes(text)), ""); };
  const TabGame first;
  send(formatCreation(first.creation()));
  // The first game must be in place before the rest is sent, since two of the creations below are
  // bad just because they reuse its id or its host's key.
  ASSERT_TRUE(judged(1));
  ASSERT_EQ(keeper->added(), 1U);

  send("qd-create 1 nonsense");
  // From here on each creation is well formed and new except for the one id or key that is copied
  // in: the first game's, the terminal's or the lobby's own.
  GameCreation sameGame = TabGame().creation();
  sameGame.game = first.game;
  send(formatCreation(sameGame));
  GameCreation terminalsGame = TabGame().creation();
  terminalsGame.game = game;
  send(formatCreation(terminalsGame));
  GameCreation takenKey = TabGame().creation();
  takenKey.seats[0] = first.host.publicKey();
  send(formatCreation(takenKey));
  GameCreation terminalsKey = TabGame().creation();
  terminalsKey.host = host.publicKey();
  send(formatCreation(terminalsKey));
  GameCreation lobbysKey = TabGame().creation();
  lobbysKey.watcher = lobby.publicKey();
  send(formatCreation(lobbysKey));
  // One creation let in and six dropped make seven. Waiting for the total first means the two
  // counts below are final when they are read.
  ASSERT_TRUE(judged(7));
  EXPECT_EQ(keeper->added(), 1U);
  EXPECT_EQ(keeper->dropped(), 6U);
  EXPECT_TRUE(connect(host)) << "the terminal's host still signs in";
  EXPECT_TRUE(connect(seat2));

  // At most kLobbyGamesPerMinute in a minute: the first game counted already.
  std::vector<TabGame> more(static_cast<std::size_t>(kLobbyGamesPerMinute) + 1);
  for (const TabGame& tab : more) send(formatCreation(tab.creation()));
  ASSERT_TRUE(judged(7 + more.size()));
  // The total stands at the limit exactly, so the six creations dropped earlier used up none of
  // the minute's places.
  EXPECT_EQ(keeper->added(), static_cast<std::uint64_t>(kLobbyGamesPerMinute));
  // This is the last one let in. With a limit of 10 the nine that fit are indexes 0 to 8, and 8 is
  // 10 - 2; the order holds because they all come over one connection.
  EXPECT_TRUE(connect(more[static_cast<std::size_t>(kLobbyGamesPerMinute) - 2].host));
  EXPECT_FALSE(connect(more.back().host));
}

}  // namespace
}  // namespace quendarilo::net

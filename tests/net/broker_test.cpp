// A real nats-server started by the private broker on free loopback ports,
// and connections of a host, seats and a watcher through it: what each role
// may do, what the broker refuses, a dropped server coming back, and a child
// process that never outlives its broker.
#include "net/broker.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "net/connection.h"
#include "net/nkey.h"
#include "net/subjects.h"

// Stands outside the namespaces because inside them it would declare a different variable, not the
// C library's environment list. The last test copies that list for the process it starts.
extern char** environ;

namespace quendarilo::net {
namespace {

using Kind = NetEvent::Kind;
using Clock = std::chrono::steady_clock;

// Copies the characters alone, without a terminating zero, so empty text gives an empty payload
// and a zero inside the text is kept. `text` turns a payload back in the same way.
std::vector<std::uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }
std::string text(const std::vector<std::uint8_t>& data) { return {data.begin(), data.end()}; }

// A timeout of 0 only asks and does not sleep. A hang-up also makes poll return 1, so a pipe whose
// writers are gone counts as readable and the next read returns 0. A timeout and a failed poll
// both give false.
bool readable(int fd, int timeoutMs) {
  pollfd watched{fd, POLLIN, 0};
  return poll(&watched, 1, timeoutMs) == 1;
}

// Takes a connection's events, as a game thread would (asleep in poll on the
// wake-up descriptor), until one is wanted or the time is up; every event
// taken is kept in `seen`.
bool awaitEvent(Connection& connection, std::vector<NetEvent>& seen, const std::function<bool(const NetEvent&)>& wanted,
                int timeoutMs = 5000) {
  // Set once, before the loop, so a stream of unwanted events cannot stretch the wait beyond
  // `timeoutMs`.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (true) {
    NetEvent event;
    // The queue is emptied before any sleep, so events that came before the call are found at
    // once. Events behind the wanted one stay queued for the next call.
    while (connection.next(event)) {
      // Kept before `wanted` is asked, so a condition may look at the whole of `seen`, the newest
      // event included, and `seen.back()` is the wanted event after a true return.
      seen.push_back(event);
      if (wanted(event)) return true;
    }
    // Cut to whole milliseconds: with less than one left the wait counts as over, as a poll of 0
    // ms would only spin.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    // The result is not needed: woken, timed out or interrupted, the loop looks at the queue again
    // and then at the clock.
    readable(connection.wakeFd(), static_cast<int>(left));
  }
}

// The subject is captured by value, since the returned function outlives the argument, which is
// often a temporary string.
std::function<bool(const NetEvent&)> messageOn(const std::string& subject) {
  return [subject](const NetEvent& event) { return event.kind == Kind::Message && event.subject == subject; };
}
std::function<bool(const NetEvent&)> eventOf(Kind kind) {
  return [kind](const NetEvent& event) { return event.kind == kind; };
}

// Looks through events already taken and takes none itself, so it can be asked again and again
// about a growing list, in whatever order the messages came.
bool anyMessageOn(const std::vector<NetEvent>& seen, const std::string& subject) {
  for (const NetEvent& event : seen) {
    if (event.kind == Kind::Message && event.subject == subject) return true;
  }
  return false;
}

// Two games on one broker: this one's host, seats 1 and 2 and a watcher, and
// another game's host and seat 1.
class BrokerTest : public testing::Test {
 protected:
  // Runs before each test, so each has its own server, and the keys and game ids are new as well.
  // The broker is given public keys only; the private halves stay in the fixture for `connect`.
  void SetUp() override {
    std::vector<BrokerUser> users = {{host.publicKey(), game, Role::host()},
                                     {seat1.publicKey(), game, Role::seatOf(1)},
                                     {seat2.publicKey(), game, Role::seatOf(2)},
                                     {watcher.publicKey(), game, Role::watcher()},
                                     {otherHost.publicKey(), otherGame, Role::host()},
                                     {otherSeat.publicKey(), otherGame, Role::seatOf(1)}};
    broker = std::make_unique<PrivateBroker>(BrokerOptions{}, users);
  }

  // Opens a connection to this test's broker as the owner of `key`. A refusal is recorded with
  // EXPECT, since ASSERT cannot be used in a function that returns a value, and null comes back;
  // callers must therefore assert the pointer before using it.
  std::unique_ptr<Connection> connect(const UserKey& key) {
    ConnectionOptions options;
    options.servers = {broker->clientUrl()};
    // A short wait between attempts, so that the test that drops the server sees its connections
    // return well within the 5 seconds `awaitEvent` allows.
    options.reconnectWaitMs = 50;
    Refusable<std::unique_ptr<Connection>> connection = Connection::open(options, key);
    EXPECT_TRUE(connection) << connection.refusal() << "\nThe server's log:\n" << serverLog();
    return connection ? std::move(connection.value()) : nullptr;
  }

  // Read afresh at each call, so a failure message shows the log as it is at that moment. A log
  // that cannot be opened gives empty text.
  std::string serverLog() const {
    std::ifstream log(broker->folder() / "server.log");
    std::stringstream text;
    text << log.rdbuf();
    return text.str();
  }

  const std::string game = newGameId();
  const std::string otherGame = newGameId();
  const UserKey host = UserKey::generate();
  const UserKey seat1 = UserKey::generate();
  const UserKey seat2 = UserKey::generate();
  const UserKey watcher = UserKey::generate();
  const UserKey otherHost = UserKey::generate();
  const UserKey otherSeat = UserKey::generate();
  // Declared last, so it is destroyed before the keys and ids. The tests' own connections are
  // locals and are gone before that.
  std::unique_ptr<PrivateBroker> broker;
};

// Follows keys and a sync request to the host and a screen back to its readers, and checks along
// the way that the wake-up descriptor is readable just while something waits to be taken.
TEST_F(BrokerTest, HostSeatsAndAWatcherPlayThroughTheBroker) {
  EXPECT_TRUE(broker->clientUrl().starts_with("nats://127.0.0.1:")) << broker->clientUrl();
  EXPECT_TRUE(broker->websocketUrl().starts_with("ws://127.0.0.1:")) << broker->websocketUrl();
  EXPECT_NE(broker->clientPort(), broker->websocketPort());
  auto hostLink = connect(host);
  auto seat1Link = connect(seat1);
  auto seat2Link = connect(seat2);
  auto watcherLink = connect(watcher);
  ASSERT_TRUE(hostLink && seat1Link && seat2Link && watcherLink);
  EXPECT_TRUE(hostLink->connected());
  ASSERT_EQ(hostLink->subscribe(allKeysSubject(game)), "");
  ASSERT_EQ(hostLink->subscribe(allSyncSubject(game)), "");
  for (Connection* reader : {seat1Link.get(), seat2Link.get(), watcherLink.get()}) {
    ASSERT_EQ(reader->subscribe(screenSubject(game)), "");
    // NATS does not keep a plain message for those who subscribe later. The flush waits for the
    // server's answer, so the subscription is in place before another connection publishes.
    ASSERT_EQ(reader->flush(2000), "");
  }
  ASSERT_EQ(hostLink->flush(2000), "");

  // Nothing has come: the wake-up descriptor sleeps.
  EXPECT_FALSE(readable(hostLink->wakeFd(), 0));
  ASSERT_EQ(seat1Link->publish(keySubject(game, 1), bytes("Enter")), "");
  ASSERT_EQ(seat2Link->publish(keySubject(game, 2), bytes("F1")), "");
  ASSERT_EQ(watcherLink->publish(watchSyncSubject(game), bytes("whole screen")), "");
  EXPECT_TRUE(readable(hostLink->wakeFd(), 5000)) << "a key wakes the host";
  std::vector<NetEvent> atHost;
  // Three publishers: their messages may come in any order.
  ASSERT_TRUE(awaitEvent(*hostLink, atHost, [&](const NetEvent&) {
    // The condition ignores the event it is given and looks at all those taken so far, which works
    // because `awaitEvent` stores an event before asking. It turns true with the last of the
    // three, whichever that is.
    return anyMessageOn(atHost, keySubject(game, 1)) && anyMessageOn(atHost, keySubject(game, 2)) &&
           anyMessageOn(atHost, watchSyncSubject(game));
  }));
  // Exactly three: a message delivered twice or one from elsewhere would show here.
  EXPECT_EQ(atHost.size(), 3U);
  for (const NetEvent& event : atHost) {
    if (event.subject == keySubject(game, 1)) {
      EXPECT_EQ(text(event.data), "Enter");
    } else if (event.subject == keySubject(game, 2)) {
      EXPECT_EQ(text(event.data), "F1");
    }
  }
  NetEvent none;
  EXPECT_FALSE(hostLink->next(none));
  // Were the descriptor still readable with the queue empty, a thread sleeping in poll on it would
  // wake at once, over and over.
  EXPECT_FALSE(readable(hostLink->wakeFd(), 0)) << "taken: the descriptor sleeps again";

  // A screen reaches every reader, bytes as they were (a zero among them).
  const std::vector<std::uint8_t> screen = {0, 1, 2, 255, 'x'};
  ASSERT_EQ(hostLink->publish(screenSubject(game), screen), "");
  for (Connection* reader : {seat1Link.get(), seat2Link.get(), watcherLink.get()}) {
    // A new list for each reader, so the screen found is the one that reader received itself.
    std::vector<NetEvent> seen;
    ASSERT_TRUE(awaitEvent(*reader, seen, messageOn(screenSubject(game))));
    EXPECT_EQ(seen.back().data, screen);
  }
}

// Speaks to the port through a bare TCP socket, with no client library between, so the answer
// checked is what the listener itself sends to an HTTP upgrade request in plain text.
TEST_F(BrokerTest, TheWebSocketListenerTakesABrowsersHandshakeWithoutTls) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // Port and address go into the structure in network byte order, hence `htons` here and `htonl`
  // below.
  address.sin_port = htons(static_cast<std::uint16_t>(broker->websocketPort()));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                              "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
  ASSERT_EQ(write(fd, request.data(), request.size()), static_cast<ssize_t>(request.size()));
  std::string answer;
  char buffer[1024];
  // TCP may deliver the answer in pieces, so reading goes on until the blank line that ends the
  // HTTP headers. Five seconds of silence, a closed connection or a read error end it too, and the
  // checks below then print what did come.
  while (answer.find("\r\n\r\n") == std::string::npos && readable(fd, 5000)) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(got));
  }
  // Closed before the checks, which need nothing but `answer`.
  close(fd);
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 101")) << answer;
  // The accept key of RFC 6455's own example.
  EXPECT_NE(answer.find("s3pPLMBiTxaQ9kYGzzhZRbK+xOo="), std::string::npos) << answer;
}

// Goes through forbidden publishes and subscriptions one at a time, waits for the refusal of each,
// then shows with permitted messages that none of the forbidden ones got through.
TEST_F(BrokerTest, TheBrokerRefusesWhatARoleMayNotDo) {
  auto hostLink = connect(host);
  auto seat1Link = connect(seat1);
  auto watcherLink = connect(watcher);
  auto otherHostLink = connect(otherHost);
  ASSERT_TRUE(hostLink && seat1Link && watcherLink && otherHostLink);
  ASSERT_EQ(hostLink->subscribe(allKeysSubject(game)), "");
  ASSERT_EQ(hostLink->subscribe(allSyncSubject(game)), "");
  ASSERT_EQ(hostLink->flush(2000), "");

  struct Attempt {
    Connection* device;
    // Chooses the call made with `subject`, so one table covers both directions.
    bool publish;  // else subscribe
    std::string subject;
  };
  const std::vector<Attempt> attempts = {
      {seat1Link.get(), true, keySubject(game, 2)},           // another seat's keys
      {seat1Link.get(), true, syncSubject(game, 2)},          // another seat's sync
      {seat1Link.get(), true, screenSubject(game)},           // the host's screen
      {seat1Link.get(), true, keySubject(otherGame, 1)},      // the same seat of another game
      {watcherLink.get(), true, keySubject(game, 1)},         // a watcher typing
      {hostLink.get(), true, keySubject(game, 1)},            // the host posing as a seat
      {seat1Link.get(), false, screenSubject(otherGame)},     // another game's screen
      {seat1Link.get(), false, keySubject(game, 2)},          // another seat's keys
      {seat1Link.get(), false, "qd.>"},                       // wildcards across games
      {seat1Link.get(), false, "qd.*.screen"},
      {seat1Link.get(), false, ">"},
      {seat1Link.get(), false, "qd." + game + ".>"},
      {watcherLink.get(), false, keySubject(game, 1)},        // a watcher reading keys
      {hostLink.get(), false, allKeysSubject(otherGame)},     // a host reading another game
      {hostLink.get(), false, screenSubject(game)},
  };
  for (const Attempt& attempt : attempts) {
    SCOPED_TRACE((attempt.publish ? "publish " : "subscribe ") + attempt.subject);
    const std::string handed = attempt.publish ? attempt.device->publish(attempt.subject, bytes("x"))
                                               : attempt.device->subscribe(attempt.subject);
    // An empty string means only that the request was handed over. The permission check happens in
    // the server, so its verdict comes later, as a `Refused` event.
    ASSERT_EQ(handed, "") << "the library sends it; the server refuses it";
    // Waiting for each refusal before the next attempt keeps them paired; the check that the text
    // names the subject would show a refusal left over from an earlier attempt.
    std::vector<NetEvent> seen;
    ASSERT_TRUE(awaitEvent(*attempt.device, seen, eventOf(Kind::Refused)));
    EXPECT_NE(seen.back().text.find("Permissions Violation"), std::string::npos) << seen.back().text;
    EXPECT_NE(seen.back().text.find(attempt.subject), std::string::npos) << seen.back().text;
    EXPECT_TRUE(attempt.device->connected()) << "a refusal does not cost the connection";
  }

  // Subjects that would write another command are not sent at all.
  for (const std::string& forged : {std::string("qd.a b"), std::string("qd.a\r\nPUB qd.x 1"), std::string()}) {
    EXPECT_NE(seat1Link->publish(forged, bytes("x")), "");
    EXPECT_NE(seat1Link->subscribe(forged), "");
  }

  // What was refused never arrived: the host reads the keys that came after
  // them, and nothing else; readers of subscriptions refused see no screens
  // of either game.
  ASSERT_EQ(seat1Link->publish(keySubject(game, 1), bytes("after")), "");
  std::vector<NetEvent> atHost;
  ASSERT_TRUE(awaitEvent(*hostLink, atHost, messageOn(keySubject(game, 1))));
  EXPECT_EQ(atHost.size(), 1U);
  EXPECT_EQ(text(atHost.back().data), "after");
  ASSERT_EQ(otherHostLink->publish(screenSubject(otherGame), bytes("other game")), "");
  // Makes sure the server has dealt with the other game's screen before the seat is watched for
  // it; otherwise silence might only mean that the message was still on its way.
  ASSERT_EQ(otherHostLink->flush(2000), "");
  ASSERT_EQ(seat1Link->flush(2000), "");
  ASSERT_EQ(hostLink->flush(2000), "");
  std::vector<NetEvent> atSeat;
  // Here the full wait is spent when all is well, so it is kept to 200 ms rather than the usual 5
  // seconds.
  EXPECT_FALSE(awaitEvent(*seat1Link, atSeat, eventOf(Kind::Message), 200));
  EXPECT_FALSE(anyMessageOn(atHost, keySubject(game, 2)));
  EXPECT_FALSE(awaitEvent(*hostLink, atHost, eventOf(Kind::Message), 100));
}

// Covers the ways in which opening a connection fails: a key the server was not given, nobody
// listening, addresses of the wrong form and no address at all. Each must come back as a refusal
// instead of a connection.
TEST_F(BrokerTest, AKeyTheBrokerDoesNotKnowCannotConnect) {
  ConnectionOptions options;
  options.servers = {broker->clientUrl()};
  const Refusable<std::unique_ptr<Connection>> stranger = Connection::open(options, UserKey::generate());
  ASSERT_FALSE(stranger);
  EXPECT_NE(stranger.refusal().find("Authorization Violation"), std::string::npos) << stranger.refusal();

  // No server at the address, and addresses that are not a server's.
  options.servers = {"nats://127.0.0.1:" + std::to_string(broker->clientPort() == 1 ? 2 : 1)};
  // From here on the key is one the broker knows, so the refusal can only be due to the address.
  const Refusable<std::unique_ptr<Connection>> nobody = Connection::open(options, seat1);
  ASSERT_FALSE(nobody);
  EXPECT_NE(nobody.refusal().find("Cannot connect"), std::string::npos) << nobody.refusal();
  // In turn: another scheme than the client's, a name and password inside the address, and a line
  // break followed by a protocol command.
  for (const std::string& bad : {std::string("ws://127.0.0.1:1"), std::string("nats://user:pw@127.0.0.1:1"),
                                 std::string("nats://127.0.0.1:1\r\nPUB x 1")}) {
    options.servers = {bad};
    EXPECT_FALSE(Connection::open(options, seat1)) << bad;
  }
  options.servers.clear();
  EXPECT_FALSE(Connection::open(options, seat1));
}

// Repeats the sign-in until the rare case has occurred, telling by a counter that it did, since a
// connection that was let in looks the same either way.
TEST_F(BrokerTest, EverySignatureSignsIn) {
  // One signature in 256 starts with a zero byte, which libnats 3.4 cannot
  // send: connect until one has, and every connection must have been let in.
  ConnectionOptions options;
  options.servers = {broker->clientUrl()};
  // The counter belongs to the class, not to one connection, so tests run earlier in this process
  // may have raised it. What counts is the rise from here.
  const std::uint64_t before = Connection::signInsMadeAgain();
  int connections = 0;
  // At one chance in 256, about 256 connections are needed on average. The chance that 5000 pass
  // without one is (255/256)^5000, about 3 in a billion, so the limit ends a hopeless loop without
  // making the test fail by luck.
  while (Connection::signInsMadeAgain() == before && connections < 5000) {
    // Lives for one turn of the loop, so the connections do not pile up on the server.
    const Refusable<std::unique_ptr<Connection>> connection = Connection::open(options, seat2);
    ASSERT_TRUE(connection) << connection.refusal() << " after " << connections << " connections";
    ++connections;
  }
  EXPECT_GT(Connection::signInsMadeAgain(), before) << "no signature started with a zero byte";
}

// Takes the server away twice, first by an orderly stop and then by a kill, and checks after each
// return that messages flow without anyone subscribing again.
TEST_F(BrokerTest, ADroppedServerComesBackAndSubscriptionsWorkAgain) {
  auto hostLink = connect(host);
  auto seatLink = connect(seat1);
  ASSERT_TRUE(hostLink && seatLink);
  ASSERT_EQ(seatLink->subscribe(screenSubject(game)), "");
  ASSERT_EQ(hostLink->subscribe(allKeysSubject(game)), "");
  ASSERT_EQ(seatLink->flush(2000), "");
  ASSERT_EQ(hostLink->flush(2000), "");
  // Remembered because the connections keep trying the address they were opened with: a server
  // that came back on another port would not be found.
  const int port = broker->clientPort();

  broker->stop();
  std::vector<NetEvent> atSeat;
  std::vector<NetEvent> atHost;
  ASSERT_TRUE(awaitEvent(*seatLink, atSeat, eventOf(Kind::Disconnected)));
  ASSERT_TRUE(awaitEvent(*hostLink, atHost, eventOf(Kind::Disconnected)));
  EXPECT_FALSE(seatLink->connected());

  broker->start();
  EXPECT_EQ(broker->clientPort(), port);
  // `awaitEvent` tests only events it takes now, so the lists can be used throughout: a
  // `Reconnected` from the first round cannot satisfy the wait in the second.
  ASSERT_TRUE(awaitEvent(*seatLink, atSeat, eventOf(Kind::Reconnected)));
  ASSERT_TRUE(awaitEvent(*hostLink, atHost, eventOf(Kind::Reconnected)));
  // Reconnected does not yet mean subscribed. The flush waits until the server has answered on
  // this connection, so a screen published next finds the subscription.
  ASSERT_EQ(seatLink->flush(2000), "");
  ASSERT_EQ(hostLink->flush(2000), "");
  ASSERT_EQ(hostLink->publish(screenSubject(game), bytes("again")), "");
  ASSERT_TRUE(awaitEvent(*seatLink, atSeat, messageOn(screenSubject(game))));
  EXPECT_EQ(text(atSeat.back().data), "again");
  ASSERT_EQ(seatLink->publish(keySubject(game, 1), bytes("Esc")), "");
  ASSERT_TRUE(awaitEvent(*hostLink, atHost, messageOn(keySubject(game, 1))));

  // Killed outright rather than stopped: the same.
  ASSERT_GT(broker->pid(), 0);
  kill(broker->pid(), SIGKILL);
  ASSERT_TRUE(awaitEvent(*seatLink, atSeat, eventOf(Kind::Disconnected)));
  broker->stop();  // reaps it
  broker->start();
  ASSERT_TRUE(awaitEvent(*seatLink, atSeat, eventOf(Kind::Reconnected)));
  ASSERT_TRUE(awaitEvent(*hostLink, atHost, eventOf(Kind::Reconnected)));
  ASSERT_EQ(seatLink->flush(2000), "");
  ASSERT_EQ(hostLink->publish(screenSubject(game), bytes("once more")), "");
  ASSERT_TRUE(awaitEvent(*seatLink, atSeat, messageOn(screenSubject(game))));
  EXPECT_EQ(text(atSeat.back().data), "once more");
}

// Runs the same 20 messages against two limits, one reached by count and one by size, with a new
// seat connection for each.
TEST_F(BrokerTest, AFullQueueDropsAndCountsWhatCameAfter) {
  auto hostLink = connect(host);
  ASSERT_TRUE(hostLink);
  struct Limits {
    std::size_t messages;
    std::size_t bytes;
    std::size_t messageBytes;
    // Case one: 5 messages of 10 bytes are far below 1 MiB, so the count decides and 15 of 20 are
    // dropped. Case two: 20 is below 100 messages, but two of 4000 bytes make 8000 and a third
    // would make 12000, above 10000, so 2 stay and 18 are dropped.
    std::size_t kept;  // of 20 sent
  };
  for (const Limits& limits : {Limits{5, 1 << 20, 10, 5}, Limits{100, 10000, 4000, 2}}) {
    SCOPED_TRACE(std::to_string(limits.messages) + " messages, " + std::to_string(limits.bytes) + " bytes");
    ConnectionOptions options;
    options.servers = {broker->clientUrl()};
    options.queueLimit = limits.messages;
    options.queueLimitBytes = limits.bytes;
    Refusable<std::unique_ptr<Connection>> seatLink = Connection::open(options, seat1);
    ASSERT_TRUE(seatLink);
    Connection& seat = *seatLink.value();
    ASSERT_EQ(seat.subscribe(screenSubject(game)), "");
    ASSERT_EQ(seat.flush(2000), "");
    for (int i = 0; i < 20; ++i) {
      std::vector<std::uint8_t> message = bytes(std::to_string(i));
      // The number stays in front and dots fill the rest, so message 7 starts with "7." and
      // message 12 with "12". The first two characters are enough to tell which one was kept.
      message.resize(limits.messageBytes, '.');
      ASSERT_EQ(hostLink->publish(screenSubject(game), message), "");
    }
    // Tells that the server has all 20, not that the seat has received them; hence the wait on the
    // drop count that follows.
    ASSERT_EQ(hostLink->flush(2000), "");
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    // A drop is watched for through the counter, since the queue must stay untouched until all 20
    // have arrived: taking an event earlier would make room and change which ones are kept.
    while (seat.dropped() < 20 - limits.kept && Clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(seat.dropped(), 20 - limits.kept);
    std::vector<std::string> kept;
    NetEvent event;
    while (seat.next(event)) kept.push_back(text(event.data).substr(0, 2));
    std::vector<std::string> first;
    // Builds the same two-character beginnings as above: "0." for 0, and it would give "10" for
    // 10.
    for (std::size_t i = 0; i < limits.kept; ++i) first.push_back(std::to_string(i).append(".").substr(0, 2));
    EXPECT_EQ(kept, first) << "the first ones are kept, in order";
    // Taken, the queue has room again.
    ASSERT_EQ(hostLink->publish(screenSubject(game), bytes("room")), "");
    std::vector<NetEvent> seen;
    ASSERT_TRUE(awaitEvent(seat, seen, messageOn(screenSubject(game))));
    EXPECT_EQ(text(seen.back().data), "room");
  }
}

// Adds users while a connection is open and checks both sides of it: the newcomers can play their
// own game, and those already there notice nothing.
TEST_F(BrokerTest, AnotherGamesUsersAreAddedToTheRunningServer) {
  const std::string laterGame = newGameId();
  const UserKey laterHost = UserKey::generate();
  const UserKey laterSeat = UserKey::generate();
  ConnectionOptions options;
  options.servers = {broker->clientUrl()};
  // The same key is refused here and accepted below, so it is `addUsers` that makes the
  // difference.
  EXPECT_FALSE(Connection::open(options, laterSeat)) << "not let in yet";
  auto seatLink = connect(seat1);  // a connection made before the reload
  ASSERT_TRUE(seatLink);
  ASSERT_EQ(seatLink->subscribe(screenSubject(game)), "");
  // A restarted server would have another process id, so comparing it afterwards tells a reload
  // from a restart.
  const pid_t pid = broker->pid();

  broker->addUsers({{laterHost.publicKey(), laterGame, Role::host()}, {laterSeat.publicKey(), laterGame, Role::seatOf(3)}});
  EXPECT_EQ(broker->pid(), pid) << "reloaded, not restarted";
  auto laterHostLink = connect(laterHost);
  auto laterSeatLink = connect(laterSeat);
  ASSERT_TRUE(laterHostLink && laterSeatLink);
  ASSERT_EQ(laterHostLink->subscribe(allKeysSubject(laterGame)), "");
  ASSERT_EQ(laterHostLink->flush(2000), "");
  ASSERT_EQ(laterSeatLink->publish(keySubject(laterGame, 3), bytes("k")), "");
  std::vector<NetEvent> seen;
  ASSERT_TRUE(awaitEvent(*laterHostLink, seen, messageOn(keySubject(laterGame, 3))));
  // The new seat is held to its own game like the others.
  ASSERT_EQ(laterSeatLink->publish(keySubject(game, 3), bytes("k")), "");
  // `seen` still holds the host's message, which does no harm: the wait looks only at events newly
  // taken from the seat's connection.
  ASSERT_TRUE(awaitEvent(*laterSeatLink, seen, eventOf(Kind::Refused)));
  EXPECT_TRUE(seatLink->connected());
  // A key that cannot be a public user key is reported by an exception, not passed over.
  EXPECT_THROW(broker->addUsers({{"Unot-a-key", laterGame, Role::host()}}), BrokerError);
}

TEST_F(BrokerTest, TheConfigurationIsPrivateHoldsNoSecretAndGoesWithTheServer) {
  const std::filesystem::path folder = broker->folder();
  const pid_t pid = broker->pid();
  ASSERT_GT(pid, 0);
  struct stat status {};
  ASSERT_EQ(stat(folder.c_str(), &status), 0);
  // The mask drops the file type bits, leaving the permissions: 0700 lets only the owner enter the
  // folder, 0600 lets only the owner read or write the file.
  EXPECT_EQ(status.st_mode & 0777, 0700U);
  ASSERT_EQ(stat((folder / "server.conf").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600U);
  std::ifstream file(folder / "server.conf");
  std::stringstream config;
  config << file.rdbuf();
  // Both halves are checked for each user: the public key must be there, as the server needs it to
  // recognise the user, and the seed must not.
  for (const UserKey* key : {&host, &seat1, &seat2, &watcher, &otherHost, &otherSeat}) {
    EXPECT_NE(config.str().find(key->publicKey()), std::string::npos);
    EXPECT_EQ(config.str().find(key->seedText()), std::string::npos);
  }
  // No seed of any kind: no run of key letters reads as one.
  std::string run;
  // The added space ends a run that reaches the end of the file, which would otherwise not be
  // tested.
  for (const char c : config.str() + " ") {
    // The letters A to Z and digits 2 to 7 are the base32 alphabet in which NKeys are written, so
    // a seed would lie within one unbroken run of them.
    if ((c >= 'A' && c <= 'Z') || (c >= '2' && c <= '7')) {
      run += c;
      continue;
    }
    EXPECT_FALSE(decodeUserSeed(run)) << "a seed in the configuration";
    run.clear();
  }

  // Destroys the broker here instead of at the end of the test, so that what it leaves behind can
  // be looked at.
  broker.reset();
  // Signal 0 sends nothing and only asks whether the process exists. One that has ended but was
  // not waited for still exists, so ESRCH shows that it was reaped as well.
  EXPECT_EQ(kill(pid, 0), -1) << "the server is gone, and reaped";
  EXPECT_EQ(errno, ESRCH);
  EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST(Broker, WhatCannotMakeABrokerIsAClearError) {
  const UserKey key = UserKey::generate();
  const std::vector<BrokerUser> users = {{key.publicKey(), newGameId(), Role::host()}};
  // Tries to make a broker and returns the error's text. If one is made after all, it is destroyed
  // again and the result is empty, in which no search finds its words, so the check fails.
  const auto refusal = [](const BrokerOptions& options, const std::vector<BrokerUser>& given) -> std::string {
    try {
      PrivateBroker broker(options, given);
    } catch (const BrokerError& error) {
      return error.what();
    }
    return "";
  };
  BrokerOptions options;
  options.serverProgram = "/nonexistent/nats-server";
  EXPECT_NE(refusal(options, users).find("/nonexistent/nats-server"), std::string::npos);
  // A program that can be run but exits at once, unlike the missing one above: the error must tell
  // the two apart.
  options.serverProgram = "/bin/false";
  EXPECT_NE(refusal(options, users).find("stopped as it started"), std::string::npos);
  options = {};
  // Holds a quote and a line break, which in a configuration file could end the value and begin a
  // setting of its own.
  options.listenHost = "127.0.0.1\"\nauthorization {}";
  EXPECT_NE(refusal(options, users).find("listen address"), std::string::npos);
  options = {};
  EXPECT_NE(refusal(options, {}).find("at least one user"), std::string::npos);
  // A seed given in place of the public key must be turned away, as it would otherwise end up in
  // the configuration.
  EXPECT_NE(refusal(options, {{key.seedText(), newGameId(), Role::host()}}).find("public user key"),
            std::string::npos);
  // As part of a subject, this id would be a wildcard reaching into other games.
  EXPECT_NE(refusal(options, {{key.publicKey(), "qd.>", Role::host()}}).find("game id"), std::string::npos);
  // `seatOf` is evaluated outside the `try` of `refusal`, so the error expected here is the one
  // raised while the broker is made.
  EXPECT_NE(refusal(options, {{key.publicKey(), newGameId(), Role::seatOf(5)}}).find("seat"), std::string::npos);

  // A port another broker holds: the server says so.
  PrivateBroker first(BrokerOptions{}, users);
  // `first` lives to the end of the test and so holds its port during both calls of `refusal`
  // below.
  options.clientPort = first.clientPort();
  EXPECT_NE(refusal(options, users).find("address already in use"), std::string::npos) << refusal(options, users);
}

// Run only as the child of the test below (disabled otherwise): starts a
// broker, says its server's process id and its folder on the descriptor
// named, and waits to be killed.
TEST(BrokerChild, DISABLED_HoldsABrokerUntilKilled) {
  // The variable carries the number of the pipe's write end. Without it the test skips itself, so
  // running all disabled tests does not hang in the endless wait below.
  const char* fdText = std::getenv("QUENDARILO_NET_BROKER_CHILD_FD");
  if (fdText == nullptr) GTEST_SKIP() << "run by TheServerDiesWithTheProcessThatStartedIt";
  const UserKey key = UserKey::generate();
  PrivateBroker broker(BrokerOptions{}, {{key.publicKey(), newGameId(), Role::host()}});
  const pid_t pid = broker.pid();
  const std::string folder = broker.folder().string();
  const int fd = std::atoi(fdText);
  // The process id goes first, as raw bytes of fixed size, so the reader knows where the folder's
  // text begins. The text has no length: it runs to the end of the pipe.
  ASSERT_EQ(write(fd, &pid, sizeof pid), static_cast<ssize_t>(sizeof pid));
  ASSERT_EQ(write(fd, folder.data(), folder.size()), static_cast<ssize_t>(folder.size()));
  close(fd);
  while (true) pause();
}

// Starts this test program a second time to hold a broker, kills that process, and watches whether
// its nats-server ends too. The steps run in a fixed order: build the arguments, fork, read the
// server's id, kill the holder, wait for the server, clean up, and only then judge.
TEST(Broker, TheServerDiesWithTheProcessThatStartedIt) {
  int pipeFds[2];
  // Without the close-on-exec flag, so the write end stays open across `execve` and the child can
  // use it by its number.
  ASSERT_EQ(pipe2(pipeFds, 0), 0);
  std::vector<std::string> environment = {"QUENDARILO_NET_BROKER_CHILD_FD=" + std::to_string(pipeFds[1])};
  for (char** variable = environ; *variable != nullptr; ++variable) environment.emplace_back(*variable);
  // Filled only once `environment` is complete: adding to that vector can move its strings and
  // would leave these pointers dangling. `execve` needs the null at the end to know where the list
  // stops.
  std::vector<char*> envp;
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string filter = "--gtest_filter=BrokerChild.DISABLED_HoldsABrokerUntilKilled";
  // The child's test has DISABLED_ in its name, so the filter alone would not run it.
  std::string disabled = "--gtest_also_run_disabled_tests";
  std::vector<char*> argv = {self.data(), filter.data(), disabled.data(), nullptr};
  // The orphaned server becomes this process's child, to be seen dying and reaped.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  // All strings and lists are ready before this point. Between fork and `execve` the child makes
  // plain system calls only, since memory allocation could hang there if another thread held its
  // lock at the fork.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipeFds[0]);
    const int devNull = open("/dev/null", O_WRONLY);
    // Keeps the child's test report out of this program's output.
    dup2(devNull, STDOUT_FILENO);
    execve(self.c_str(), argv.data(), envp.data());
    // Reached only if `execve` fails. `_exit` leaves without running the exit handlers or flushing
    // the buffers copied from the parent.
    _exit(127);
  }
  // While the parent held a write end itself, its reads could never see the end of the pipe.
  close(pipeFds[1]);
  pid_t serverPid = 0;
  std::string folder;
  // If no id comes within 10 seconds, `serverPid` stays 0 and the waiting below is passed over,
  // but the child is still killed and reaped.
  if (readable(pipeFds[0], 10000) && read(pipeFds[0], &serverPid, sizeof serverPid) == sizeof serverPid) {
    char buffer[512];
    ssize_t got = 0;
    while (readable(pipeFds[0], 5000) && (got = read(pipeFds[0], buffer, sizeof buffer)) > 0) {
      folder.append(buffer, static_cast<std::size_t>(got));
    }
  }
  close(pipeFds[0]);
  // SIGKILL cannot be caught, so the broker's destructor does not run in the child: the server
  // must end without its help.
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  bool gone = false;
  if (serverPid > 0) {
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!gone && Clock::now() < deadline) {
      // With WNOHANG this returns 0 while the server runs, and its process id once it has ended,
      // which reaps it in the same call.
      gone = waitpid(serverPid, nullptr, WNOHANG) == serverPid;
      if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!gone) {  // never left behind, even when the test fails
      kill(serverPid, SIGKILL);
      waitpid(serverPid, nullptr, 0);
    }
  }
  // Undone so that later tests in this process do not inherit orphans.
  prctl(PR_SET_CHILD_SUBREAPER, 0);
  // A broker killed outright cannot remove its folder: the test does.
  if (folder.find("/quendarilo-broker-") != std::string::npos) std::filesystem::remove_all(folder);
  // The verdict comes after all the cleaning up, because a failed ASSERT leaves the test at once.
  ASSERT_GT(serverPid, 0) << "the child started no broker";
  EXPECT_TRUE(gone) << "nats-server outlived the process that started it";
}

}  // namespace
}  // namespace quendarilo::net

// A host's game shared through a real broker (a private nats-server on free
// loopback ports) with devices at its seats: the screen a device shows, keys
// taken only from their own seat's subject, hostile messages dropped and
// counted, and a device that goes silent and comes back.
#include <poll.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hosts/network/connection_channel.h"
#include "hosts/network/seat_device.h"
#include "hosts/network/shared_game.h"
#include "machine/console.h"
#include "machine/key_names.h"
#include "machine/null_hosts.h"
#include "net/broker.h"
#include "net/connection.h"
#include "net/nkey.h"
#include "net/subjects.h"
#include "wire/wire.h"

namespace quendarilo::network {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

net::BrokerOptions withoutWebSockets() {
  net::BrokerOptions options;
  options.websocketPort = -1;
  return options;
}

// One game on a broker of its own: the host's connection and shared game,
// and the keys of seats 2 and 3 and of a watcher.
struct Table {
  std::string game = net::newGameId();
  net::UserKey hostKey = net::UserKey::generate();
  net::UserKey seat2Key = net::UserKey::generate();
  net::UserKey seat3Key = net::UserKey::generate();
  net::UserKey watchKey = net::UserKey::generate();
  net::PrivateBroker broker{withoutWebSockets(),
                            {{hostKey.publicKey(), game, net::Role::host()},
                             {seat2Key.publicKey(), game, net::Role::seatOf(2)},
                             {seat3Key.publicKey(), game, net::Role::seatOf(3)},
                             {watchKey.publicKey(), game, net::Role::watcher()}}};
  std::unique_ptr<net::Connection> hostConnection = connect(hostKey);
  ConnectionChannel channel{*hostConnection};
  SharedGame shared{channel, game, {}, machine::Palette::kExact, 400ms};
  machine::Console console;

  Table() {
    EXPECT_EQ(hostConnection->subscribe(net::allKeysSubject(game)), "");
    EXPECT_EQ(hostConnection->subscribe(net::allSyncSubject(game)), "");
    EXPECT_EQ(hostConnection->flush(3000), "");
  }

  std::unique_ptr<net::Connection> connect(const net::UserKey& key) {
    net::ConnectionOptions options;
    options.servers = {broker.clientUrl()};
    auto opened = net::Connection::open(options, key);
    EXPECT_TRUE(opened) << opened.refusal();
    return opened ? std::move(opened.value()) : nullptr;
  }

  // Takes the host's arrivals until `done` says so (true) or the time is up.
  bool hostTakesUntil(const std::function<bool(const SharedGame::Arrivals&)>& done,
                      std::vector<SeatKey>& keys, std::vector<SeatNews>& news) {
    const auto deadline = Clock::now() + 5s;
    while (Clock::now() < deadline) {
      pollfd wake{channel.wakeFd(), POLLIN, 0};
      ::poll(&wake, 1, 20);
      SharedGame::Arrivals arrivals = shared.take();
      keys.insert(keys.end(), arrivals.keys.begin(), arrivals.keys.end());
      news.insert(news.end(), arrivals.news.begin(), arrivals.news.end());
      SharedGame::Arrivals all{keys, news};
      if (done(all)) return true;
    }
    return false;
  }
};

// Takes a device's messages until its screen shows what the host's console does.
bool deviceShows(SeatDevice& device, net::Connection& connection, const machine::Console& console) {
  machine::NoTones tones;
  machine::NoLog log;
  const auto deadline = Clock::now() + 5s;
  while (Clock::now() < deadline) {
    pollfd wake{connection.wakeFd(), POLLIN, 0};
    ::poll(&wake, 1, 20);
    device.take(tones, log);
    machine::Console shown;
    device.showOn(shown);
    bool same = shown.width() == console.width() && shown.border() == console.border();
    for (int row = 1; same && row <= machine::kRows; ++row) {
      for (int column = 1; same && column <= console.width(); ++column) {
        same = shown.cell(0, row, column) == console.cell(console.visualPage(), row, column);
      }
    }
    if (same && !device.mirror().needsWholeScreen()) return true;
  }
  return false;
}

TEST(SharedGame, ADeviceShowsTheHostsScreenFromItsFirstLookOnAndAfterEveryChange) {
  Table table;
  table.console.setColor(14, 1, 4);
  table.console.locate(3, 5);
  table.console.printText("ANN'S  Roll!");
  table.shared.present(table.console);  // before anyone looks: a whole screen nobody gets

  auto seatConnection = table.connect(table.seat2Key);
  SeatDevice device(*seatConnection, table.game, 2);
  ASSERT_EQ(device.start(), "");
  // The device's first look asks for the whole screen, which the host sends at once.
  std::vector<SeatKey> keys;
  std::vector<SeatNews> news;
  ASSERT_TRUE(table.hostTakesUntil([](const auto& a) { return !a.news.empty(); }, keys, news));
  EXPECT_EQ(news.front().kind, SeatNews::Kind::Back);
  EXPECT_TRUE(table.shared.seatPresent(2));
  ASSERT_TRUE(deviceShows(device, *seatConnection, table.console));

  for (int step = 0; step < 20; ++step) {
    table.console.locate(5 + step % 10, 1 + step);
    table.console.setColor(step % 16 + (step % 3 == 0 ? 16 : 0), step % 8);
    table.console.printText(std::string(1, static_cast<char>('A' + step)));
    table.shared.present(table.console);
  }
  EXPECT_TRUE(deviceShows(device, *seatConnection, table.console));
  EXPECT_EQ(device.refused(), 0U);
}

TEST(SharedGame, KeysCountOnlyFromTheirOwnSeatsSubjectAndEverythingElseIsDroppedAndCounted) {
  Table table;
  auto seat2 = table.connect(table.seat2Key);
  auto seat3 = table.connect(table.seat3Key);
  const std::string subject2 = net::keySubject(table.game, 2);
  const std::string subject3 = net::keySubject(table.game, 3);
  const auto keyBytes = [](int seat, std::string_view name) {
    return *wire::encodeKey(static_cast<wire::Seat>(seat), *machine::keyFromName(name));
  };

  // Seat 3 claiming to be seat 2 inside its own subject, and hostile bytes of every kind.
  const std::vector<std::vector<std::uint8_t>> hostile = {
      keyBytes(2, "x"),
      {},
      {wire::kVersion},
      {2, 5, 3, 1, 'x'},                      // another version
      {wire::kVersion, 5, 3, 9, 'x'},         // a name longer than its bytes
      {wire::kVersion, 5, 3, 5, 'S', 'h', 'i', 'f', 't'},  // a name the key table does not know
      wire::encodeNotice(wire::NoticeCode::kHostLeft, 0),  // a kind a device does not send
      std::vector<std::uint8_t>(60000, 0xA5),
  };
  for (const auto& bytes : hostile) EXPECT_EQ(seat3->publish(subject3, bytes), "");
  EXPECT_EQ(seat3->publish(subject3, keyBytes(3, "Enter")), "");
  EXPECT_EQ(seat2->publish(subject2, keyBytes(2, "F1")), "");
  ASSERT_EQ(seat3->flush(3000), "");
  ASSERT_EQ(seat2->flush(3000), "");

  std::vector<SeatKey> keys;
  std::vector<SeatNews> news;
  ASSERT_TRUE(table.hostTakesUntil([](const auto& a) { return a.keys.size() >= 2; }, keys, news));
  ASSERT_EQ(keys.size(), 2U);
  // Each key with the seat of the subject it came on.
  for (const SeatKey& key : keys) {
    EXPECT_EQ(key.key, key.seat == 3 ? machine::Key::ordinary(13) : machine::functionKey(1)) << key.seat;
  }
  EXPECT_NE(keys[0].seat, keys[1].seat);
  EXPECT_EQ(table.shared.dropped(), hostile.size());
}

TEST(SharedGame, ASilentDeviceIsDroppedAndItsNextMessageBringsItBack) {
  Table table;
  auto seat2 = table.connect(table.seat2Key);
  SeatDevice device(*seat2, table.game, 2);
  ASSERT_EQ(device.start(), "");
  std::vector<SeatKey> keys;
  std::vector<SeatNews> news;
  ASSERT_TRUE(table.hostTakesUntil([](const auto& a) { return a.news.size() == 1; }, keys, news));
  // No heartbeat for longer than the allowance (400 ms here).
  ASSERT_TRUE(table.hostTakesUntil([](const auto& a) { return a.news.size() == 2; }, keys, news));
  EXPECT_EQ(news[1].kind, SeatNews::Kind::Dropped);
  EXPECT_EQ(news[1].seat, 2);
  EXPECT_FALSE(table.shared.seatPresent(2));
  device.send(machine::Key::ordinary('r'));
  ASSERT_TRUE(table.hostTakesUntil([](const auto& a) { return a.news.size() == 3; }, keys, news));
  EXPECT_EQ(news[2].kind, SeatNews::Kind::Back);
  ASSERT_EQ(keys.size(), 1U);
  EXPECT_EQ(keys[0].key, machine::Key::ordinary('r'));
}

TEST(SharedGame, AWatcherReadsTheScreenAndCannotType) {
  Table table;
  table.console.printText("WATCH ME");
  table.shared.present(table.console);
  auto watcher = table.connect(table.watchKey);
  SeatDevice device(*watcher, table.game, 0);
  ASSERT_EQ(device.start(), "");
  std::vector<SeatKey> keys;
  std::vector<SeatNews> news;
  // The watcher's sync is answered, so it shows the screen.
  table.hostTakesUntil([&](const auto&) { return deviceShows(device, *watcher, table.console); }, keys, news);
  EXPECT_TRUE(deviceShows(device, *watcher, table.console));
  device.send(machine::Key::ordinary('x'));  // sends nothing
  // A key the watcher publishes on a seat's subject is refused by the broker;
  // once the broker has answered, a seat's key follows, and only it arrives.
  EXPECT_EQ(watcher->publish(net::keySubject(table.game, 2), *wire::encodeKey(2, machine::Key::ordinary('x'))), "");
  ASSERT_EQ(watcher->flush(3000), "");
  auto seat2 = table.connect(table.seat2Key);
  EXPECT_EQ(seat2->publish(net::keySubject(table.game, 2), *wire::encodeKey(2, machine::Key::ordinary('y'))), "");
  ASSERT_TRUE(table.hostTakesUntil([](const auto& a) { return !a.keys.empty(); }, keys, news));
  ASSERT_EQ(keys.size(), 1U);
  EXPECT_EQ(keys[0].key, machine::Key::ordinary('y'));
}

}  // namespace
}  // namespace quendarilo::network

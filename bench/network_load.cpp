// The private broker under many games at once: one nats-server as the host
// starts it (net::PrivateBroker), with the users of `games` games of a host
// and two remote seats each, every one of them a connection of its own
// signed in with its own key (net::Connection), as real devices are. No game
// runs: each simulated host answers every key with the Changes message a
// game sends when a typed letter shows (two cells, as a name prompt echoes
// it), made by the wire's own encoder from a console, and each simulated
// seat keeps the host's screen with the wire's own receiver.
//
//   bench_network_load [seconds] [games]   (60 s, 1000 games)
//
// Each seat types a key every 500 ms, the seats' keys staggered evenly over
// the half second, and says it is there every 2 s as a device does; a seat
// asks for the whole screen when it starts and whenever a change does not
// follow. A key is answered when its own seat's screen shows its letter; one
// not shown within 5 s of the last key sent is lost. Measured over the typing
// only (the sign-ins before are not counted): the round trip from the key's
// publish to its seat's screen, the broker's CPU (every thread's time on a
// CPU, /proc/<pid>/task/*/schedstat) and its peak memory (VmHWM).
//
// Every connection lives in this one process: 3 connections a game, each
// with the library's threads (a reader, and a deliverer per subscription),
// so the file descriptor limit is raised to its hard limit first. The hosts'
// side and the seats' side each run on a few threads of our own that wait on
// the connections' wake-up descriptors (epoll). Stops by itself; the broker
// and every connection are closed on the way out, also after an error.
#include <sys/epoll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <variant>
#include <vector>

#include "machine/console.h"
#include "net/broker.h"
#include "net/connection.h"
#include "net/nkey.h"
#include "net/subjects.h"
#include "wire/screen_encoder.h"
#include "wire/screen_mirror.h"
#include "wire/wire.h"
#include "goal_table.h"

namespace {

using namespace quendarilo;
using Clock = std::chrono::steady_clock;

constexpr int kSeatsPerGame = 2;  // seats 2 and 3; the host plays seat 1 at its own keyboard
constexpr auto kKeyInterval = std::chrono::milliseconds(500);
constexpr int kKeysPerHeartbeat = 4;  // a Here every 2 s
constexpr auto kAnswerWait = std::chrono::seconds(5);
constexpr int kOpeningThreads = 8;
constexpr int kHostThreads = 2;
constexpr int kSeatThreads = 2;

double cpuSeconds(pid_t pid) {
  double nanoseconds = 0;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream schedstat(task.path() / "schedstat");
    double onCpu = 0;
    if (schedstat >> onCpu) nanoseconds += onCpu;
  }
  return nanoseconds / 1e9;
}

long statusKilobytes(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field + ":", 0) == 0) return std::atol(line.c_str() + field.size() + 1);
  }
  return -1;
}

int threadCount() {
  int count = 0;
  std::error_code error;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) ++count;
  return count;
}

// One key sent and not yet seen on its seat's screen.
struct Outstanding {
  char letter;
  Clock::time_point sentAt;
};

struct Seat {
  std::unique_ptr<net::Connection> connection;
  int number = 0;  // 2 or 3
  std::string keySubject;
  std::string syncSubject;
  wire::Receiver receiver;  // the seat's thread alone
  std::mutex mutex;         // the sender and the seat's thread
  std::deque<Outstanding> outstanding;
  std::uint64_t sent = 0;
};

struct Game {
  std::string id;
  std::string screenSubject;
  std::unique_ptr<net::Connection> host;
  // The host's side: its thread alone.
  machine::Console console;
  wire::ScreenEncoder encoder;
  std::array<std::uint64_t, 4> echoes{};
  std::array<std::unique_ptr<Seat>, kSeatsPerGame> seats;
};

struct Totals {
  std::atomic<std::uint64_t> answered{0};
  std::atomic<std::uint64_t> hostKeys{0};       // keys the hosts took
  std::atomic<std::uint64_t> hostRefused{0};    // messages the hosts could not take
  std::atomic<std::uint64_t> outOfStep{0};      // changes a seat's receiver refused
  std::atomic<std::uint64_t> wholeScreens{0};   // whole screens the hosts sent
  std::atomic<std::uint64_t> publishFailed{0};
  std::atomic<std::uint64_t> otherEvents{0};    // drops, reconnections, refusals of the connections
  std::mutex mutex;
  std::vector<double> tripsMs;
};

// The host of one game: a key echoes its letter and a marker cell in its
// seat's row, a sync request gets the whole screen; a heartbeat needs nothing.
void serveHost(Game& game, Totals& totals) {
  const wire::ScreenPalette palette = wire::screenPalette(machine::Palette::kExact);
  net::NetEvent event;
  while (game.host->next(event)) {
    if (event.kind != net::NetEvent::Kind::Message) {
      ++totals.otherEvents;
      continue;
    }
    const std::optional<wire::Message> message = wire::decode(event.data);
    if (!message) {
      ++totals.hostRefused;
      continue;
    }
    if (const auto* key = std::get_if<wire::KeyPress>(&*message)) {
      const int seat = key->seat;
      if (seat < 2 || seat > 3 || event.subject != net::keySubject(game.id, seat)) {
        ++totals.hostRefused;
        continue;
      }
      ++totals.hostKeys;
      const std::uint64_t echo = game.echoes[static_cast<std::size_t>(seat)]++;
      // Two cells that differ from what was there (the column and the marker's
      // colour move on with every echo), so every key makes a message.
      const int column = 1 + static_cast<int>(echo % 38);
      const auto colour = static_cast<std::uint8_t>(1 + (echo / 38) % 15);
      const int page = game.console.visualPage();
      game.console.setCell(page, seat, column, machine::Cell{key->key.code, machine::makeAttr(machine::LightGrey, machine::Black)});
      game.console.setCell(page, seat, column + 1, machine::Cell{'_', machine::makeAttr(colour, machine::Black)});
    } else if (std::holds_alternative<wire::SyncRequest>(*message)) {
      game.encoder.wholeScreen();
      ++totals.wholeScreens;
    } else if (!std::holds_alternative<wire::Here>(*message)) {
      ++totals.hostRefused;
      continue;
    }
    if (auto bytes = game.encoder.next(game.console, {}, palette)) {
      if (!game.host->publish(game.screenSubject, *bytes).empty()) ++totals.publishFailed;
    }
  }
}

// A seat: the host's messages kept on its screen; a letter in its own row
// answers its oldest key of that letter.
void serveSeat(Seat& seat, Totals& totals) {
  net::NetEvent event;
  while (seat.connection->next(event)) {
    const auto arrived = Clock::now();
    if (event.kind != net::NetEvent::Kind::Message) {
      ++totals.otherEvents;
      continue;
    }
    const std::optional<wire::Message> message = seat.receiver.receive(event.data);
    if (!message) {
      ++totals.outOfStep;
      if (seat.receiver.needsWholeScreen()) {
        seat.connection->publish(seat.syncSubject, wire::encodeSync(static_cast<wire::Seat>(seat.number)));
      }
      continue;
    }
    const auto* changes = std::get_if<wire::Changes>(&*message);
    if (changes == nullptr) continue;
    for (const wire::CellRun& run : changes->runs) {
      if (run.first / 40 + 1 != seat.number || run.cells.empty()) continue;
      const char letter = static_cast<char>(run.cells.front().text);
      std::lock_guard lock(seat.mutex);
      const auto found = std::find_if(seat.outstanding.begin(), seat.outstanding.end(),
                                      [&](const Outstanding& key) { return key.letter == letter; });
      if (found == seat.outstanding.end()) continue;
      const double ms = std::chrono::duration<double, std::milli>(arrived - found->sentAt).count();
      seat.outstanding.erase(found);
      ++totals.answered;
      std::lock_guard tripsLock(totals.mutex);
      totals.tripsMs.push_back(ms);
    }
  }
}

// Runs `serve` for whichever of the descriptors' owners has something queued,
// until `stop`.
template <typename Owner, typename Serve>
void pump(std::vector<Owner*> owners, const std::function<int(Owner&)>& fdOf, Serve serve,
          const std::atomic<bool>& stop) {
  const int epoll = epoll_create1(EPOLL_CLOEXEC);
  if (epoll < 0) throw std::runtime_error("no epoll");
  for (Owner* owner : owners) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.ptr = owner;
    epoll_ctl(epoll, EPOLL_CTL_ADD, fdOf(*owner), &event);
  }
  std::vector<epoll_event> ready(256);
  while (!stop.load()) {
    const int count = epoll_wait(epoll, ready.data(), static_cast<int>(ready.size()), 100);
    for (int i = 0; i < count; ++i) serve(*static_cast<Owner*>(ready[static_cast<std::size_t>(i)].data.ptr));
  }
  close(epoll);
}

double at(const std::vector<double>& sorted, double quantile) {
  return sorted[static_cast<std::size_t>(quantile * static_cast<double>(sorted.size() - 1))];
}

// Runs `work(i)` for i in [0, count) on a few threads; the first error is rethrown.
void inParallel(int count, int threads, const std::function<void(int)>& work) {
  std::atomic<int> next{0};
  std::mutex mutex;
  std::string failure;
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&] {
      for (int i = next++; i < count; i = next++) {
        try {
          work(i);
        } catch (const std::exception& error) {
          std::lock_guard lock(mutex);
          if (failure.empty()) failure = error.what();
          next = count;
        }
      }
    });
  }
  for (std::thread& thread : pool) thread.join();
  if (!failure.empty()) throw std::runtime_error(failure);
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
  const int gameCount = argc > 2 ? std::atoi(argv[2]) : 1000;
  if (seconds < 1 || seconds > 240 || gameCount < 1 || gameCount > 3000) {
    std::fprintf(stderr, "usage: bench_network_load [seconds 1-240] [games 1-3000]\n");
    return 2;
  }
  const int connectionCount = gameCount * (1 + kSeatsPerGame);
  // Each connection takes a socket and a wake-up descriptor here, and a
  // socket in the broker, which inherits the limit.
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);
  if (files.rlim_cur < static_cast<rlim_t>(2 * connectionCount + 256)) {
    std::fprintf(stderr, "%d connections need %d file descriptors; the hard limit is %llu\n", connectionCount,
                 2 * connectionCount + 256, static_cast<unsigned long long>(files.rlim_cur));
    return 1;
  }

  std::vector<std::unique_ptr<Game>> games;
  try {
    std::fprintf(stderr, "making the keys of %d games...\n", gameCount);
    std::vector<net::BrokerUser> users;
    std::vector<net::UserKey> hostKeys;
    std::vector<std::array<std::optional<net::UserKey>, kSeatsPerGame>> seatKeys(static_cast<std::size_t>(gameCount));
    for (int g = 0; g < gameCount; ++g) {
      auto game = std::make_unique<Game>();
      game->id = net::newGameId();
      game->screenSubject = net::screenSubject(game->id);
      hostKeys.push_back(net::UserKey::generate());
      users.push_back({hostKeys.back().publicKey(), game->id, net::Role::host()});
      for (int s = 0; s < kSeatsPerGame; ++s) {
        seatKeys[static_cast<std::size_t>(g)][static_cast<std::size_t>(s)] = net::UserKey::generate();
        users.push_back({seatKeys[static_cast<std::size_t>(g)][static_cast<std::size_t>(s)]->publicKey(), game->id,
                         net::Role::seatOf(2 + s)});
      }
      games.push_back(std::move(game));
    }

    net::BrokerOptions options;
    options.websocketPort = -1;
    options.maxConnections = connectionCount + 64;
    options.startTimeoutMs = 30000;
    const auto brokerStart = Clock::now();
    net::PrivateBroker broker(options, users);
    const pid_t brokerPid = broker.pid();
    std::fprintf(stderr, "broker with %zu users ready in %.2f s\n", users.size(),
                 std::chrono::duration<double>(Clock::now() - brokerStart).count());

    // The connections go before the broker does, whatever happens.
    struct CloseAll {
      std::vector<std::unique_ptr<Game>>& games;
      ~CloseAll() {
        inParallel(static_cast<int>(games.size()), kOpeningThreads, [&](int g) {
          Game& game = *games[static_cast<std::size_t>(g)];
          for (auto& seat : game.seats) {
            if (seat) seat->connection.reset();
          }
          game.host.reset();
        });
      }
    } closeAll{games};

    std::fprintf(stderr, "signing in %d connections...\n", connectionCount);
    const auto openStart = Clock::now();
    const auto open = [&](const net::UserKey& key, const std::string& name) {
      auto opened = net::Connection::open({.servers = {broker.clientUrl()}, .name = name, .connectTimeoutMs = 10000},
                                          key);
      if (!opened) throw std::runtime_error(name + ": " + opened.refusal());
      return std::move(opened.value());
    };
    inParallel(gameCount, kOpeningThreads, [&](int g) {
      Game& game = *games[static_cast<std::size_t>(g)];
      game.host = open(hostKeys[static_cast<std::size_t>(g)], "host");
      for (const std::string& subject : {net::allKeysSubject(game.id), net::allSyncSubject(game.id)}) {
        if (const std::string why = game.host->subscribe(subject); !why.empty()) throw std::runtime_error(why);
      }
      for (int s = 0; s < kSeatsPerGame; ++s) {
        auto seat = std::make_unique<Seat>();
        seat->number = 2 + s;
        seat->keySubject = net::keySubject(game.id, seat->number);
        seat->syncSubject = net::syncSubject(game.id, seat->number);
        seat->connection = open(*seatKeys[static_cast<std::size_t>(g)][static_cast<std::size_t>(s)], "seat");
        if (const std::string why = seat->connection->subscribe(game.screenSubject); !why.empty()) {
          throw std::runtime_error(why);
        }
        game.seats[static_cast<std::size_t>(s)] = std::move(seat);
      }
      // Everything subscribed before anyone types.
      for (auto* connection : {game.host.get(), game.seats[0]->connection.get(), game.seats[1]->connection.get()}) {
        if (const std::string why = connection->flush(10000); !why.empty()) throw std::runtime_error(why);
      }
    });
    const double openSeconds = std::chrono::duration<double>(Clock::now() - openStart).count();
    std::fprintf(stderr, "%d connections signed in in %.2f s; this process has %d threads\n", connectionCount,
                 openSeconds, threadCount());

    Totals totals;
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    std::vector<Game*> allGames;
    std::vector<Seat*> allSeats;
    for (auto& game : games) {
      allGames.push_back(game.get());
      for (auto& seat : game->seats) allSeats.push_back(seat.get());
    }
    const auto share = [](const auto& all, int first, int step) {
      std::remove_cvref_t<decltype(all)> mine;
      for (std::size_t i = static_cast<std::size_t>(first); i < all.size(); i += static_cast<std::size_t>(step)) {
        mine.push_back(all[i]);
      }
      return mine;
    };
    for (int t = 0; t < kHostThreads; ++t) {
      workers.emplace_back([&, t] {
        pump<Game>(share(allGames, t, kHostThreads), [](Game& game) { return game.host->wakeFd(); },
                   [&](Game& game) { serveHost(game, totals); }, stop);
      });
    }
    for (int t = 0; t < kSeatThreads; ++t) {
      workers.emplace_back([&, t] {
        pump<Seat>(share(allSeats, t, kSeatThreads), [](Seat& seat) { return seat.connection->wakeFd(); },
                   [&](Seat& seat) { serveSeat(seat, totals); }, stop);
      });
    }
    const auto stopWorkers = [&] {
      stop = true;
      for (std::thread& worker : workers) {
        if (worker.joinable()) worker.join();
      }
    };
    try {
      // Every seat asks for the whole screen, as a device does when it starts.
      for (Seat* seat : allSeats) {
        seat->connection->publish(seat->syncSubject, wire::encodeSync(static_cast<wire::Seat>(seat->number)));
      }
      std::this_thread::sleep_for(std::chrono::seconds(2));

      std::fprintf(stderr, "typing for %d s...\n", seconds);
      const double brokerCpuBefore = cpuSeconds(brokerPid);
      const double ownCpuBefore = cpuSeconds(getpid());
      const auto start = Clock::now();
      const auto end = start + std::chrono::seconds(seconds);
      const auto stagger = kKeyInterval / static_cast<double>(allSeats.size());
      std::uint64_t sent = 0;
      std::uint64_t behindMs = 0;  // the sender's worst lateness
      for (std::uint64_t n = 0;; ++n) {
        const std::uint64_t round = n / allSeats.size();
        const std::size_t index = n % allSeats.size();
        const auto due = start + std::chrono::duration_cast<Clock::duration>(kKeyInterval * static_cast<double>(round) +
                                                                            stagger * static_cast<double>(index));
        if (due >= end) break;
        std::this_thread::sleep_until(due);
        behindMs = std::max<std::uint64_t>(
            behindMs,
            static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - due).count()));
        Seat& seat = *allSeats[index];
        const char letter = static_cast<char>('a' + seat.sent % 26);
        const auto bytes = wire::encodeKey(static_cast<wire::Seat>(seat.number), machine::Key::ordinary(letter));
        {
          std::lock_guard lock(seat.mutex);
          seat.outstanding.push_back({letter, Clock::now()});
        }
        ++seat.sent;
        ++sent;
        if (!seat.connection->publish(seat.keySubject, *bytes).empty()) ++totals.publishFailed;
        if (round % kKeysPerHeartbeat == 0) {
          seat.connection->publish(seat.syncSubject, wire::encodeHere(static_cast<wire::Seat>(seat.number)));
        }
      }
      const double typedSeconds = std::chrono::duration<double>(Clock::now() - start).count();
      const double brokerCpu = cpuSeconds(brokerPid) - brokerCpuBefore;
      const double ownCpu = cpuSeconds(getpid()) - ownCpuBefore;
      std::fprintf(stderr, "waiting for the last answers...\n");
      const auto waitEnd = Clock::now() + kAnswerWait;
      while (totals.answered.load() < sent && Clock::now() < waitEnd) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      const long brokerPeak = statusKilobytes(brokerPid, "VmHWM");
      const long ownPeak = statusKilobytes(getpid(), "VmHWM");
      const int threads = threadCount();
      stopWorkers();

      std::uint64_t dropped = 0;
      for (Game* game : allGames) dropped += game->host->dropped();
      for (Seat* seat : allSeats) dropped += seat->connection->dropped();
      const std::uint64_t answered = totals.answered.load();
      const std::uint64_t lost = sent - answered;
      std::vector<double> trips = totals.tripsMs;
      std::sort(trips.begin(), trips.end());
      const std::string load = std::to_string(gameCount) + " games, " + std::to_string(connectionCount) +
                               " connections, a key every 500 ms a seat";
      row("keys lost (" + load + ")", "none",
          format("%.0f lost", static_cast<double>(lost)) + format(" of %.0f sent", static_cast<double>(sent)) +
              format(" (%.0f answered,", static_cast<double>(answered)) +
              format(" %.0f taken by the hosts;", static_cast<double>(totals.hostKeys.load())) +
              format(" %.0f changes out of step,", static_cast<double>(totals.outOfStep.load())) +
              format(" %.0f dropped from queues,", static_cast<double>(dropped)) +
              format(" %.0f connection events)", static_cast<double>(totals.otherEvents.load())),
          lost == 0);
      if (!trips.empty()) {
        row("key round trip under that load (seat to host to both seats)", "median under 20 ms, 99th under 100 ms",
            format("median %.2f ms", at(trips, 0.5)) + format(", 90th %.2f ms", at(trips, 0.9)) +
                format(", 99th %.2f ms", at(trips, 0.99)) + format(", worst %.2f ms", trips.back()),
            at(trips, 0.5) < 20 && at(trips, 0.99) < 100);
      }
      const double keysPerSecond = static_cast<double>(sent) / typedSeconds;
      row("broker CPU under that load", "for scale",
          format("%.1f%% of a core", 100 * brokerCpu / typedSeconds) +
              format(" (%.0f keys a second in, each answer out to two seats, ", keysPerSecond) +
              format("%.0f heartbeats a second;", keysPerSecond / kKeysPerHeartbeat) +
              format(" %.2f s", brokerCpu) + format(" in %.1f s;", typedSeconds) +
              format(" the simulated devices %.1f%% of a core)", 100 * ownCpu / typedSeconds),
          true);
      row("broker peak memory (VmHWM)", "for scale",
          format("%.1f MiB", static_cast<double>(brokerPeak) / 1024.0) +
              format(" (the devices' process %.1f MiB,", static_cast<double>(ownPeak) / 1024.0) +
              format(" %.0f threads;", static_cast<double>(threads)) +
              format(" sign-ins took %.1f s)", openSeconds),
          true);
      std::fprintf(stderr, "sender at most %llu ms late; %llu whole screens; %llu publishes failed; %llu refused by hosts\n",
                   static_cast<unsigned long long>(behindMs),
                   static_cast<unsigned long long>(totals.wholeScreens.load()),
                   static_cast<unsigned long long>(totals.publishFailed.load()),
                   static_cast<unsigned long long>(totals.hostRefused.load()));
    } catch (...) {
      stopWorkers();
      throw;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}

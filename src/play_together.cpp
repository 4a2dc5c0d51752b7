/*
 * Runs a game shared over a network, from either end. hostGame makes the keys, starts a broker,
 * connects to it as the host, prints a link for each other seat and for watchers, and then runs
 * the game on its own terminal. Meanwhile a pump moves the devices' keys, comings and goings into
 * the game's seats, and screens, tones and log lines go out through the shared game. joinGame
 * turns a link back into a key and a connection, waits for the host's first screen, and then loops
 * between showing the mirrored screen and sending keys.
 */
#include "play_together.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "computer/program.h"
#include "computer/seats_typist.h"
#include "hosts/network/connection_channel.h"
#include "hosts/network/seat_device.h"
#include "hosts/network/shared_game.h"
#include "hosts/terminal/run.h"
#include "hosts/terminal/terminal_host.h"
#include "machine/key_names.h"
#include "machine/machine.h"
#include "machine/real_clock.h"
#include "net/broker.h"
#include "net/connection.h"
#include "net/link.h"
#include "net/lobby_keeper.h"
#include "net/nkey.h"
#include "net/subjects.h"
#include "state/game_state.h"
#include "state/marble_marks.h"

namespace quendarilo::together {

namespace {

using machine::Key;
using machine::Nanos;

// The key on the host's keyboard that lets the computer play for the players
// whose devices went away (or never came), so the others play on.
constexpr Key kHandOverKey = machine::functionKey(9);
// How long a joining terminal waits for the host's first screen.
constexpr std::chrono::seconds kFirstScreenWait{120};

void tell(const std::string& program, const std::string& line) {
  std::fprintf(stderr, "%s: %s\n", program.c_str(), line.c_str());
}

// A hosted game is not kept for --resume: its other players' seats live on
// their own devices, with keys made for this game alone.
class NotKept final : public machine::SaveStore {
 public:
  void save(std::string_view) override {}
  void discard() override {}
};

// Sends each tone to two sinks, in hostGame the local speaker and the shared game. It owns
// neither, so both must outlive it.
class BothTones final : public machine::ToneSink {
 public:
  BothTones(machine::ToneSink& first, machine::ToneSink& second) : first_(first), second_(second) {}
  void play(const machine::ToneSegment& segment) override {
    first_.play(segment);
    second_.play(segment);
  }
  void stop() override {
    first_.stop();
    second_.stop();
  }

 private:
  machine::ToneSink& first_;
  machine::ToneSink& second_;
};

class BothLogs final : public machine::LogSink {
 public:
  BothLogs(machine::LogSink* first, machine::LogSink& second) : first_(first), second_(second) {}
  void line(std::string_view text) override {
    if (first_ != nullptr) first_->line(text);
    second_.line(text);
  }

 private:
  machine::LogSink* first_;
  machine::LogSink& second_;
};

// Where the other devices reach the broker: the address it listens on, or
// for a listener on every address the page's host (else this machine).
std::string advertisedHost(const cli::NetworkSettings& network) {
  // An address that means every interface is nothing a device can connect to, so the host part of
  // the page's address stands in.
  if (network.listenHost != "0.0.0.0" && network.listenHost != "::" && network.listenHost != "[::]") {
    return network.listenHost;
  }
  const std::string& page = network.pageAddress;
  const std::size_t start = page.find("://");
  // An empty page address ends here too, and the links then work on this machine only.
  if (start == std::string::npos) return "127.0.0.1";
  const std::size_t end = page.find_first_of(":/", start + 3);
  // With no port or path after the host, npos is passed on as it is, to take the rest of the text.
  return page.substr(start + 3, end == std::string::npos ? std::string::npos : end - start - 3);
}

// The seats' comings and goings, told on the host's log (and so to every
// device) in the players' order; the game's own lines name them.
std::string seatLine(int seat, const char* what) {
  return "PLAYER " + std::to_string(seat) + " " + what;
}

// The lobby's file (--lobby-file): how a page reaches the broker to host a
// game of its own. Written beside and renamed over, so a page never reads
// half of it; removed with the game, so no page is sent to a broker that is
// gone. The lobby's seed in it is no secret (lobby.h).
class LobbyFile {
 public:
  LobbyFile(std::filesystem::path path, const std::string& websocketUrl, const std::string& clientUrl,
            const net::UserKey& lobbyKey)
      : path_(std::move(path)) {
    const std::filesystem::path fresh = path_.string() + ".new";
    {
      // The inner block closes the stream before the rename. The flush shows a failed write, such
      // as a full disk, before anything is renamed into place.
      std::ofstream out(fresh, std::ios::binary | std::ios::trunc);
      out << "{\"ws\": [\"" << websocketUrl << "\"], \"nats\": [\"" << clientUrl << "\"], \"lobby\": \""
          << lobbyKey.seedText() << "\"}\n";
      if (!out.flush()) throw std::runtime_error("it cannot be written");
    }
    std::error_code error;
    std::filesystem::rename(fresh, path_, error);
    if (error) {
      // A constructor that throws runs no destructor, so the new copy is removed here.
      std::filesystem::remove(fresh, error);
      throw std::runtime_error("it cannot be written");
    }
  }
  // Uses the error_code form because a destructor must not throw; a file already gone is no
  // matter.
  ~LobbyFile() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  LobbyFile(const LobbyFile&) = delete;
  LobbyFile& operator=(const LobbyFile&) = delete;

 private:
  std::filesystem::path path_;
};

}  // namespace

// Sets up in order of dependence and returns an exit code at the first step that fails, before the
// terminal is taken. Locals end in reverse order, so the lobby, the shared game and the connection
// are gone before the broker they use. The speaker and the log belong to the caller, and the log
// may be null.
int hostGame(const std::string& program, const cli::Command& command, machine::ToneSink& speaker,
             machine::LogSink* logFile) {
  const cli::Settings& settings = command.settings;
  const cli::NetworkSettings& network = settings.network;
  const std::string game = net::newGameId();
  const net::UserKey hostKey = net::UserKey::generate();
  // Indexed by seat number: slots 0 and 1 stay empty, as seat 1 is the player at this terminal.
  std::array<std::optional<net::UserKey>, net::kSeats + 1> seatKeys;
  const net::UserKey watchKey = net::UserKey::generate();
  const bool lobby = !network.lobbyFile.empty();
  const net::UserKey lobbyKey = net::UserKey::generate();
  // These entries hold public keys only; the players' seeds travel in the links.
  std::vector<net::BrokerUser> users{{hostKey.publicKey(), game, net::Role::host(), lobby},
                                     {watchKey.publicKey(), game, net::Role::watcher()}};
  for (int seat = 2; seat <= net::kSeats; ++seat) {
    seatKeys[static_cast<std::size_t>(seat)] = net::UserKey::generate();
    users.push_back({seatKeys[static_cast<std::size_t>(seat)]->publicKey(), game, net::Role::seatOf(seat)});
  }

  // Optional, so that the constructor can throw inside the try block and the broker still live
  // until the function ends.
  std::optional<net::PrivateBroker> broker;
  try {
    net::BrokerOptions options;
    options.listenHost = network.listenHost;
    options.clientPort = network.listenPort;
    if (lobby) options.lobbyKey = lobbyKey.publicKey();
    broker.emplace(options, users);
  } catch (const net::BrokerError& error) {
    tell(program, std::string("--host cannot start its broker: ") + error.what());
    return terminal::kExitError;
  }

  auto opened = net::Connection::open(net::ConnectionOptions{.servers = {broker->clientUrl()}, .name = "host"}, hostKey);
  if (!opened) {
    tell(program, "--host cannot reach its own broker: " + opened.refusal());
    return terminal::kExitError;
  }
  net::Connection& connection = *opened.value();
  const quendarilo::ShowOptions show{settings.speed, settings.marks, settings.palette};
  network::ConnectionChannel channel(connection);
  network::SharedGame shared(channel, game, show.marks ? marbleMarks() : machine::MarkRules{}, show.palette);
  // Subscribed before the links are printed, so no invited device can ask before the host listens.
  // An empty answer means success.
  for (const std::string& subject : {net::allKeysSubject(game), net::allSyncSubject(game)}) {
    if (const std::string why = connection.subscribe(subject); !why.empty()) {
      tell(program, "--host cannot listen for the players: " + why);
      return terminal::kExitError;
    }
  }

  const std::string where = advertisedHost(network);
  // Destroyed before the broker, whose one caller it is while it lives.
  std::optional<net::LobbyKeeper> lobbyKeeper;
  // Declared after the keeper, so the file is removed before the lobby closes.
  std::optional<LobbyFile> lobbyFile;
  if (lobby) {
    try {
      lobbyKeeper.emplace(*broker, hostKey);
    } catch (const net::BrokerError& error) {
      tell(program, std::string("--lobby-file: the lobby cannot open: ") + error.what());
      return terminal::kExitError;
    }
    try {
      lobbyFile.emplace(network.lobbyFile, "ws://" + where + ":" + std::to_string(broker->websocketPort()),
                        "nats://" + where + ":" + std::to_string(broker->clientPort()), lobbyKey);
    } catch (const std::exception& error) {
      tell(program, "--lobby-file " + cli::quoted(network.lobbyFile, cli::kQuotedPathBytes) + ": " + error.what());
      return terminal::kExitError;
    }
  }
  const std::string page = network.pageAddress.empty() ? "http://" + where + "/" : network.pageAddress;
  const auto linkFor = [&](net::Role role, const net::UserKey& key) {
    net::JoinLink link;
    link.page = page;
    link.serverUrls = {"nats://" + where + ":" + std::to_string(broker->clientPort())};
    if (broker->websocketPort() > 0) link.websocketUrls = {"ws://" + where + ":" + std::to_string(broker->websocketPort())};
    link.game = game;
    link.role = role;
    // The link carries the seed itself; joinGame rebuilds the key from it.
    link.seed = key.seedText();
    return net::formatLink(link);
  };
  std::string text = "Players join this game from their own devices, each with a link of their own.\n";
  text += network.pageAddress.empty() ? "In a terminal: " + program + " --join 'LINK'\n"
                                      : "Open the link in a browser, or in a terminal: " + program + " --join 'LINK'\n";
  for (int seat = 2; seat <= net::kSeats; ++seat) {
    text += "  Player " + std::to_string(seat) + ": " + linkFor(net::Role::seatOf(seat), *seatKeys[static_cast<std::size_t>(seat)]) + "\n";
  }
  text += "  Watch:    " + linkFor(net::Role::watcher(), watchKey) + "\n";
  text += "You are player 1. A player who is not there when their turn comes is waited for;\n";
  text += "F9 lets the computer play for them (with --computer N the last N are the computer's).\n";
  text += "Press Enter to start the game.\n";
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
  std::string answer;
  // End of input instead of Enter starts no game.
  if (!std::getline(std::cin, answer)) return terminal::kExitError;

  // Null until the game hands its typist over, and again once it ends; the pump and the F9 handler
  // test it.
  computer::SeatsTypist* seats = nullptr;
  std::array<bool, net::kSeats + 1> throttleTold{};
  BothLogs devicesAndFile(logFile, shared);
  // The game's log: the panel beside the host's board, the file and the devices.
  machine::Machine* hostMachine = nullptr;
  // What the devices sent, handed to the game's seats; true when it has keys.
  const auto pump = [&]() {
    network::SharedGame::Arrivals arrivals = shared.take();
    for (const network::SeatNews& news : arrivals.news) {
      const bool back = news.kind == network::SeatNews::Kind::Back;
      if (back && seats != nullptr && seats->away(news.seat)) seats->handBack(news.seat);
      if (!back) shared.notify(wire::NoticeCode::kSeatDropped, news.seat);
      if (hostMachine != nullptr) {
        hostMachine->log(seatLine(news.seat, back ? "IS HERE" : "HAS GONE; F9 LETS THE COMPUTER PLAY"));
      }
    }
    // Keys that arrive before the game has its seats are dropped with the batch.
    if (seats == nullptr) return false;
    for (const network::SeatKey& key : arrivals.keys) seats->remoteKey(key.seat, key.key);
    for (int seat = 2; seat <= net::kSeats; ++seat) {
      const bool throttled = seats->throttled(seat);
      // Tells only the change: a seat throttled for three pumps running gets one notice, and
      // another only after a pump that found it free.
      if (throttled && !throttleTold[static_cast<std::size_t>(seat)]) shared.notify(wire::NoticeCode::kThrottled, seat);
      throttleTold[static_cast<std::size_t>(seat)] = throttled;
    }
    return !arrivals.keys.empty();
  };
  // Pumping after each screen lets keys in even while the game draws without waiting.
  struct PumpingDisplay final : machine::Display {
    network::SharedGame& shared;
    const decltype(pump)& after;
    PumpingDisplay(network::SharedGame& s, const decltype(pump)& p) : shared(s), after(p) {}
    void present(const machine::Console& console) override {
      shared.present(console);
      after();
    }
  } devicesDisplay(shared, pump);
  BothTones tones(speaker, shared);

  terminal::RunSettings run;
  run.pacingUnit = std::chrono::microseconds(QUENDARILO_PACING_UNIT_US);
  run.speed = show.speed;
  run.palette = show.palette;
  // The host hears of comings and goings beside the board.
  run.showLog = true;
  run.logFile = &devicesAndFile;
  run.marks = marbleMarks();
  run.showMarks = show.marks;
  run.alsoShow = &devicesDisplay;
  // The descriptor and the pump belong together: the one signals that something came, the other
  // takes it in and answers whether there were keys.
  run.wakeFd = channel.wakeFd();
  run.onWake = pump;
  // True means the key was F9, and is returned even before there are seats to hand over.
  run.hostKey = [&](const Key& key) {
    if (key != kHandOverKey) return false;
    if (seats == nullptr) return true;
    for (int seat = 2; seat <= net::kSeats; ++seat) {
      // Skips players who are there and seats marked away already, so pressing F9 again sends no
      // second notice for those.
      if (!shared.seatPresent(seat) && !seats->away(seat)) {
        seats->handToComputer(seat);
        shared.notify(wire::NoticeCode::kSeatToComputer, seat);
      }
    }
    return true;
  };
  GameOptions options = settings.game;
  options.seating = Seating::Hosted;
  const auto seed = static_cast<std::uint64_t>(machine::RealClock().now().count());
  NotKept notKept;
  const terminal::RunEnd end = terminal::runOnTerminal(program, tones, run, [&](machine::Machine& machine) {
    hostMachine = &machine;
    // Clears both pointers however the game ends, by return or by exception, because the machine
    // and the typist need not outlive this call while the pump does.
    struct Forget {
      machine::Machine*& machine;
      computer::SeatsTypist*& seats;
      ~Forget() {
        machine = nullptr;
        seats = nullptr;
      }
    } forget{hostMachine, seats};
    computer::playProgram(machine, options, notKept, show, std::nullopt, seed,
                          [&](computer::SeatsTypist& typist) { seats = &typist; });
  });
  seats = nullptr;
  hostMachine = nullptr;
  // The notice goes first and is then flushed, since returning destroys the connection and the
  // broker with it.
  shared.notify(wire::NoticeCode::kHostLeft, 0);
  connection.flush(1000);
  return terminal::finishRun(end);
}

// Works through link, key, connection and seat in turn; a bad link or key ends as a usage error,
// an unreachable or silent host as a plain error. No game runs here: the device mirrors the host's
// screen, plays its tones and sends keys back.
int joinGame(const std::string& program, const cli::Command& command, machine::ToneSink& speaker,
             machine::LogSink* logFile) {
  const cli::Settings& settings = command.settings;
  auto parsed = net::parseLink(settings.network.link);
  if (!parsed) {
    tell(program, "--join: " + parsed.refusal());
    return terminal::kExitUsage;
  }
  const net::JoinLink& link = parsed.value();
  if (link.serverUrls.empty()) {
    tell(program, "--join: this link is for a browser: it names no server for a terminal");
    return terminal::kExitUsage;
  }
  auto seatKey = net::UserKey::fromSeed(link.seed);
  if (!seatKey) {
    tell(program, "--join: " + seatKey.refusal());
    return terminal::kExitUsage;
  }
  auto opened =
      net::Connection::open(net::ConnectionOptions{.servers = link.serverUrls, .name = "seat"}, seatKey.value());
  if (!opened) {
    tell(program, "--join cannot reach the game: " + opened.refusal());
    return terminal::kExitError;
  }
  net::Connection& connection = *opened.value();
  const bool watching = link.role.kind == net::Role::Kind::Watcher;
  network::SeatDevice device(connection, link.game, watching ? 0 : link.role.seat);
  if (const std::string why = device.start(); !why.empty()) {
    tell(program, "--join cannot take its seat: " + why);
    return terminal::kExitError;
  }
  // The host's first screen before the terminal is taken: it says how the
  // host's colours are, and whether there is a host at all.
  std::fprintf(stdout, "Waiting for the host's game...\n");
  std::fflush(stdout);
  machine::RealClock clock;
  const Nanos giveUp = clock.now() + kFirstScreenWait;
  // Tones and log lines that come before the terminal is ready are dropped.
  machine::NoTones noTones;
  machine::NoLog noLog;
  // Both are needed: the host may be known before a whole screen has come.
  while (!device.hostSeen() || device.mirror().needsWholeScreen()) {
    if (clock.now() > giveUp) {
      tell(program, "--join: the host has not shown its game; is it still running?");
      return terminal::kExitError;
    }
    // Wakes for a message or after half a second, so the heartbeat and the time limit are seen to
    // even when nothing arrives. The result is not needed, as take is called either way.
    pollfd wake{connection.wakeFd(), POLLIN, 0};
    ::poll(&wake, 1, 500);
    device.heartbeat();
    device.take(noTones, noLog);
  }

  // The sound switches are each device's own: here they silence this device.
  struct DeviceTones final : machine::ToneSink {
    machine::ToneSink& speaker;
    bool quiet = false;
    explicit DeviceTones(machine::ToneSink& s) : speaker(s) {}
    void play(const machine::ToneSegment& segment) override {
      if (!quiet) speaker.play(segment);
    }
    void stop() override { speaker.stop(); }
  } tones(speaker);

  terminal::RunSettings run;
  // The host's palette, known from the first screen, rather than this device's own setting.
  run.palette = device.mirror().palette().kind;
  run.showLog = settings.showLog;
  run.logFile = logFile;
  run.wakeFd = connection.wakeFd();
  const terminal::RunEnd end = terminal::runOnTerminalAlone(program, run, [&](terminal::TerminalHost& host) {
    struct Logs final : machine::LogSink {
      machine::LogSink& panel;
      machine::LogSink* file;
      Logs(machine::LogSink& p, machine::LogSink* f) : panel(p), file(f) {}
      void line(std::string_view text) override {
        panel.line(text);
        if (file != nullptr) file->line(text);
      }
    } logs(host, logFile);
    machine::Console console;
    // Draws the screen received during the wait; the loop redraws only when take returns true.
    device.showOn(console);
    while (!device.hostLeft()) {
      host.present(console);
      // The next heartbeat is the deadline, so one can go out even while nobody types.
      host.waitUntil(device.nextHeartbeat());
      while (const auto key = host.nextKey()) {
        const auto number = machine::functionKeyNumber(*key);
        // A key in the sound range flips one switch here and is not sent to the host.
        if (number && *number >= kSoundKey && *number <= kErrorSoundKey) {
          tones.quiet = !tones.quiet;
          logs.line(tones.quiet ? "Sound off on this device." : "Sound on on this device.");
          continue;
        }
        device.send(*key);
      }
      device.heartbeat();
      if (device.take(tones, logs)) device.showOn(console);
    }
  });
  tones.stop();
  // Said only when no signal ended the run.
  if (device.hostLeft() && end.signal == 0) std::printf("The host has ended the game.\n");
  return terminal::finishRun(end);
}

}  // namespace quendarilo::together

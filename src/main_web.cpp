// The game in a web browser: the same machine, game and computer players as
// on the terminal, with the page as display, keyboard, clock and speaker.
// Between games the page shows its start panel; the options come from it, or
// from the page's address, through the command line's own parsing. The game
// in progress is kept in the page's storage, and the start panel offers to go
// on with it as --resume does on the terminal. A page opened with a join link
// takes that seat of a game hosted elsewhere instead; Play with friends hosts
// the game here for players on other devices.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "cli/address.h"
#include "cli/save_offer.h"
#include "computer/program.h"
#include "computer/seats_typist.h"
#include "hosts/network/shared_game.h"
#include "hosts/web/page_friends.h"
#include "hosts/web/page_save_store.h"
#include "hosts/web/page_seat.h"
#include "hosts/web/web_host.h"
#include "machine/machine.h"
#include "net/link.h"
#include "state/game_state.h"
#include "state/marble_marks.h"
#include "state/saved_game.h"

namespace {

namespace cli = quendarilo::cli;
namespace web = quendarilo::web;
namespace machine = quendarilo::machine;

using Refusal = web::PageSaveStore::Refusal;

// The start panel's note on a game that was not kept where it stopped.
std::string notKeptNote(Refusal refusal) {
  switch (refusal) {
    case Refusal::Storage:
      return "The last game was not kept: this browser would not store it (a private window, or its storage is "
             "full).";
    case Refusal::OtherWindow:
      return "The last game was not kept: another window of this page keeps its own game; close it to keep yours.";
    case Refusal::None:
      break;
  }
  return "";
}

// A new game with these settings, or the saved one with its own; why it was
// not kept where it stopped, if it was not.
Refusal playOneGame(const cli::Settings& settings, const std::optional<quendarilo::SavedGame>& resumed) {
  const quendarilo::GameOptions options = resumed ? resumed->options : settings.game;
  const quendarilo::ShowOptions show =
      resumed ? resumed->show : quendarilo::ShowOptions{settings.speed, settings.marks, settings.palette};
  web::WebHost host(web::ShowSettings{.palette = show.palette,
                                      .marks = show.marks ? quendarilo::marbleMarks() : machine::MarkRules{},
                                      .showLog = settings.showLog});
  web::PageSaveStore store;
  try {
    machine::Machine machine(machine::Hosts{host, host, host, host},
                             std::chrono::microseconds(QUENDARILO_PACING_UNIT_US), show.speed);
    if (settings.showLog) machine.setLogSink(host);
    const auto seed = static_cast<std::uint64_t>(host.now().count()) ^ static_cast<std::uint64_t>(host.secondsOfDay());
    quendarilo::computer::playProgram(machine, options, store, show, resumed, seed);
  } catch (const machine::ProgramEnd&) {
    // The game's own way out.
  }
  host.stop();
  return store.refusal();
}

// A game hosted in this tab is not kept in the page's storage: its other
// players' seats live on their own devices, with keys made for it alone.
class NotKept final : public machine::SaveStore {
 public:
  void save(std::string_view) override {}
  void discard() override {}
};

// The key (and the page's button) that lets the computer play for the
// players whose devices went away, as F9 on a terminal's host.
constexpr machine::Key kHandOverKey = machine::functionKey(9);

// The game hosted here for friends: the page's screen, keyboard and speaker
// are player 1's; every frame, tone and log line goes to the other devices
// too, and their keys come back to their seats. Empty when it was played,
// else why it could not start.
std::string playWithFriends(const cli::Settings& settings) {
  web::FriendsGame friends;
  if (std::string why = friends.open(); !why.empty()) return why;
  const quendarilo::ShowOptions show{settings.speed, settings.marks, settings.palette};
  const machine::MarkRules marks = show.marks ? quendarilo::marbleMarks() : machine::MarkRules{};
  web::WebHost host(web::ShowSettings{.palette = show.palette, .marks = marks, .showLog = true});
  namespace network = quendarilo::network;
  network::SharedGame shared(friends, friends.game(), marks, show.palette);
  friends.showLinks();

  quendarilo::computer::SeatsTypist* seats = nullptr;
  machine::Machine* running = nullptr;
  std::array<bool, network::kSeats + 1> throttleTold{};
  const auto handOver = [&]() {
    if (seats == nullptr) return;
    for (int seat = 2; seat <= network::kSeats; ++seat) {
      if (!shared.seatPresent(seat) && !seats->away(seat)) {
        seats->handToComputer(seat);
        shared.notify(quendarilo::wire::NoticeCode::kSeatToComputer, seat);
      }
    }
  };
  // What the devices sent, handed to the game's seats; true when it has keys.
  const auto pump = [&]() {
    if (web::handOverAsked()) handOver();
    network::SharedGame::Arrivals arrivals = shared.take();
    for (const network::SeatNews& news : arrivals.news) {
      const bool back = news.kind == network::SeatNews::Kind::Back;
      if (back && seats != nullptr && seats->away(news.seat)) seats->handBack(news.seat);
      if (!back) shared.notify(quendarilo::wire::NoticeCode::kSeatDropped, news.seat);
      if (running != nullptr) {
        running->log("PLAYER " + std::to_string(news.seat) +
                     (back ? " IS HERE" : " HAS GONE; F9 LETS THE COMPUTER PLAY"));
      }
    }
    if (seats == nullptr) return false;
    for (const network::SeatKey& key : arrivals.keys) seats->remoteKey(key.seat, key.key);
    for (int seat = 2; seat <= network::kSeats; ++seat) {
      const bool throttled = seats->throttled(seat);
      if (throttled && !throttleTold[static_cast<std::size_t>(seat)]) {
        shared.notify(quendarilo::wire::NoticeCode::kThrottled, seat);
      }
      throttleTold[static_cast<std::size_t>(seat)] = throttled;
    }
    return !arrivals.keys.empty();
  };

  // The page's host with the other devices beside it: what is shown, sounded
  // and logged goes to them too, and every wait ends when they send keys.
  struct Beside final : machine::Display, machine::KeySource, machine::TimeSource, machine::ToneSink,
                        machine::LogSink {
    web::WebHost& host;
    network::SharedGame& shared;
    const decltype(pump)& pumped;
    const decltype(handOver)& handedOver;
    Beside(web::WebHost& h, network::SharedGame& s, const decltype(pump)& p, const decltype(handOver)& o)
        : host(h), shared(s), pumped(p), handedOver(o) {}
    void present(const machine::Console& console) override {
      host.present(console);
      shared.present(console);
      pumped();
    }
    std::optional<machine::Key> nextKey() override {
      while (const std::optional<machine::Key> key = host.nextKey()) {
        if (*key != kHandOverKey) return key;
        handedOver();
      }
      return std::nullopt;
    }
    machine::Nanos now() override { return host.now(); }
    void waitUntil(machine::Nanos deadline) override {
      if (pumped()) return;
      if (const auto check = shared.nextSilenceCheck()) deadline = std::min(deadline, *check);
      host.waitUntil(deadline);
      pumped();
    }
    void holdUntil(machine::Nanos deadline) override { host.holdUntil(deadline); }
    int secondsOfDay() override { return host.secondsOfDay(); }
    void play(const machine::ToneSegment& segment) override {
      host.play(segment);
      shared.play(segment);
    }
    void stop() override { host.stop(); }
    void line(std::string_view text) override {
      host.line(text);
      shared.line(text);
    }
  } beside(host, shared, pump, handOver);

  quendarilo::GameOptions options = settings.game;
  options.seating = quendarilo::Seating::Hosted;
  NotKept notKept;
  try {
    machine::Machine machine(machine::Hosts{beside, beside, beside, beside},
                             std::chrono::microseconds(QUENDARILO_PACING_UNIT_US), show.speed);
    machine.setLogSink(beside);
    running = &machine;
    const auto seed = static_cast<std::uint64_t>(host.now().count()) ^ static_cast<std::uint64_t>(host.secondsOfDay());
    quendarilo::computer::playProgram(machine, options, notKept, show, std::nullopt, seed,
                                      [&](quendarilo::computer::SeatsTypist& typist) { seats = &typist; });
  } catch (const machine::ProgramEnd&) {
    // The game's own way out.
  }
  seats = nullptr;
  running = nullptr;
  shared.notify(quendarilo::wire::NoticeCode::kHostLeft, 0);
  host.stop();
  friends.close();
  return "";
}

// A seat of a hosted game, from the link the page was opened with.
void joinGame(const std::string& text) {
  const auto link = quendarilo::net::parseLink(text);
  if (!link || link.value().websocketUrls.empty()) {
    web::forgetJoinLink();
    web::refuseAddress(link ? "The link is for a terminal: it names no WebSocket server (ws) for a browser."
                            : link.refusal());
    return;
  }
  web::takeSeat(link.value(), quendarilo::kSoundKey, quendarilo::kErrorSoundKey);
}

}  // namespace

int main() {
  web::introducePage();
  if (const std::string join = web::pageJoinLink(); !join.empty()) {
    joinGame(join);
    return 0;
  }
  const cli::AddressParameters address = web::addressParameters();
  bool resumeAsked = false;
  if (!address.empty()) {
    const cli::Command command = cli::parseAddress(address);
    if (command.action == cli::Command::Action::Refuse) {
      web::refuseAddress(command.refusal);
      return 0;
    }
    resumeAsked = command.resume;
    const cli::Settings& settings = command.settings;
    if (!resumeAsked) {
      web::offerSettings(settings.game.computerPlayers, settings.game.level == quendarilo::Level::Easy, settings.marks,
                         settings.palette, settings.speed, settings.showLog);
    }
  }
  Refusal notKept = Refusal::None;
  for (;;) {
    // Read anew before each game: the last one may have left a save or
    // discarded it.
    const cli::SaveOffer offer = cli::offerSavedGame(web::keptSave(), std::exchange(resumeAsked, false));
    web::offerKeptGame(offer.game.has_value(), offer.line, notKeptNote(notKept));
    auto answer = web::waitForPlay();
    // Play with friends is the page's own word beside the settings.
    const auto friends = std::find(answer.begin(), answer.end(), std::pair<std::string, std::string>("friends", "1"));
    const bool withFriends = friends != answer.end();
    if (withFriends) answer.erase(friends);
    const cli::Command command = cli::parseAddress(answer);
    if (command.action == cli::Command::Action::Refuse) {
      web::refuseAddress(command.refusal);
      return 0;
    }
    // The page offers to go on only with a game it has.
    if (command.resume && !offer.game) continue;
    try {
      if (withFriends && !command.resume) {
        if (const std::string why = playWithFriends(command.settings); !why.empty()) {
          web::gameFailed(why);
          return 0;
        }
        web::gameEnded();
        continue;
      }
      notKept = playOneGame(command.settings, command.resume ? offer.game : std::nullopt);
    } catch (const std::exception& error) {
      web::gameFailed(error.what());
      return 0;
    }
    web::gameEnded();
  }
}

// The game in a web browser: the same machine, game and computer players as
// on the terminal, with the page as display, keyboard, clock and speaker.
// Between games the page shows its start panel; the options come from it, or
// from the page's address, through the command line's own parsing. The game
// in progress is kept in the page's storage, and the start panel offers to go
// on with it as --resume does on the terminal. A page opened with a join link
// takes that seat of a game hosted elsewhere instead.
#include <chrono>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "cli/address.h"
#include "cli/save_offer.h"
#include "computer/program.h"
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
    const cli::Command command = cli::parseAddress(web::waitForPlay());
    if (command.action == cli::Command::Action::Refuse) {
      web::refuseAddress(command.refusal);
      return 0;
    }
    // The page offers to go on only with a game it has.
    if (command.resume && !offer.game) continue;
    try {
      notKept = playOneGame(command.settings, command.resume ? offer.game : std::nullopt);
    } catch (const std::exception& error) {
      web::gameFailed(error.what());
      return 0;
    }
    web::gameEnded();
  }
}

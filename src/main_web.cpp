// The game in a web browser: the same machine, game and computer players as
// on the terminal, with the page as display, keyboard, clock and speaker.
// Between games the page shows its start panel; the options come from it, or
// from the page's address, through the command line's own parsing.
#include <chrono>
#include <cstdint>
#include <exception>
#include <optional>

#include "cli/address.h"
#include "computer/autopilot.h"
#include "hosts/web/web_host.h"
#include "machine/machine.h"
#include "state/game.h"
#include "state/marble_marks.h"

namespace {

namespace cli = quendarilo::cli;
namespace web = quendarilo::web;
namespace machine = quendarilo::machine;

void playOneGame(const cli::Settings& settings) {
  web::WebHost host(web::ShowSettings{.palette = settings.palette,
                                      .marks = settings.marks ? quendarilo::marbleMarks() : machine::MarkRules{},
                                      .showLog = settings.showLog});
  try {
    machine::Machine machine(machine::Hosts{host, host, host, host},
                             std::chrono::microseconds(QUENDARILO_PACING_UNIT_US), settings.speed);
    if (settings.showLog) machine.setLogSink(host);
    const quendarilo::GameOptions options = settings.game;
    const auto seed = static_cast<std::uint64_t>(host.now().count()) ^ static_cast<std::uint64_t>(host.secondsOfDay());
    quendarilo::Game game(machine, options);
    std::optional<quendarilo::computer::Autopilot> autopilot;
    if (options.computerPlayers > 0) autopilot.emplace(game, seed);
    game.setupGame();
  } catch (const machine::ProgramEnd&) {
    // The game's own way out.
  }
  host.stop();
}

}  // namespace

int main() {
  const cli::AddressParameters address = web::addressParameters();
  if (!address.empty()) {
    const cli::Command command = cli::parseAddress(address);
    if (command.action == cli::Command::Action::Refuse) {
      web::refuseAddress(command.refusal);
      return 0;
    }
    const cli::Settings& settings = command.settings;
    web::offerSettings(settings.game.computerPlayers, settings.game.level == quendarilo::Level::Easy, settings.marks,
                       settings.palette, settings.speed, settings.showLog);
  }
  for (;;) {
    const cli::Command command = cli::parseAddress(web::waitForPlay());
    if (command.action == cli::Command::Action::Refuse) {
      web::refuseAddress(command.refusal);
      return 0;
    }
    try {
      playOneGame(command.settings);
    } catch (const std::exception& error) {
      web::gameFailed(error.what());
      return 0;
    }
    web::gameEnded();
  }
}

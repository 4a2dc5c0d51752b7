// The game on the real terminal and the sound card.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/arguments.h"
#include "computer/autopilot.h"
#include "hosts/audio/speaker.h"
#include "machine/machine.h"
#include "machine/real_clock.h"
#include "hosts/terminal/run.h"
#include "state/game.h"

namespace {

constexpr const char* kProgram = "quendarilo";

}  // namespace

int main(int argc, char** argv) {
  using quendarilo::terminal::kExitUsage;
  namespace cli = quendarilo::cli;
  const cli::Command command = cli::parseArguments(std::vector<std::string_view>(argv + 1, argv + argc));
  switch (command.action) {
    case cli::Command::Action::Help:
      std::fputs(cli::usageText(kProgram).c_str(), stdout);
      return 0;
    case cli::Command::Action::Version:
      std::printf("%s %s\n", kProgram, QUENDARILO_VERSION);
      return 0;
    case cli::Command::Action::Refuse:
      std::fprintf(stderr, "%s: %s\n", kProgram, command.refusal.c_str());
      return kExitUsage;
    case cli::Command::Action::Play:
      break;
  }

  if (!quendarilo::terminal::terminalUsable(kProgram)) return kExitUsage;

  // Sound first: the speaker keeps quiet however it fares, and the terminal is
  // not yet ours if it would print.
  quendarilo::machine::RealClock clock;
  const std::unique_ptr<quendarilo::machine::ToneSink> speaker = quendarilo::audio::openSpeaker(clock);

  const quendarilo::GameOptions options = command.settings.game;
  const auto seed = static_cast<std::uint64_t>(clock.now().count());
  quendarilo::terminal::RunSettings run;
  run.pacingUnit = std::chrono::microseconds(QUENDARILO_PACING_UNIT_US);
  run.speed = command.settings.speed;
  run.palette = command.settings.palette;
  // Marks go on the board field only: a marble's code elsewhere (a typed
  // name, a dialog) is a character, not a marble.
  run.marks = {.on = command.settings.marks,
               .page = quendarilo::boardPage,
               .firstRow = quendarilo::kBoardFieldFirst,
               .lastRow = quendarilo::kBoardFieldLast,
               .firstColumn = quendarilo::kBoardFieldFirst,
               .lastColumn = quendarilo::kBoardFieldLast};
  const quendarilo::terminal::RunEnd end =
      quendarilo::terminal::runOnTerminal(kProgram, *speaker, run, [&options, seed](quendarilo::machine::Machine& machine) {
        quendarilo::Game game(machine, options);
        std::optional<quendarilo::computer::Autopilot> autopilot;
        if (options.computerPlayers > 0) autopilot.emplace(game, seed);
        game.setupGame();
      });
  // The terminal is the shell's again: closing lines go here, before a stop
  // signal ends the process.
  return quendarilo::terminal::finishRun(end);
}

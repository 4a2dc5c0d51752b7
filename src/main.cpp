// The game on the real terminal and the sound card.
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/arguments.h"
#include "computer/program.h"
#include "hosts/audio/speaker.h"
#include "hosts/terminal/log_file.h"
#include "hosts/terminal/run.h"
#include "hosts/terminal/save_file.h"
#include "machine/machine.h"
#include "machine/real_clock.h"
#include "play_together.h"
#include "state/marble_marks.h"
#include "state/saved_game.h"

namespace {

constexpr const char* kProgram = "quendarilo";
constexpr int kExitNoGame = 1;

// One line on stderr about a save problem, its path shown safely.
void tell(const quendarilo::terminal::SaveProblem& problem, std::string_view before = "") {
  std::string line = std::string(kProgram) + ": ";
  line.append(before);
  if (!problem.path.empty()) line.append(quendarilo::cli::shownSafely(problem.path)).append(" ");
  line.append(problem.what).append("\n");
  std::fputs(line.c_str(), stderr);
}

// The saved game to go on with, or the status to end with after one line.
std::optional<quendarilo::SavedGame> readSavedGame(quendarilo::terminal::SaveFile& file, int& status) {
  using quendarilo::terminal::SaveFile;
  status = kExitNoGame;
  // The lock first: a game that another run is playing is not taken twice.
  if (!file.open()) {
    tell(file.problem());
    return std::nullopt;
  }
  const SaveFile::Loaded loaded = file.load();
  if (loaded.found == SaveFile::Found::Nothing) {
    tell({file.folder(), "holds no saved game to go on with"});
    return std::nullopt;
  }
  if (loaded.found == SaveFile::Found::Refused) {
    tell(loaded.problem);
    return std::nullopt;
  }
  quendarilo::SaveReading reading = quendarilo::readSave(loaded.bytes);
  if (!reading.game) {
    tell({file.path(), reading.problem});
    return std::nullopt;
  }
  return std::move(reading.game);
}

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

  // Opened before anything else is set up: a file that cannot be written is
  // refused like any other bad value.
  std::unique_ptr<quendarilo::terminal::LogFile> logFile;
  if (!command.settings.logFile.empty()) {
    std::string whyNot;
    logFile = quendarilo::terminal::LogFile::open(command.settings.logFile, whyNot);
    if (!logFile) {
      std::fprintf(stderr, "%s: --log-file cannot write %s: %s\n", kProgram,
                   cli::quoted(command.settings.logFile, cli::kQuotedPathBytes).c_str(), whyNot.c_str());
      return kExitUsage;
    }
  }

  if (!quendarilo::terminal::terminalUsable(kProgram)) return kExitUsage;

  // Every game in progress is kept, from its first save on; only --resume
  // reads what was kept. A game that cannot have the file plays on and is
  // told so at its end.
  quendarilo::terminal::SaveFile saveFile(quendarilo::terminal::saveFolderFromEnvironment());
  std::optional<quendarilo::SavedGame> resumed;
  if (command.resume) {
    int status = 0;
    resumed = readSavedGame(saveFile, status);
    if (!resumed) return status;
  }

  // Sound first: the speaker keeps quiet however it fares, and the terminal is
  // not yet ours if it would print.
  quendarilo::machine::RealClock clock;
  const std::unique_ptr<quendarilo::machine::ToneSink> speaker = quendarilo::audio::openSpeaker(clock);

  switch (command.settings.network.role) {
    case cli::NetworkSettings::Role::Host:
      return quendarilo::together::hostGame(kProgram, command, *speaker, logFile.get());
    case cli::NetworkSettings::Role::Join:
      return quendarilo::together::joinGame(kProgram, command, *speaker, logFile.get());
    case cli::NetworkSettings::Role::None:
      break;
  }

  const quendarilo::GameOptions options = resumed ? resumed->options : command.settings.game;
  const quendarilo::ShowOptions show =
      resumed ? resumed->show
              : quendarilo::ShowOptions{command.settings.speed, command.settings.marks, command.settings.palette};
  const auto seed = static_cast<std::uint64_t>(clock.now().count());
  quendarilo::terminal::RunSettings run;
  run.pacingUnit = std::chrono::microseconds(QUENDARILO_PACING_UNIT_US);
  run.speed = show.speed;
  run.palette = show.palette;
  run.showLog = command.settings.showLog;
  run.logFile = logFile.get();
  run.marks = quendarilo::marbleMarks();
  run.showMarks = show.marks;
  const quendarilo::terminal::RunEnd end =
      quendarilo::terminal::runOnTerminal(kProgram, *speaker, run, [&](quendarilo::machine::Machine& machine) {
        // However the game ends, what it asked to save is on disk before the
        // terminal is given back.
        struct Flush {
          quendarilo::terminal::SaveFile& file;
          ~Flush() { file.finish(); }
        } flush{saveFile};
        quendarilo::computer::playProgram(machine, options, saveFile, show, resumed, seed);
      });

  // The terminal is the player's again: closing lines go here, before a stop
  // signal ends the process. After a hang-up nobody reads it.
  saveFile.finish();
  if (end.signal != SIGHUP) {
    if (saveFile.holdsGame()) {
      std::printf("Your game is saved: '%s --resume' goes on with it.\n", kProgram);
    } else if (saveFile.askedToSave() && !saveFile.problem().none()) {
      tell(saveFile.problem(), "this game was not saved: ");
    }
  }
  return quendarilo::terminal::finishRun(end);
}

// The game on the real terminal and the sound card.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "platform/audio/speaker.h"
#include "platform/machine.h"
#include "platform/real_clock.h"
#include "platform/terminal/run.h"
#include "state/game.h"

namespace {

constexpr const char* kProgram = "quendarilo";

void printUsage() {
  std::printf(
      "Usage: %s [--help | --version]\n"
      "A race board game for two to four players who share one keyboard and one screen.\n"
      "It needs a colour terminal of at least 40 columns by 24 rows (80 columns look best).\n"
      "Keys in the game: F1 help, F2 new game, F3-F6 sound, F7 instructions, F10 quit\n"
      "(Alt+1 .. Alt+0 work as F1 .. F10 where the terminal keeps those keys for itself).\n",
      kProgram);
}

// An argument as it may be shown on the terminal: control bytes and anything
// outside printable ASCII written as \xNN, so no argument can steer the terminal.
std::string shownSafely(std::string_view text) {
  std::string shown;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      shown += c;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      shown += escaped;
    }
  }
  return shown;
}

}  // namespace

int main(int argc, char** argv) {
  using quendarilo::terminal::kExitUsage;
  if (argc > 2) {
    std::fprintf(stderr, "%s: takes at most one argument (try --help)\n", kProgram);
    return kExitUsage;
  }
  if (argc == 2) {
    const std::string_view argument = argv[1];
    if (argument == "--help") {
      printUsage();
      return 0;
    }
    if (argument == "--version") {
      std::printf("%s %s\n", kProgram, QUENDARILO_VERSION);
      return 0;
    }
    std::fprintf(stderr, "%s: unknown argument '%s' (try --help)\n", kProgram, shownSafely(argument).c_str());
    return kExitUsage;
  }

  if (!quendarilo::terminal::terminalUsable(kProgram)) return kExitUsage;

  // Sound first: the speaker keeps quiet however it fares, and the terminal is
  // not yet ours if it would print.
  quendarilo::platform::RealClock clock;
  const std::unique_ptr<quendarilo::platform::ToneSink> speaker = quendarilo::platform::openSpeaker(clock);

  return quendarilo::terminal::runOnTerminal(kProgram, *speaker, std::chrono::microseconds(QUENDARILO_PACING_UNIT_US),
                                             [](quendarilo::platform::Machine& machine) {
                                               quendarilo::Game game(machine);
                                               game.setupGame();
                                             });
}

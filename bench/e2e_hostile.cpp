// The hostile runs of the reliability tests, many times over, with their
// figures: runs that left the terminal broken after bursts of terminal stops
// where no shell could continue the game, runs that left it unrestored after
// a megabyte pasted at the name and roll prompts, and how fast the game
// starts and quits while its sound output never opens, stalls or goes away.
//
//   bench_e2e_hostile [runs of each kind, 50 by default] [seed]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "e2e_reliability/hostile_runs.h"

namespace {

using namespace quendarilo::pty;

struct Tally {
  int runs = 0;
  int broken = 0;
  std::string firstFault;
  void add(bool fine, const RunOutcome& outcome) {
    ++runs;
    if (fine) return;
    ++broken;
    if (firstFault.empty()) firstFault = outcome.describe();
  }
  void print(const char* what, const char* goal) const {
    std::printf("| %s | %s | %d broken of %d | %s |\n", what, goal, broken, runs, broken == 0 ? "met" : "missed");
    if (!firstFault.empty()) std::cerr << what << ", first fault: " << firstFault << "\n";
  }
};

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
  std::mt19937 random(argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 1U);
  const std::string program = QUENDARILO_FAST;

  Tally stops;
  Tally interrupted;
  for (int run = 0; run < runs; ++run) {
    const RunOutcome quit = stopBurstRun(program, random, 50, false, 0);
    stops.add(quit.status == ExitStatus{true, 0} && quit.restored() && !quit.escapesShown && !quit.everStopped, quit);
    const RunOutcome stopped = stopBurstRun(program, random, 150, true, 150);
    interrupted.add(stopped.status == ExitStatus{false, SIGINT} && stopped.restored() && !stopped.everStopped,
                    stopped);
  }
  Tally names;
  Tally rolls;
  for (int run = 0; run < runs; ++run) {
    for (const PastePrompt prompt : {PastePrompt::kName, PastePrompt::kRoll}) {
      const RunOutcome outcome = pasteRun(program, prompt, random);
      const bool bySignal = outcome.status && !outcome.status->exited &&
                            (outcome.status->code == SIGINT || outcome.status->code == SIGQUIT);
      (prompt == PastePrompt::kName ? names : rolls).add(bySignal && outcome.restored(), outcome);
    }
  }

  std::printf("| measure | goal | measured | |\n|---|---|---|---|\n");
  stops.print("50 SIGTSTP, the game its session's leader, then a quit", "0 broken");
  interrupted.print("SIGINT among 300 SIGTSTP, the game its session's leader", "0 broken");
  names.print("1 MB of random bytes pasted at the name prompt", "0 unrestored");
  rolls.print("1 MB of random bytes pasted at the roll prompt", "0 unrestored");

  const std::pair<const char*, SoundReader> readers[] = {
      {"never opens", SoundReader::kNeverOpens},
      {"stops reading", SoundReader::kStopsReading},
      {"goes away", SoundReader::kGoesAway},
  };
  const int soundRuns = std::max(1, runs / 10);
  for (const auto& [name, reader] : readers) {
    double worstStart = 0;
    double worstQuit = 0;
    int faults = 0;
    for (int run = 0; run < soundRuns; ++run) {
      const SoundRun sound = soundOutputRun(program, reader, random);
      worstStart = std::max(worstStart, sound.firstScreenSeconds);
      worstQuit = std::max(worstQuit, sound.quitSeconds);
      if (!sound.played || sound.outcome.status != ExitStatus{true, 0} || !sound.outcome.restored()) ++faults;
    }
    std::printf("| sound output whose reader %s: first screen, quit (worst of %d) | played, quit within 1 s | "
                "%.3f s, %.3f s, %d faults | %s |\n",
                name, soundRuns, worstStart, worstQuit, faults, faults == 0 && worstQuit < 1 ? "met" : "missed");
  }
  return 0;
}

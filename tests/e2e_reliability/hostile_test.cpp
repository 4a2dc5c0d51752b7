// A hostile user's runs through the pty: bursts of terminal stops where no
// shell could continue the game, a stop and continue under a job-control
// shell, a megabyte of random bytes pasted at a prompt, and a sound output
// that never opens, stalls or goes away. Every run must end as it should with
// the terminal given back. QUENDARILO_HOSTILE_RUNS sets the runs of each
// kind (the long runs of bench/README.md use bench_e2e_hostile instead).
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "e2e_reliability/hostile_runs.h"

namespace quendarilo::pty {
namespace {

long hostileRuns() { return fromEnvironment("QUENDARILO_HOSTILE_RUNS", 1); }

TEST(Hostile, StopBurstsWithoutJobControlNeitherStopNorBreakTheGame) {
  std::mt19937 random(static_cast<unsigned>(fromEnvironment("QUENDARILO_HOSTILE_SEED", 1)));
  for (long run = 0; run < hostileRuns(); ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const RunOutcome quit = stopBurstRun(QUENDARILO_FAST, random, 50, false, 0);
    EXPECT_EQ(quit.status, (ExitStatus{true, 0})) << "50 stops, then a quit: " << quit.describe();
    EXPECT_TRUE(quit.restored() && !quit.escapesShown && !quit.everStopped) << quit.describe();

    const RunOutcome interrupted = stopBurstRun(QUENDARILO_FAST, random, 150, true, 150);
    EXPECT_EQ(interrupted.status, (ExitStatus{false, SIGINT})) << "SIGINT among 300 stops: " << interrupted.describe();
    EXPECT_TRUE(interrupted.restored() && !interrupted.everStopped) << interrupted.describe();
  }
}

// Under a shell with job control, Ctrl-Z gives the shell its terminal back
// and stops the game; fg brings the whole board back, and the game goes on.
TEST(Hostile, CtrlZUnderAJobControlShellStopsAndFgRedrawsTheBoard) {
  Options options = withoutSound();
  options.environment.emplace_back("PS1", "shell> ");
  PtyTerminal terminal({"/bin/bash", "--norc", "--noprofile", "-i"}, options);
  ASSERT_TRUE(terminal.waitForText("shell> ")) << terminal.screenText();
  terminal.type(std::string("'") + QUENDARILO_FAST + "'\r");
  ASSERT_TRUE(terminal.waitFor([&] { return terminal.altScreen(); })) << terminal.screenText();
  terminal.type("x");
  ASSERT_TRUE(terminal.waitForText(kCountPrompt)) << terminal.screenText();
  terminal.type("2");
  ASSERT_TRUE(terminal.waitForText(kNamePrompt)) << terminal.screenText();
  terminal.drain(Millis(50));
  const std::string before = terminal.screenText();

  terminal.type("\x1a");
  // The shell says so once the game has stopped, after all the game wrote.
  ASSERT_TRUE(terminal.waitFor([&] { return !terminal.altScreen() && terminal.showsText("Stopped"); }))
      << terminal.screenText();
  // The shell's line editor sets its own modes, so the cursor tells what the game gave back.
  EXPECT_TRUE(terminal.cursorVisible());

  terminal.type("fg\r");
  ASSERT_TRUE(terminal.waitFor([&] { return terminal.altScreen() && terminal.screenText() == before; }))
      << "the screen came back as\n"
      << terminal.screenText() << "instead of\n"
      << before;
  terminal.type("ann\r");
  EXPECT_TRUE(terminal.waitForText("p l a y e r   #   2")) << terminal.screenText();
  terminal.type("\x03");
  EXPECT_TRUE(terminal.waitFor([&] { return !terminal.altScreen() && terminal.showsText("shell> "); }))
      << terminal.screenText();
  terminal.type("exit\r");
}

// Stopped and continued from outside (SIGSTOP, SIGCONT), with the modes
// changed meanwhile as a shell changes them, the game takes its own back.
TEST(Hostile, AGameContinuedAfterAStopFromOutsideTakesItsModesBack) {
  std::mt19937 random(1);
  PtyTerminal terminal({QUENDARILO_FAST}, withoutSound());
  playSteps(terminal, 2, random);
  ASSERT_TRUE(terminal.waitForText(kNamePrompt)) << terminal.screenText();
  terminal.drain(Millis(50));
  const termios gameModes = terminal.modesNow();
  terminal.sendSignal(SIGSTOP);
  ASSERT_TRUE(terminal.waitFor([&] { return processState(terminal.pid()) == 'T'; }));
  terminal.setModes(terminal.modesBefore());
  terminal.sendSignal(SIGCONT);
  EXPECT_TRUE(terminal.waitFor([&] { return sameModes(terminal.modesNow(), gameModes); }))
      << describeModes(terminal.modesNow()) << " instead of " << describeModes(gameModes);
  terminal.type("ann\r");
  EXPECT_TRUE(terminal.waitForText("p l a y e r   #   2")) << terminal.screenText();
}

TEST(Hostile, AMegabytePastedAtEitherPromptEndsTheGameWithTheTerminalBack) {
  std::mt19937 random(static_cast<unsigned>(fromEnvironment("QUENDARILO_HOSTILE_SEED", 1)));
  for (long run = 0; run < hostileRuns(); ++run) {
    for (const PastePrompt prompt : {PastePrompt::kName, PastePrompt::kRoll}) {
      SCOPED_TRACE(std::string(prompt == PastePrompt::kName ? "name" : "roll") + " prompt, run " +
                   std::to_string(run));
      const RunOutcome outcome = pasteRun(QUENDARILO_FAST, prompt, random);
      // The first Ctrl-C or Ctrl-\ that counts ends it.
      ASSERT_TRUE(outcome.status.has_value()) << outcome.describe();
      EXPECT_FALSE(outcome.status->exited) << outcome.describe();
      EXPECT_TRUE(outcome.status->code == SIGINT || outcome.status->code == SIGQUIT) << outcome.describe();
      EXPECT_TRUE(outcome.restored()) << outcome.describe();
    }
  }
}

TEST(Hostile, ASoundOutputThatNeverOpensStallsOrGoesAwayNeverHoldsTheGame) {
  std::mt19937 random(static_cast<unsigned>(fromEnvironment("QUENDARILO_HOSTILE_SEED", 1)));
  const std::pair<const char*, SoundReader> readers[] = {
      {"a reader that never opens", SoundReader::kNeverOpens},
      {"a reader that stops reading", SoundReader::kStopsReading},
      {"a reader that goes away", SoundReader::kGoesAway},
  };
  for (const auto& [name, reader] : readers) {
    SCOPED_TRACE(name);
    const SoundRun run = soundOutputRun(QUENDARILO_FAST, reader, random);
    EXPECT_TRUE(run.played) << run.outcome.describe();
    EXPECT_EQ(run.outcome.status, (ExitStatus{true, 0})) << run.outcome.describe();
    EXPECT_TRUE(run.outcome.restored()) << run.outcome.describe();
  }
}

}  // namespace
}  // namespace quendarilo::pty

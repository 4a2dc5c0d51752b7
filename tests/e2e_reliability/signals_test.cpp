// Stop signals at random moments of a game: whenever SIGINT, SIGTERM, SIGHUP
// or SIGQUIT comes (the title, the setup, the dice, a marble walking), the game ends
// by that same signal, the terminal is back in the mode it was found in,
// out of the alternate screen with its cursor shown, and no process of the
// game's session is left. QUENDARILO_SIGNAL_RUNS sets how many runs (the long
// run in bench/README.md uses 100 or more).
#include <gtest/gtest.h>
#include <signal.h>

#include <iostream>
#include <optional>
#include <string>

#include "e2e_reliability/reliability_support.h"

namespace quendarilo::pty {
namespace {

class Signals : public ::testing::TestWithParam<int> {};

TEST_P(Signals, AtRandomMomentsRestoreTheTerminalAndLeaveNoProcess) {
  const int signal = GetParam();
  // The runs in all, shared by the three signals.
  const long runs = (fromEnvironment("QUENDARILO_SIGNAL_RUNS", 12) + 2) / 3;
  std::mt19937 random(static_cast<unsigned>(fromEnvironment("QUENDARILO_SIGNAL_SEED", 1) * 100 + signal));
  for (long run = 0; run < runs; ++run) {
    // Some runs stop at once or in the title, most in the setup or the
    // roll-off, some in play.
    const int steps = std::uniform_int_distribution<int>(0, 14)(random);
    Options options;
    options.environment.emplace_back("ALSA_CONFIG_PATH", "/dev/null");
    PtyTerminal terminal({QUENDARILO_FAST}, options);
    const int given = playSteps(terminal, steps, random);
    terminal.drain(Millis(std::uniform_int_distribution<int>(0, 60)(random)));
    terminal.sendSignal(signal);
    const auto status = terminal.waitForExit();
    const std::string where = "run " + std::to_string(run) + " after " + std::to_string(given) + " answers";
    ASSERT_TRUE(status.has_value()) << where << ": the game did not stop\n" << terminal.screenText();
    EXPECT_EQ(*status, (ExitStatus{false, signal})) << where;
    EXPECT_TRUE(sameModes(terminal.modesNow(), terminal.modesBefore()))
        << where << ": " << describeModes(terminal.modesNow()) << " instead of "
        << describeModes(terminal.modesBefore());
    EXPECT_FALSE(terminal.altScreen()) << where;
    EXPECT_TRUE(terminal.cursorVisible()) << where;
    EXPECT_EQ(sessionProcesses(terminal.pid()), std::vector<int>{}) << where;
  }
  std::cout << runs << " runs with signal " << signal << "\n";
}

std::string signalName(const ::testing::TestParamInfo<int>& info) {
  switch (info.param) {
    case SIGINT:
      return "Sigint";
    case SIGTERM:
      return "Sigterm";
    case SIGHUP:
      return "Sighup";
    default:
      return "Sigquit";
  }
}

INSTANTIATE_TEST_SUITE_P(StopSignals, Signals, ::testing::Values(SIGINT, SIGTERM, SIGHUP), signalName);
// SIGQUIT ends the game by itself too, after the terminal is back, and leaves no core file.
INSTANTIATE_TEST_SUITE_P(QuitSignal, Signals, ::testing::Values(SIGQUIT), signalName);

// Started with a stop signal ignored, as nohup starts a program or a script
// that traps the interrupt, the game lets that signal pass and plays on; a
// signal it was not told to ignore still ends it cleanly.
struct IgnoredSignal {
  int signal;
  const char* trapName;
};

void PrintTo(const IgnoredSignal& ignored, std::ostream* out) { *out << "SIG" << ignored.trapName; }

class IgnoredAtStart : public ::testing::TestWithParam<IgnoredSignal> {};

TEST_P(IgnoredAtStart, StaysIgnoredAndTheGamePlaysOn) {
  const auto [signal, trapName] = GetParam();
  Options options;
  options.environment.emplace_back("ALSA_CONFIG_PATH", "/dev/null");
  // The shell sets the ignore; exec keeps it for the game.
  const std::string script = std::string("trap '' ") + trapName + "; exec '" + QUENDARILO_FAST + "'";
  PtyTerminal terminal({"/bin/sh", "-c", script}, options);
  ASSERT_TRUE(terminal.waitFor([&] { return terminal.bytesReceived() > 0; }));
  terminal.type("x");
  ASSERT_TRUE(terminal.waitForText(kCountPrompt)) << terminal.screenText();

  terminal.sendSignal(signal);
  ASSERT_EQ(terminal.waitForExit(Millis(500)), std::nullopt) << "the ignored signal ended the game";
  terminal.type("2");
  EXPECT_TRUE(terminal.waitForText(kNamePrompt)) << "the game stopped answering\n" << terminal.screenText();

  terminal.sendSignal(SIGTERM);
  const auto status = terminal.waitForExit();
  ASSERT_TRUE(status.has_value()) << "SIGTERM did not stop the game";
  EXPECT_EQ(*status, (ExitStatus{false, SIGTERM}));
  EXPECT_TRUE(sameModes(terminal.modesNow(), terminal.modesBefore())) << describeModes(terminal.modesNow());
  EXPECT_FALSE(terminal.altScreen());
}

INSTANTIATE_TEST_SUITE_P(StopSignals, IgnoredAtStart,
                         ::testing::Values(IgnoredSignal{SIGHUP, "HUP"}, IgnoredSignal{SIGINT, "INT"},
                                           IgnoredSignal{SIGQUIT, "QUIT"}),
                         [](const ::testing::TestParamInfo<IgnoredSignal>& testCase) {
                           return std::string(testCase.param.trapName);
                         });

}  // namespace
}  // namespace quendarilo::pty

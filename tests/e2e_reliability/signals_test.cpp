// Stop signals at random moments of a game: whenever SIGINT, SIGTERM or SIGHUP
// comes (the title, the setup, the dice, a marble walking), the game ends
// with 128 + the signal, the terminal is back in the mode it was found in,
// out of the alternate screen with its cursor shown, and no process of the
// game's session is left. QUENDARILO_SIGNAL_RUNS sets how many runs (the long
// run in bench/README.md uses 100 or more).
#include <gtest/gtest.h>
#include <signal.h>

#include <iostream>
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
    EXPECT_EQ(*status, (ExitStatus{true, 128 + signal})) << where;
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
  return info.param == SIGINT ? "Sigint" : info.param == SIGTERM ? "Sigterm" : "Sighup";
}

INSTANTIATE_TEST_SUITE_P(StopSignals, Signals, ::testing::Values(SIGINT, SIGTERM, SIGHUP), signalName);

}  // namespace
}  // namespace quendarilo::pty

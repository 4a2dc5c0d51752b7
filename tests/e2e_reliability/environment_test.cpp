// The game where it cannot run, and where it runs without a sound device.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "e2e_reliability/reliability_support.h"

namespace quendarilo::pty {
namespace {

bool oneLineFromTheGame(const std::string& errors) {
  return errors.rfind("quendarilo: ", 0) == 0 && std::count(errors.begin(), errors.end(), '\n') == 1 &&
         errors.back() == '\n';
}

// A terminal it cannot use: one line on stderr, status 2, nothing sent to the
// terminal, and at once.
TEST(Environment, WithoutAUsableTerminalOneLineAndStatusTwo) {
  struct Case {
    const char* what;
    std::string term;
  };
  for (const Case& c :
       {Case{"TERM=dumb", "dumb"}, Case{"no TERM", ""}, Case{"an unknown TERM", "no-such-terminal-7"}}) {
    Options options;
    options.term = c.term;
    options.separateStderr = true;
    PtyTerminal terminal({QUENDARILO_FAST}, options);
    const auto status = terminal.waitForExit();
    ASSERT_TRUE(status.has_value()) << c.what << ": still running";
    EXPECT_EQ(*status, (ExitStatus{true, 2})) << c.what;
    const std::string errors = terminal.errorOutput();
    EXPECT_TRUE(oneLineFromTheGame(errors)) << c.what << ": " << errors;
    EXPECT_EQ(terminal.bytesReceived(), 0U) << c.what << ": " << terminal.screenText();
    EXPECT_TRUE(sameModes(terminal.modesNow(), terminal.modesBefore())) << c.what;
  }

  const PlainRun none = runWithoutTerminal({QUENDARILO_FAST}, {{"TERM", "xterm-256color"}});
  EXPECT_EQ(none.status, (ExitStatus{true, 2}));
  EXPECT_TRUE(oneLineFromTheGame(none.errors)) << none.errors;
  EXPECT_EQ(none.output, "");

  for (const bool outputToTerminal : {true, false}) {
    const ClosedInputRun closed = runWithClosedInput(QUENDARILO_FAST, outputToTerminal);
    ASSERT_TRUE(closed.finished) << "closed standard input: still running";
    EXPECT_EQ(closed.status, (ExitStatus{true, 2}));
    EXPECT_TRUE(oneLineFromTheGame(closed.errors)) << closed.errors;
    EXPECT_EQ(closed.terminalBytes, 0U);
  }
}

// What one run shows and how long the dice sound holds the game, with the
// given ALSA configuration.
struct AudioRun {
  std::vector<std::tuple<std::u32string, int, int>> countScreen;
  double diceSeconds = 0;
  std::string errors;
  std::string finalScreen;
};

AudioRun playWithAlsaConfig(const std::string& config) {
  Options options;
  options.separateStderr = true;
  options.environment.emplace_back("ALSA_CONFIG_PATH", config);
  PtyTerminal terminal({QUENDARILO_FAST}, options);
  AudioRun run;
  // The title plays to its end untouched.
  EXPECT_TRUE(terminal.waitForText(kCountPrompt, Millis(10000))) << terminal.screenText();
  terminal.drain(Millis(100));
  run.countScreen = screenCells(terminal);
  terminal.type("2");
  for (const char* name : {"ann\r", "bob\r"}) {
    EXPECT_TRUE(terminal.waitFor([&] { return terminal.cursorVisible(); })) << terminal.screenText();
    terminal.type(name);
    terminal.waitFor([&] { return !terminal.cursorVisible(); }, Millis(1000));
  }
  EXPECT_TRUE(terminal.waitForText(kDiePrompt)) << terminal.screenText();
  // The roll line appears once the dice sound has played.
  const auto start = std::chrono::steady_clock::now();
  terminal.type(" ");
  EXPECT_TRUE(terminal.waitForText("R o l l e d")) << terminal.screenText();
  run.diceSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.finalScreen = terminal.screenText();
  terminal.sendSignal(SIGTERM);
  EXPECT_EQ(terminal.waitForExit(), (ExitStatus{false, SIGTERM}));
  run.errors = terminal.errorOutput();
  return run;
}

// Without a sound device the game keeps its pace (the dice sound still takes
// its time) and shows exactly what it shows with one.
TEST(Environment, WithoutASoundDeviceTheGamePlaysAtItsPaceAndPrintsNothing) {
  std::string pattern = (std::filesystem::temp_directory_path() / "quendarilo-alsa-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path dir = pattern;
  std::ofstream(dir / "none.conf") << "pcm.!default { type hw card 29 device 0 }\n";
  std::ofstream(dir / "file.conf") << "pcm.!default { type file slave { pcm { type null } } file \"/dev/null\" "
                                      "format \"raw\" }\n";
  const AudioRun silent = playWithAlsaConfig((dir / "none.conf").string());
  const AudioRun sounding = playWithAlsaConfig((dir / "file.conf").string());
  std::filesystem::remove_all(dir);

  EXPECT_EQ(silent.errors, "");
  EXPECT_EQ(sounding.errors, "");
  EXPECT_TRUE(silent.countScreen == sounding.countScreen);
  EXPECT_EQ(silent.finalScreen.find("ALSA"), std::string::npos) << silent.finalScreen;
  // Fifteen notes of a thirty-second at the default tempo: 0.94 s.
  constexpr double kDiceSoundSeconds = 15 * 0.0625;
  EXPECT_GE(silent.diceSeconds, 0.95 * kDiceSoundSeconds);
  EXPECT_GE(sounding.diceSeconds, 0.95 * kDiceSoundSeconds);
  EXPECT_LT(silent.diceSeconds, 2 * sounding.diceSeconds + 0.5)
      << "silent " << silent.diceSeconds << " s, with a device " << sounding.diceSeconds << " s";
}

}  // namespace
}  // namespace quendarilo::pty

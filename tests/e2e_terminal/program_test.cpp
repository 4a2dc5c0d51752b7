// The game program's command line and its refusal to run without a terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "pty/pty_terminal.h"

namespace quendarilo::pty {
namespace {

TEST(Program, HelpAndVersionPrintAndSucceed) {
  const PlainRun help = runWithoutTerminal({QUENDARILO_FAST, "--help"});
  EXPECT_EQ(help.status, (ExitStatus{true, 0}));
  // Searching backwards from position 0 can match only at the very start, so the usage line must
  // come first; the rest of the help text is not checked.
  EXPECT_EQ(help.output.rfind("Usage: quendarilo", 0), 0U) << help.output;
  EXPECT_EQ(help.errors, "");

  const PlainRun version = runWithoutTerminal({QUENDARILO_FAST, "--version"});
  EXPECT_EQ(version.status, (ExitStatus{true, 0}));
  EXPECT_EQ(version.output, "quendarilo 1.0.0\n");
}

TEST(Program, AnyOtherArgumentIsOneLineAndStatusTwo) {
  // The third command joins two options that each succeed alone, so a second argument is refused
  // even when both are known.
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{QUENDARILO_FAST, "--bogus"}, std::vector<std::string>{QUENDARILO_FAST, "players"},
        std::vector<std::string>{QUENDARILO_FAST, "--help", "--version"}}) {
    const PlainRun run = runWithoutTerminal(command);
    EXPECT_EQ(run.status, (ExitStatus{true, 2})) << command[1];
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
    EXPECT_EQ(run.output, "");
  }
}

TEST(Program, AnArgumentIsNeverEchoedRawToTheTerminal) {
  const PlainRun run = runWithoutTerminal({QUENDARILO_FAST, "\x1b]0;title\x07\x1b[2Jx\\y"});
  EXPECT_EQ(run.status, (ExitStatus{true, 2}));
  // The escape and bell bytes come back as \x1B and \x07, and the backslash itself as \x5C, so a
  // typed backslash cannot pass for the start of an escaped byte.
  EXPECT_EQ(run.errors, "quendarilo: unknown argument '\\x1B]0;title\\x07\\x1B[2Jx\\x5Cy' (try --help)\n");
}

TEST(Program, WithoutATerminalSaysSoAndTouchesNothing) {
  const PlainRun plain = runWithoutTerminal({QUENDARILO_FAST}, {{"TERM", "xterm-256color"}});
  EXPECT_EQ(plain.status, (ExitStatus{true, 2}));
  EXPECT_EQ(plain.errors, "quendarilo: needs a terminal: standard input and output must both be a terminal\n");

  Options options;
  // This run does have a terminal, but one whose TERM is dumb: the program still exits with 2, and
  // the terminal receives nothing.
  options.term = "dumb";
  options.separateStderr = true;
  PtyTerminal terminal({QUENDARILO_FAST}, options);
  EXPECT_EQ(terminal.waitForExit(), (ExitStatus{true, 2}));
  EXPECT_EQ(terminal.bytesReceived(), 0U);
}

}  // namespace
}  // namespace quendarilo::pty

// The game's log on a real terminal: beside the board where the terminal has
// room, nowhere and changing nothing where it has not, the whole game in the
// log file, and a log file that cannot be written.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_driver/session.h"
#include "pty/pty_terminal.h"

namespace quendarilo::e2e {
namespace {

using namespace std::chrono_literals;

struct TempDir {
  TempDir() {
    char name[] = "/tmp/quendarilo-e2e-log-XXXXXX";
    path = mkdtemp(name);
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  std::string path;
};

// The log file's lines without their times, checking each has one.
std::vector<std::string> loggedLines(const std::string& path) {
  std::ifstream file(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) {
    EXPECT_TRUE(line.size() > 9 && line[2] == ':' && line[5] == ':' && line[8] == ' ') << line;
    lines.push_back(line.substr(9));
  }
  return lines;
}

const char* const kF3 = "\x1bOR";

TEST(GameLogOnATerminal, BesideTheBoardOnAWideTerminalAndTheWholeGameInTheFile) {
  TempDir dir;
  const std::string file = dir.path + "/game.log";
  pty::Options wide;
  wide.columns = 120;
  pty::PtyTerminal terminal({QUENDARILO_FAST, "--log", "--log-file", file, "--computer", "2", "--speed", "4"}, wide);
  const auto view = [&] { return ConsoleView(terminal, 40); };
  ASSERT_TRUE(terminal.waitFor([&] { return countQuestionShown(view()); }, 60s)) << terminal.screenText();
  terminal.type("2");
  // Sound off once the board shows: the tunes would hold the game in real time.
  ASSERT_TRUE(terminal.waitFor([&] { return view().rowHas(2, "F1-HELP"); }, 60s)) << terminal.screenText();
  terminal.type(kF3);

  // Mid-game: the panel's last line is the file's latest.
  ASSERT_TRUE(terminal.waitFor([&] { return loggedLines(file).size() > 30; }, 60s));
  terminal.drain(pty::Millis(50));
  {
    const std::vector<std::string> panel = panelLines(terminal);
    ASSERT_FALSE(panel.empty()) << terminal.screenText();
  }

  ASSERT_TRUE(terminal.waitFor([&] { return quitQuestionOnBoard(view()); }, 8min)) << terminal.screenText();
  terminal.drain(pty::Millis(200));
  const std::vector<std::string> logged = loggedLines(file);
  const std::vector<std::string> panel = panelLines(terminal);
  // The panel holds the latest lines, the newest at the bottom, in dim grey.
  ASSERT_GE(panel.size(), 5U) << terminal.screenText();
  ASSERT_LE(panel.size(), logged.size());
  EXPECT_EQ(panel, std::vector<std::string>(logged.end() - static_cast<long>(panel.size()), logged.end()))
      << terminal.screenText();
  EXPECT_NE(panel.back().find("The game is over."), std::string::npos) << panel.back();
  EXPECT_EQ(nearestTextColour(terminal.cell(24, 81).foregroundRgb), 8);
  // The board keeps to its 80 columns at the left edge, as on an 80-column terminal.
  EXPECT_TRUE(view().rowHas(2, "F1-HELP"));

  terminal.type("y");
  ASSERT_TRUE(terminal.waitFor([&] { return ConsoleView(terminal, 80).text(23, 30, 21) == " << Press any key >> "; }));
  terminal.type("x");
  EXPECT_EQ(terminal.waitForExit(), (pty::ExitStatus{true, 0}));

  // The file holds the whole game, from its start to its last place.
  ASSERT_GT(logged.size(), 40U);
  EXPECT_EQ(logged[0], "A new game begins.");
  EXPECT_EQ(logged[1], "Playing: CPU 1 (blue), CPU 2 (red).");
  EXPECT_EQ(logged[2].rfind("CPU 1 rolls a ", 0), 0U) << logged[2];
  EXPECT_NE(logged[2].find(" to see who goes first."), std::string::npos) << logged[2];
  EXPECT_EQ(std::count(logged.begin(), logged.end(), "Sound off."), 1);
  int firsts = 0;
  for (const std::string& line : logged) firsts += line.find(" finishes 1st.") != std::string::npos ? 1 : 0;
  EXPECT_EQ(firsts, 1);
  EXPECT_NE(logged.back().find(" is 2nd. The game is over."), std::string::npos) << logged.back();
  struct stat status {};
  ASSERT_EQ(stat(file.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600U);
}

// Text as a 40-column page shows it at two terminal columns a cell.
std::string doubled(std::string_view text) {
  std::string shown;
  for (const char c : text) shown.append(1, c).append(" ");
  return shown;
}

// Up to the first roll-off prompt, where the log already holds two lines:
// the same screen with and without --log.
TerminalScreen atTheRollOff(const std::vector<std::string>& command, int columns) {
  pty::Options options;
  options.columns = columns;
  GameSession session(command, 1, options);
  session.skipTitle();
  session.waitUntil([&] { return session.terminal().showsText(doubled("How many PLAYERS")); },
                    "the player count question");
  session.type("2");
  for (const char* name : {"ann\r", "bob\r"}) {
    const std::string number = name[0] == 'a' ? "1" : "2";
    session.waitUntil([&] { return session.terminal().showsText(doubled("Enter name of player # " + number)); },
                      "name prompt " + number);
    session.type(name);
  }
  session.waitUntil([&] { return session.terminal().showsText(doubled("ANN'S")); }, "the first roll-off prompt");
  session.terminal().drain(pty::Millis(200));
  return captureScreen(session.terminal());
}

TEST(GameLogOnATerminal, WithoutRoomNothingBesideTheScreenAndTheScreenAsWithoutIt) {
  for (const int columns : {80, 100}) {
    SCOPED_TRACE(std::to_string(columns) + " columns");
    const TerminalScreen plain = atTheRollOff({QUENDARILO_FAST}, columns);
    const TerminalScreen logged = atTheRollOff({QUENDARILO_FAST, "--log"}, columns);
    EXPECT_EQ(firstDifference(plain, logged), "");
  }
  // With room the same screen gets the lines beside it.
  const TerminalScreen wide = atTheRollOff({QUENDARILO_FAST, "--log"}, 120);
  EXPECT_EQ(encodeUtf8(wide.glyphs[0].substr(81, 18)), "A new game begins.");
  EXPECT_EQ(encodeUtf8(wide.glyphs[1].substr(81, 34)), "Playing: ANN (blue), BOB (red).   ");
}

TEST(GameLogOnATerminal, ALogFileThatCannotBeWrittenIsOneLineAndStatusTwo) {
  TempDir dir;
  ASSERT_EQ(symlink("/tmp/somewhere", (dir.path + "/link").c_str()), 0);
  for (const std::string& path : {dir.path + "/no/such/folder/game.log", dir.path, dir.path + "/link"}) {
    pty::Options options;
    options.separateStderr = true;
    pty::PtyTerminal terminal({QUENDARILO_FAST, "--log-file", path}, options);
    EXPECT_EQ(terminal.waitForExit(), (pty::ExitStatus{true, 2})) << path;
    const std::string errors = terminal.errorOutput();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_EQ(errors.rfind("quendarilo: --log-file cannot write '" + path + "': ", 0), 0U) << errors;
    EXPECT_EQ(terminal.bytesReceived(), 0U) << "the terminal was touched";
  }
  EXPECT_FALSE(std::filesystem::exists("/tmp/somewhere"));
}

}  // namespace
}  // namespace quendarilo::e2e

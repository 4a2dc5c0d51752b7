// The computer players in the real program on a terminal: a person alone
// against the computer to the end, the computer's seats at four times the
// pace, and the refusal of bad option values.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e_driver/session.h"
#include "pty/pty_terminal.h"

namespace quendarilo::e2e {
namespace {

using namespace std::chrono_literals;

// The status panel's roll line of a seat's prompt, and its roll.
bool promptsToRoll(const ConsoleView& view, const std::string& name) {
  return view.text(21, 2, 37) == statusRow({{13, name + "'S"}, {23, "  Roll!"}}) &&
         view.text(23, 2, 37) == statusRow({{14, "<Press any key>"}});
}
bool rolled(const ConsoleView& view, const std::string& name) {
  return view.text(21, 11, static_cast<int>(name.size())) == name && view.text(21, 19, 11) == " Rolled a  ";
}
bool choosing(const ConsoleView& view) { return view.rowHas(23, "to move>"); }

// The standings' names from top to bottom.
std::vector<std::string> standings(const ConsoleView& view, int players) {
  std::vector<std::string> names;
  for (int place = 1; place <= players; ++place) {
    std::string line = view.text(5 + 2 * place, 28, 8);
    line.erase(line.find_last_not_of(' ') + 1);
    names.push_back(line);
  }
  return names;
}

TEST(ComputerPlayersOnATerminal, APersonPlaysTheBlueSeatToTheEndAgainstTheComputer) {
  pty::PtyTerminal terminal({QUENDARILO_FAST, "--computer", "1"});
  const auto view = [&] { return ConsoleView(terminal, 40); };
  ASSERT_TRUE(terminal.waitFor([&] { return terminal.screenText().find_first_not_of(" \n") != std::string::npos; }));
  terminal.type("x");  // skips the title
  ASSERT_TRUE(terminal.waitFor([&] { return countQuestionShown(view()); }));
  terminal.type("2");
  ASSERT_TRUE(terminal.waitFor([&] { return view().text(12, 9, 24) == "Enter name of player # 1"; }));
  terminal.type("ann\r");

  // From here the person types only at their own prompts; the computer's die
  // and marble choice happen without a key.
  int ownRolls = 0;
  int computerRolls = 0;
  bool soundOff = false;
  for (int step = 0; step < 4000; ++step) {
    bool answered = false;
    ASSERT_TRUE(terminal.waitFor(
        [&] {
          const ConsoleView v = view();
          if (v.rowHas(12, "Enter name of player # 2")) {
            ADD_FAILURE() << "the computer's name was asked for";
            return true;
          }
          if (quitQuestionOnBoard(v)) return true;
          if (promptsToRoll(v, "ANN")) {
            if (!soundOff && v.glyph(1, 1) == U'\u250C') {
              // On the board the menu keys are bound: tunes hold the game in real time.
              terminal.pressKey(static_cast<VTermKey>(VTERM_KEY_FUNCTION(3)));
              soundOff = true;
            }
            terminal.type("r");
            ++ownRolls;
            answered = true;
            return true;
          }
          if (rolled(v, "ANN") && choosing(v)) {
            terminal.type("\r");
            answered = true;
            return true;
          }
          if (rolled(v, "CPU 1") && (choosing(v) || v.rowHas(23, "no possible move"))) {
            ++computerRolls;
            return true;
          }
          return false;
        },
        10s))
        << terminal.screenText();
    if (quitQuestionOnBoard(view())) break;
    // Wait for the screen to move on from what was just seen.
    const std::string seen = view().text(21, 2, 37) + view().text(23, 2, 37);
    ASSERT_TRUE(terminal.waitFor(
        [&] { return view().text(21, 2, 37) + view().text(23, 2, 37) != seen || quitQuestionOnBoard(view()); }, 10s))
        << (answered ? "the game did not take the person's key\n" : "the computer did not go on\n")
        << terminal.screenText();
  }
  ASSERT_TRUE(quitQuestionOnBoard(view())) << terminal.screenText();
  EXPECT_GT(ownRolls, 10);
  EXPECT_GT(computerRolls, 10);
  std::vector<std::string> places = standings(view(), 2);
  std::sort(places.begin(), places.end());
  EXPECT_EQ(places, (std::vector<std::string>{"ANN", "CPU 1"}));
  terminal.type("y");
  ASSERT_TRUE(terminal.waitFor([&] { return ConsoleView(terminal, 80).text(23, 30, 21) == " << Press any key >> "; }));
  terminal.type("x");
  EXPECT_EQ(terminal.waitForExit(), (pty::ExitStatus{true, 0}));
}

// --speed on the real program, with its real pacing unit: the help page that
// follows the roll-off stands for 2000 units, 3 s at the normal pace and
// 0.75 s at four times the pace. The computer plays both seats, so nothing but
// the count is typed until the quit key. (Whole games of computers alone are
// played on the headless machine.)
TEST(ComputerPlayersOnATerminal, FourTimesThePaceShowsTheHelpPageAQuarterAsLong) {
  GameSession session({QUENDARILO_REAL, "--computer", "2", "--speed", "4"}, 1, pty::Options{});
  const auto view = [&] { return session.view(); };
  session.skipTitle();
  session.waitUntil([&] { return countQuestionShown(view()); }, "the player count question");
  session.type("2");
  session.waitUntil([&] { return view().rowHas(3, "{ H E L P }"); }, "the help page after the roll-off");
  const auto shownAt = std::chrono::steady_clock::now();
  session.waitUntil([&] { return view().rowHas(2, "F1-HELP  F10-QUIT"); }, "the board after the help page");
  const auto shownForMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - shownAt).count();
  // A quarter of 3 s, with room for a busy machine, and far from the 3 s of
  // the normal pace.
  EXPECT_GT(shownForMs, 300);
  EXPECT_LT(shownForMs, 2000);

  session.pressFunctionKey(10);
  session.waitUntil([&] { return view().rowHas(13, "Quit  (Y/N)?"); }, "the quit question");
  session.type("y");
  session.waitUntil([&] { return session.view(80).text(23, 30, 21) == " << Press any key >> "; }, "the closing notice");
  session.type("x");
  EXPECT_EQ(session.terminal().waitForExit(), (pty::ExitStatus{true, 0}));
}

TEST(ComputerPlayersOnATerminal, ABadValueIsOneLineAndStatusTwo) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--computer", "5"}, std::vector<std::string>{"--computer"},
        std::vector<std::string>{"--computer", "1", "--level", "medium"},
        std::vector<std::string>{"--level", "easy"}}) {
    std::vector<std::string> command = {QUENDARILO_FAST};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const pty::PlainRun run = pty::runWithoutTerminal(command);
    EXPECT_EQ(run.status, (pty::ExitStatus{true, 2})) << arguments.back();
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
    EXPECT_EQ(run.errors.rfind("quendarilo: ", 0), 0U) << run.errors;
    EXPECT_EQ(run.output, "");
  }
}

}  // namespace
}  // namespace quendarilo::e2e

// Start and end of the game built with its real pacing unit: a key cuts the
// title short, and quitting from play shows the thank-you box and the closing
// notice, ends with status 0 and gives the terminal back as it was.
#include <gtest/gtest.h>

#include <set>

#include "e2e_driver/session.h"
#include "e2e_game/terminal_golden.h"

namespace quendarilo::e2e {
namespace {

TEST(Closing, QuitDuringPlayThanksShowsTheNoticeAndRestoresTheTerminal) {
  GameSession session(QUENDARILO_REAL, 6);
  session.skipTitle();
  // The whole title runs for seconds at this pace; the key ends it while the
  // letters still fly in, before any credit.
  bool creditShown = false;
  session.waitUntil(
      [&] {
        creditShown = creditShown || session.terminal().showsText("B R I N D L E") ||
                      session.terminal().showsText("W r i t t e n");
        return session.countQuestionShown();
      },
      "the player count question after the title");
  EXPECT_FALSE(creditShown);

  session.startGame({"ann", "bob"});
  session.pressFunctionKey(10);
  session.waitUntil([&] { return session.view().text(13, 15, 12) == "Quit  (Y/N)?"; }, "the quit question");
  session.type("\r");
  session.pressFunctionKey(1);  // neither is an answer
  session.type("y");

  const std::string thanks = "T h a n k    y o u    f o r    p l a y i n g !";
  session.waitUntil(
      [&] {
        const ConsoleView wide = session.view(80);
        return wide.text(13, 18, 46) == thanks && wide.glyph(11, 14) == U'\u2554' && wide.glyph(15, 67) == U'\u255D';
      },
      "the thank-you box");
  const ConsoleView wide = session.view(80);
  EXPECT_EQ(wide.foreground(13, 18), 15);
  // Its frame cycles from magenta to blue, each pass drawn in view over a
  // moment: other colours are seen on its corners before both are blue.
  std::set<int> coloursBeforeBlue;
  session.waitUntil(
      [&] {
        const ConsoleView box = session.view(80);
        const int topLeft = box.foreground(11, 14);
        const int bottomRight = box.foreground(15, 67);
        if (topLeft == 1 && bottomRight == 1) return true;
        for (int colour : {topLeft, bottomRight}) {
          if (colour != 1) coloursBeforeBlue.insert(colour);
        }
        return false;
      },
      "the thank-you box in blue");
  EXPECT_GE(coloursBeforeBlue.size(), 2U);
  for (int colour : coloursBeforeBlue) {
    EXPECT_GE(colour, 2) << "only the passes' colours";
    EXPECT_LE(colour, 5) << "only the passes' colours";
  }

  expectScreenMatchesGolden(session, "closing_notice",
                            [&] { return session.view(80).text(23, 30, 21) == " << Press any key >> "; });
  session.type("x");
  pty::PtyTerminal& terminal = session.terminal();
  EXPECT_EQ(terminal.waitForExit(), (pty::ExitStatus{true, 0}));
  EXPECT_TRUE(pty::sameModes(terminal.modesBefore(), terminal.modesNow()))
      << pty::describeModes(terminal.modesBefore()) << " became " << pty::describeModes(terminal.modesNow());
  EXPECT_FALSE(terminal.altScreen());
  EXPECT_TRUE(terminal.cursorVisible());
}

}  // namespace
}  // namespace quendarilo::e2e

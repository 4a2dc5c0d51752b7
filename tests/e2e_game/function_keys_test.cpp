// The function keys during a game on a real terminal: the help page with its
// sound switches, the instruction pages, the new-game and quit questions
// answered no, each handing back the board exactly as it was.
#include <gtest/gtest.h>

#include "e2e_driver/session.h"
#include "e2e_game/terminal_golden.h"

namespace quendarilo::e2e {
namespace {

TEST(FunctionKeys, MenusDuringPlayHandBackTheBoardAsItWas) {
  GameSession session(QUENDARILO_FAST, 5);
  session.skipTitle();
  // The board's golden has the first player to roll: new games (F2, yes)
  // until the roll-off gives them the first turn.
  session.startGame({"ann", "bob"});
  for (int attempt = 1; session.firstSeat() != 1; ++attempt) {
    ASSERT_LT(attempt, 30) << "the second player won 30 roll-offs in a row";
    session.pressFunctionKey(2);
    session.waitUntil([&] { return session.view().text(13, 9, 24) == "Start a new game  (Y/N)?"; },
                      "the new-game question");
    session.type("y");
    session.startGame({"ann", "bob"});
  }
  const auto boardReady = [&] { return session.view().glyph(1, 1) != U' ' && session.promptedSeat() == 1; };
  expectScreenMatchesGolden(session, "board", boardReady);

  session.pressFunctionKey(1);
  expectScreenMatchesGolden(session, "help", [&] {
    return session.view().text(3, 16, 11) == "{ H E L P }" && session.view().text(22, 12, 19) == "<< Press any key >>";
  });
  // The switches change their lines in place while the page stays.
  session.pressFunctionKey(4);
  session.waitUntil([&] { return session.view().text(10, 32, 5) == "[OFF]"; }, "the dice sound switched off");
  session.pressFunctionKey(3);
  session.waitUntil(
      [&] {
        const ConsoleView view = session.view();
        return view.text(9, 27, 10) == "[DISABLED]" && view.foreground(10, 5) == 8 && view.foreground(10, 33) == 8 &&
               view.foreground(12, 5) == 8 && view.text(3, 16, 11) == "{ H E L P }";
      },
      "the sound disabled and its three switches greyed");
  EXPECT_EQ(session.view().text(10, 32, 5), "[OFF]");
  EXPECT_EQ(session.view().text(11, 33, 4), "[ON]");
  // With the sound off F4 is no longer trapped: it is a key like any other and closes the page.
  session.pressFunctionKey(4);
  expectScreenMatchesGolden(session, "board", boardReady);

  session.pressFunctionKey(7);
  expectScreenMatchesGolden(session, "instructions_1", [&] {
    return session.view().rowHas(3, "{ INSTRUCTIONS }") && session.view().rowHas(25, "<< Press any key >>");
  });
  session.pressFunctionKey(9);  // any key but Escape turns the page
  session.waitUntil(
      [&] { return session.view().rowHas(3, "{ INSTRUCTIONS }") && !session.view().rowHas(5, "SUMMARY"); },
      "the second instruction page");
  session.type("\x1b");
  expectScreenMatchesGolden(session, "board", boardReady);

  session.pressFunctionKey(2);
  session.waitUntil([&] { return session.view().text(13, 9, 24) == "Start a new game  (Y/N)?"; },
                    "the new-game question");
  EXPECT_EQ(session.view().glyph(1, 1), U' ') << "the question has a page of its own";
  session.type("\r");
  session.pressFunctionKey(1);  // untrapped while the question waits: ignored like Enter
  session.type("n");
  expectScreenMatchesGolden(session, "board", boardReady);

  session.pressFunctionKey(10);
  session.waitUntil([&] { return session.view().text(13, 15, 12) == "Quit  (Y/N)?"; }, "the quit question");
  EXPECT_EQ(session.view().foreground(11, 13), 4);
  session.type("n");
  expectScreenMatchesGolden(session, "board", boardReady);

  // The die still spins where the menus found it.
  session.type("r");
  session.waitUntil(
      [&] { return session.view().text(21, 11, 3) == "ANN" && session.view().text(21, 19, 9) == " Rolled a"; },
      "the roll of the first player");
}

}  // namespace
}  // namespace quendarilo::e2e

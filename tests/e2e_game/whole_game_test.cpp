// Whole games of the real program on a terminal, with the game's own dice:
// every turn's roll line, prompt line and board are read from the screen and
// checked against the board model, through to the standings and the quit
// question.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "e2e_driver/session.h"

namespace quendarilo::e2e {
namespace {

// Plays one game after the title is skipped and switches the sound off as
// soon as the board shows, since tunes hold the game in real time.
void playWholeGame(GameSession& session, const std::vector<std::string>& names) {
  session.startGame(names);
  session.pressFunctionKey(3);
  session.playToTheEnd();
  const GameModel& model = session.model();
  EXPECT_EQ(model.places().size(), names.size());
  for (int seat : model.seats()) EXPECT_EQ(std::count(model.places().begin(), model.places().end(), seat), 1);
  ::testing::Test::RecordProperty("rolls", session.rolls());
  ::testing::Test::RecordProperty("rolls_unseen", session.rollsUnseen());
  // A roll with no move shows for a 900-unit pause only; most must be read.
  EXPECT_LT(session.rollsUnseen(), session.rolls() / 4);
}

// Quits from the end of a game: the closing notice, a key, status 0.
void quitAfterTheGame(GameSession& session) {
  session.type("y");
  session.waitUntil([&] { return session.view(80).text(23, 30, 21) == " << Press any key >> "; }, "the closing notice");
  session.type("x");
  EXPECT_EQ(session.terminal().waitForExit(), (pty::ExitStatus{true, 0}));
}

TEST(WholeGame, TwoPlayersThenANewGameWithoutTheTitle) {
  GameSession session(QUENDARILO_FAST, 2);
  session.skipTitle();
  playWholeGame(session, {"ann", "bob"});

  session.type("n");
  bool titleShown = false;
  session.waitUntil(
      [&] {
        // The title's letters are the only yellow on these screens.
        for (int row = 1; row <= kRows && !titleShown; ++row) {
          for (int column = 1; column <= 40 && !titleShown; ++column) {
            titleShown = session.view().glyph(row, column) != U' ' && session.view().foreground(row, column) == 14;
          }
        }
        return session.countQuestionShown();
      },
      "the player count of a new game");
  EXPECT_FALSE(titleShown);

  // Nothing of the finished game is left: every marble is back in its base.
  session.startGame({"cy", "dee"});
  EXPECT_EQ(session.boardDifference(), "");
}

// A whole game of three or four, then quitting.
struct WholeGameCase {
  const char* name;
  unsigned choiceSeed;
  std::vector<std::string> names;
  // CTest lists a case by what this prints, not by its bytes.
  friend void PrintTo(const WholeGameCase& game, std::ostream* out) { *out << game.name; }
};

class WholeGameOf : public ::testing::TestWithParam<WholeGameCase> {};

TEST_P(WholeGameOf, PlayedToTheEndThenQuit) {
  GameSession session(QUENDARILO_FAST, GetParam().choiceSeed);
  session.skipTitle();
  playWholeGame(session, GetParam().names);
  quitAfterTheGame(session);
}

INSTANTIATE_TEST_SUITE_P(WholeGame, WholeGameOf,
                         ::testing::Values(WholeGameCase{"ThreePlayers", 3, {"ann", "bob", "cyrano"}},
                                           WholeGameCase{"FourPlayers", 4, {"ann", "bob", "cy", "abcdefgh"}}),
                         [](const ::testing::TestParamInfo<WholeGameCase>& game) { return game.param.name; });

}  // namespace
}  // namespace quendarilo::e2e

// The function keys inside whole games: setup, roll-off and turns run for
// real, with a scripted player answering every prompt.
#include <gtest/gtest.h>

#include <optional>

#include "support/screens_fixture.h"

namespace quendarilo::testing {
namespace {

// The board page with its status row 23 when the game first waits for the
// die on the board.
bool waitingForTheDie(const ScreensFixture& f) {
  return f.console().visualPage() == boardPage && f.game.state.helpBuilt == 1 &&
         f.row(boardPage, 23).find(kDiePrompt) != std::string::npos;
}

TEST(MenuInPlay, NewGameAnsweredNoLeavesTheGameWaitingWhereItWas) {
  ScreensFixture f;
  std::string boardBefore;
  std::string boardAfter;
  bool asked = false;
  bool rolledAfter = false;
  f.player = [&]() -> std::vector<Key> {
    if (!asked && waitingForTheDie(f)) {
      asked = true;
      boardBefore = f.headless.dumpPage(boardPage);
      f.pressOnceShown("Start a new game  (Y/N)?", letter('x'));
      f.pressOnceShown("Start a new game  (Y/N)?", letter('n'));
      return {functionKey(2)};
    }
    if (asked && boardAfter.empty() && waitingForTheDie(f)) {
      boardAfter = f.headless.dumpPage(boardPage);
      EXPECT_EQ(f.keysOn(), kAllKeys);
      for (int row = 1; row <= 25; ++row) EXPECT_EQ(f.row(dialogPage, row), std::string(40, ' ')) << row;
    }
    if (!boardAfter.empty() && f.row(boardPage, 21).find("Rolled") != std::string::npos) {
      rolledAfter = true;
      return {};
    }
    return sensibleKeys(f);
  };
  f.playUntilScriptEnds();

  ASSERT_TRUE(asked);
  EXPECT_EQ(boardAfter, boardBefore);
  EXPECT_TRUE(rolledAfter);  // the die prompt went on waiting and took the next key
}

TEST(MenuInPlay, NewGameAnsweredYesStartsAFreshGameWithoutTheTitle) {
  ScreensFixture f;
  int titles = 0;
  int countQuestions = 0;
  bool changedOptions = false;
  std::optional<GameState> restarted;
  bool titleShowing = false;
  bool countShowing = false;
  f.observe = [&](const machine::Console&) {
    const bool title = f.headless.shows("BRINDLE WORKS");
    if (title && !titleShowing) ++titles;
    titleShowing = title;
    const bool count = f.headless.shows("How many PLAYERS");
    if (count && !countShowing) ++countQuestions;
    countShowing = count;
    if (countQuestions == 2 && !restarted) restarted = f.game.state;
  };
  f.player = [&]() -> std::vector<Key> {
    if (countQuestions == 2) return {};  // stop at the new game's first question
    if (!changedOptions && waitingForTheDie(f)) {
      changedOptions = true;
      f.pressOnceShown(kDiePrompt, functionKey(5));
      f.pressOnceShown(kDiePrompt, functionKey(6));
      f.pressOnceShown(kDiePrompt, functionKey(3));
      f.pressOnceShown(kDiePrompt, functionKey(2));
      f.pressOnceShown("Start a new game  (Y/N)?", letter('y'));
      return {};
    }
    return sensibleKeys(f);
  };
  EXPECT_THROW(f.game.setupGame(), headless::ScriptStalled);

  EXPECT_EQ(titles, 1);
  EXPECT_EQ(countQuestions, 2);
  ASSERT_TRUE(restarted);
  EXPECT_EQ(restarted->soundDisabled, 0);
  EXPECT_EQ(restarted->diceSoundOff, 0);
  EXPECT_EQ(restarted->marbleSoundOff, 0);
  EXPECT_EQ(restarted->errorSoundOff, 0);
  EXPECT_EQ(restarted->helpBuilt, 0);
  EXPECT_EQ(restarted->playerCount, 0);
}

TEST(MenuInPlay, HelpDuringTheNoMovePauseLetsThePauseRunItsRestAfterwards) {
  ScreensFixture f;
  const Nanos unit = f.machine().pacingUnit();
  std::optional<Nanos> messageAt;
  std::optional<Nanos> helpAt;
  std::optional<Nanos> helpClosedAt;
  std::optional<Nanos> nextPromptAt;
  f.observe = [&](const machine::Console& c) {
    const Nanos now = f.headless.now();
    if (!messageAt && f.game.state.helpBuilt == 1 && f.headless.shows("You have no possible move!")) messageAt = now;
    if (messageAt && !helpAt && c.visualPage() == helpPage) helpAt = now;
    if (helpAt && !helpClosedAt && c.visualPage() == boardPage) helpClosedAt = now;
    if (helpClosedAt && !nextPromptAt && f.headless.shows(kDiePrompt)) nextPromptAt = now;
  };
  f.player = [&]() -> std::vector<Key> {
    if (nextPromptAt) return {};
    if (messageAt && !helpAt) {
      f.pressOnceShown("{ H E L P }", letter('k'));
      return {functionKey(1)};
    }
    if (helpAt) return {};
    return sensibleKeys(f);
  };
  f.playUntilScriptEnds();

  ASSERT_TRUE(nextPromptAt);
  ASSERT_LT(*helpAt - *messageAt, 900 * unit);  // the help page came up during the pause
  // The pause's 900 units and the time on the help page, and the few units
  // the drawing of the next prompt takes.
  EXPECT_GE(*nextPromptAt - *messageAt, 900 * unit + (*helpClosedAt - *helpAt));
  EXPECT_LE(*nextPromptAt - *messageAt, 920 * unit + (*helpClosedAt - *helpAt));
}

}  // namespace
}  // namespace quendarilo::testing

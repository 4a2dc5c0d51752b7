// The help page and the handlers of F1 to F6, driven through their traps.
#include <gtest/gtest.h>

#include "support/golden.h"
#include "support/screens_fixture.h"

namespace quendarilo::testing {
namespace {

// The tests use this text as the sign that the help page is up before the next scripted key is
// pressed.
constexpr const char* kHelpTitle = "{ H E L P }";

TEST(HelpPage, RightAfterTheFirstBuildMatchesGolden) {
  ScreensFixture f;
  f.startPlay();
  EXPECT_EQ(f.game.state.helpBuilt, 1);
  // Building the help page draws on another page, so the active page has to be the board again
  // afterwards, or the game's next output would land on the help page.
  EXPECT_EQ(f.console().activePage(), boardPage);
  EXPECT_EQ(f.console().visualPage(), boardPage);
  expectMatchesGolden("help", f.headless.dumpPage(helpPage));
}

// F1 opens the page; the next key closes it, whatever it is, since F1, F2
// and F10 are plain keys while the page is up.
TEST(HelpKey, AnyOrdinaryOrScreenKeyClosesThePage) {
  // F3 to F7 are left out because they act while the page is up: F3 to F6 change the sound
  // settings and F7 opens the instructions.
  const Key closers[] = {functionKey(1), functionKey(2),  functionKey(8),
                         functionKey(9), functionKey(10), letter('a'),
                         kEnterKey,      kEscapeKey,      Key::extended(machine::scan::kUp)};
  for (const Key& closer : closers) {
    SCOPED_TRACE(std::to_string(closer.code) + "/" + std::to_string(closer.scan));
    ScreensFixture f;
    f.startPlay();
    f.headless.press(functionKey(1));
    f.pressOnceShown(kHelpTitle, closer);
    f.idle();

    EXPECT_EQ(f.keysLeft(), 0U);
    EXPECT_EQ(f.shownPages(), (std::vector<int>{boardPage, helpPage, boardPage}));
    EXPECT_EQ(f.game.state.helpShowing, 0);
    EXPECT_EQ(f.keysOn(), kAllKeys);
    // The closing key ran no handler of its own: no question was drawn.
    EXPECT_EQ(f.row(dialogPage, 13), std::string(40, ' '));
    // The page swallows its closing key; if it were left in the buffer, the interrupted game would
    // take it as an answer.
    EXPECT_EQ(f.machine().pollKey(), "");
  }
}

TEST(HelpKey, KeysTypedBeforeThePageAreThrownAway) {
  ScreensFixture f;
  f.startPlay();
  // These keys are already waiting when F1 opens the page. Unless the buffer is emptied first, x
  // would close the page at once.
  f.headless.type("xyz");
  f.headless.press(functionKey(1));
  f.headless.pressAt(f.headless.now() + 3s, letter('q'));
  f.idle(4000);

  // The page stayed up until q, three seconds later.
  ASSERT_EQ(f.shownPages(), (std::vector<int>{boardPage, helpPage, boardPage}));
  // shown[1] is the help page and the last entry is the board again, so the difference is the time
  // the page was up.
  EXPECT_EQ(f.shown.back().at - f.shown[1].at, 3s);
  EXPECT_EQ(f.machine().pollKey(), "");
}

TEST(HelpKey, DiceSoundTwiceFlipsTheLineInPlaceWithoutLeavingThePage) {
  ScreensFixture f;
  f.startPlay();
  std::vector<std::string> lines;
  std::vector<int> pagesWhileChanging;
  f.observe = [&](const machine::Console& c) {
    // substr counts from 0 and screen columns from 1, so offset 31 with length 5 covers columns 32
    // to 36.
    const std::string line = c.rowText(helpPage, 10).substr(31, 5);
    // Only changes are recorded, which makes the list the sequence of states the line went
    // through, however often the observer runs.
    if (lines.empty() || lines.back() != line) lines.push_back(line);
    if (f.game.state.helpShowing == 1) pagesWhileChanging.push_back(c.visualPage());
  };
  f.headless.press(functionKey(1));
  f.pressOnceShown(kHelpTitle, functionKey(4));
  // Waiting for [OFF] makes sure the first flip has been drawn before the second F4 arrives.
  f.pressOnceShown("[OFF]", functionKey(4));
  f.pressOnceShown(kHelpTitle, letter('k'));
  f.idle(3000);

  // The shorter text is padded to five characters, so that going back to [ON] leaves nothing of
  // [OFF] behind.
  EXPECT_EQ(lines, (std::vector<std::string>{" [ON]", "[OFF]", " [ON]"}));
  EXPECT_EQ(f.game.state.diceSoundOff, 0);
  for (int page : pagesWhileChanging) EXPECT_EQ(page, helpPage);
  EXPECT_EQ(f.keysLeft(), 0U);
  EXPECT_EQ(f.keysOn(), kAllKeys);
}

TEST(HelpKey, OptionKeysOnThePageFlipTheirOwnOption) {
  struct Case {
    int key;
    int GameState::*option;
    int row;
  };
  const Case cases[] = {{5, &GameState::marbleSoundOff, 11}, {6, &GameState::errorSoundOff, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    ScreensFixture f;
    f.startPlay();
    f.headless.press(functionKey(1));
    f.pressOnceShown(kHelpTitle, functionKey(c.key));
    f.pressOnceShown("[OFF]", letter('k'));
    f.idle();
    EXPECT_EQ(f.game.state.*c.option, 1);
    EXPECT_EQ(f.game.state.diceSoundOff, 0);
    EXPECT_EQ(f.text(helpPage, c.row, 32, 36), "[OFF]");
    EXPECT_EQ(f.text(helpPage, 10, 32, 36), " [ON]");
  }
}

TEST(HelpKey, SoundOffGreysTheOptionLinesAndTurnsF4IntoAClosingKey) {
  ScreensFixture f;
  f.startPlay();
  f.headless.press(functionKey(1));
  f.pressOnceShown(kHelpTitle, functionKey(3));
  // Switching the sound off also disarms F4, so here it reaches the page as a plain key and closes
  // it. That is why diceSoundOff is still 0 below.
  f.pressOnceShown("DISABLED", functionKey(4));
  f.idle();

  EXPECT_EQ(f.keysLeft(), 0U);
  EXPECT_EQ(f.shownPages(), (std::vector<int>{boardPage, helpPage, boardPage}));
  EXPECT_EQ(f.game.state.soundDisabled, 1);
  EXPECT_EQ(f.game.state.diceSoundOff, 0);
  EXPECT_EQ(f.text(helpPage, 9, 27, 36), "[DISABLED]");
  EXPECT_EQ(f.foreground(helpPage, 9, 28), 15);
  // The three options keep their own values while the sound is off; their lines only turn to
  // colour 8.
  for (int row = 10; row <= 12; ++row) {
    EXPECT_EQ(f.text(helpPage, row, 32, 36), " [ON]");
    for (int column = 4; column <= 36; ++column)
      EXPECT_EQ(f.foreground(helpPage, row, column), 8) << row << "," << column;
  }
  // Closed: screen keys back on, F3 and F7 on, the three options stay off.
  EXPECT_EQ(f.keysOn(), "111...1..1");
}

TEST(HelpKey, SoundOnAgainRestoresColoursAndTheOptionKeys) {
  ScreensFixture f;
  f.startPlay();
  f.headless.press(functionKey(1));
  f.pressOnceShown(kHelpTitle, functionKey(3));
  f.pressOnceShown("DISABLED", functionKey(3));
  // ENABLED is not contained in DISABLED, so this key can't be released by the old text of the
  // line.
  f.pressOnceShown("ENABLED", functionKey(4));
  f.pressOnceShown("[OFF]", letter('k'));
  f.idle();

  EXPECT_EQ(f.keysLeft(), 0U);
  EXPECT_EQ(f.game.state.soundDisabled, 0);
  EXPECT_EQ(f.game.state.diceSoundOff, 1);
  EXPECT_EQ(f.text(helpPage, 9, 27, 36), " [ENABLED]");
  // Greying paints the whole line in one colour, so switching the sound on has to bring back each
  // part's own colour, brackets, key name and value.
  EXPECT_EQ(f.foreground(helpPage, 10, 4), 7);    // "<"
  EXPECT_EQ(f.foreground(helpPage, 10, 5), 14);   // "F4"
  EXPECT_EQ(f.foreground(helpPage, 10, 33), 15);  // "OFF"
  EXPECT_EQ(f.foreground(helpPage, 10, 36), 7);   // "]"
  EXPECT_EQ(f.keysOn(), kAllKeys);
}

TEST(SoundKey, DuringPlayF4IsAPlainKeyUntilTheGameSwitchesAllKeysOn) {
  ScreensFixture f;
  f.startPlay();
  const std::string board = f.headless.dumpPage(boardPage);
  f.headless.press(functionKey(3));
  // F3 has switched the trap of F4 off by then, so this F4 stays in the key buffer, where pollKey
  // finds it below.
  f.headless.pressAt(f.headless.now() + 1s, functionKey(4));
  f.idle(1000);

  EXPECT_EQ(f.game.state.soundDisabled, 1);
  EXPECT_EQ(f.keysOn(), "111...1..1");
  EXPECT_EQ(f.console().activePage(), boardPage);  // the game draws on the board again
  EXPECT_EQ(f.machine().pollKey(), functionKey(4).text());
  EXPECT_EQ(f.game.state.diceSoundOff, 0);

  // Arms F4 although the sound is still disabled. The option then flips on the hidden help page,
  // but its line stays in colour 8.
  f.game.allKeysOn();
  f.headless.press(functionKey(4));
  f.idle(100);
  EXPECT_EQ(f.game.state.diceSoundOff, 1);
  EXPECT_EQ(f.text(helpPage, 10, 32, 36), "[OFF]");
  EXPECT_EQ(f.foreground(helpPage, 10, 33), 8);
  EXPECT_EQ(f.keysOn(), kAllKeys);
  // The board never left the screen and nothing was drawn on it.
  EXPECT_EQ(f.shownPages(), std::vector<int>{boardPage});
  EXPECT_EQ(f.headless.dumpPage(boardPage), board);
  // The handlers draw on the help page in other colours and must restore the text colour of the
  // code they interrupted.
  EXPECT_EQ(f.console().foreground(), 7);
}

TEST(HelpKey, InstructionsFromThePageReturnToIt) {
  ScreensFixture f;
  f.startPlay();
  f.headless.press(functionKey(1));
  f.pressOnceShown(kHelpTitle, functionKey(7));
  f.pressOnceShown("{ INSTRUCTIONS }", kEscapeKey);
  f.pressOnceShown(kHelpTitle, letter('k'));
  f.idle();

  EXPECT_EQ(f.keysLeft(), 0U);
  // Page 4 is the one with the instructions title. Escape there leads back to the help page, and
  // only the later k closes that.
  EXPECT_EQ(f.shownPages(), (std::vector<int>{boardPage, helpPage, 4, helpPage, boardPage}));
  EXPECT_EQ(f.shown.back().border, 0);
  EXPECT_EQ(f.keysOn(), kAllKeys);
  EXPECT_EQ(f.game.state.helpShowing, 0);
}

TEST(HelpKey, PauseInterruptedByHelpRunsItsRemainingUnits) {
  ScreensFixture f;
  f.startPlay();
  const Nanos unit = f.machine().pacingUnit();
  const Nanos start = f.headless.now();
  // Help comes up after 300 of the 900 units and stays for 5 seconds. The remaining 600 units run
  // afterwards, so the total is 900 units plus 5 seconds.
  f.headless.pressAt(start + 300 * unit, functionKey(1));
  f.headless.pressAt(start + 300 * unit + 5s, letter('k'));
  // pause takes its length from this field, so it has to be set before the call.
  f.game.state.pauseCount = 900;
  f.game.pause();

  EXPECT_EQ(f.shownPages(), (std::vector<int>{boardPage, helpPage, boardPage}));
  EXPECT_EQ(f.headless.now() - start, 900 * unit + 5s);
}

TEST(NewGameKey, NoLeavesTheBoardAndTheWaitingPromptAsTheyWere) {
  ScreensFixture f;
  f.startPlay();
  f.game.state.msgRow = 23;
  f.game.state.msg = "<Press any key>";
  f.game.showCentred();
  const std::string board = f.headless.dumpPage(boardPage);
  f.headless.press(functionKey(2));
  // Nothing but Y and N answers, not even the other function keys.
  for (const Key& ignored : {kEnterKey, functionKey(1), functionKey(10), letter('x')}) {
    f.pressOnceShown("Start a new game  (Y/N)?", ignored);
  }
  f.pressOnceShown("Start a new game  (Y/N)?", letter('n'));
  f.pressOnceShown("<Press any key>", letter('k'));

  // The game was waiting for a key: it gets the one after the question.
  EXPECT_EQ(f.game.waitAnyKey(), "k");
  EXPECT_EQ(f.shownPages(), (std::vector<int>{dialogPage, boardPage}));
  EXPECT_EQ(f.headless.dumpPage(boardPage), board);
  // The question is wiped from its own page after the answer.
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(f.row(dialogPage, row), std::string(40, ' ')) << row;
  EXPECT_EQ(f.keysOn(), kAllKeys);
  EXPECT_EQ(f.game.state.msg, "<Press any key>");
  EXPECT_EQ(f.console().foreground(), 15);
  EXPECT_EQ(f.console().background(), 0);
}

TEST(NewGameKey, YesWipesTheBoardAndAbandonsTheInterruptedCode) {
  for (const char yes : {'Y', 'y'}) {
    SCOPED_TRACE(yes);
    ScreensFixture f;
    f.startPlay();
    f.headless.press(functionKey(2));
    f.pressOnceShown("Start a new game", letter(yes));
    bool resumed = false;
    // The keys above are only queued; F2's handler runs inside waitAnyKey. The exception it raises
    // on Yes must pass through that call, so the line after it is not reached.
    EXPECT_THROW(
        {
          f.game.waitAnyKey();
          resumed = true;
        },
        NewGameRequested);
    EXPECT_FALSE(resumed);
    EXPECT_EQ(f.console().visualPage(), boardPage);
    EXPECT_EQ(f.console().activePage(), boardPage);
    // Both the board and the question's page must be blank, since a new game starts from here.
    for (int page : {boardPage, dialogPage}) {
      for (int row = 1; row <= 25; ++row) EXPECT_EQ(f.row(page, row), std::string(40, ' ')) << page << "," << row;
    }
  }
}

}  // namespace
}  // namespace quendarilo::testing

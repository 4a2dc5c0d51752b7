// The quit question during play and after a game, the thank-you box and the
// closing notice.
#include <gtest/gtest.h>

#include <optional>

#include "support/golden.h"
#include "support/screens_fixture.h"

namespace quendarilo::testing {
namespace {

// Runs the quit question on the headless machine and checks the screens it passes through. Each
// test queues its keys and sets an observer first, because the game call that follows blocks until
// it returns or throws ProgramEnd. The observer copies the console while a screen is up, since
// later steps overwrite it. The assertions then compare those copies, and the state left behind,
// with the expected boxes, colours and pages.
constexpr const char* kQuestion = "Quit  (Y/N)?";
constexpr const char* kNoticeKeyLine = " << Press any key >> ";

// Looks at character codes only, so spaces in any colour count as blank. The columns follow the
// current width, which lets it serve both the 40 and the 80 column screens.
bool pageIsBlank(const machine::Console& c, int page) {
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= c.width(); ++column) {
      if (c.cell(page, row, column).code != ' ') return false;
    }
  }
  return true;
}

// Columns count from 1 and both ends are included: 13 to 28 becomes substr(12, 16).
std::string cells(const machine::Console& c, int page, int row, int firstColumn, int lastColumn) {
  return c.rowText(page, row).substr(static_cast<std::size_t>(firstColumn - 1),
                                     static_cast<std::size_t>(lastColumn - firstColumn + 1));
}

int foregroundAt(const machine::Console& c, int page, int row, int column) {
  return machine::attrForeground(c.cell(page, row, column).attr);
}

// A double-line box top, middle or bottom row of this width, as CP437 bytes.
std::string boxTop(int width) { return "\xC9" + std::string(static_cast<std::size_t>(width - 2), '\xCD') + "\xBB"; }
// The width includes both corners, so 16 gives 14 bars between them. It must be at least 2, or the
// cast turns a negative count into a huge one.
std::string boxBottom(int width) { return "\xC8" + std::string(static_cast<std::size_t>(width - 2), '\xCD') + "\xBC"; }

TEST(QuitKey, KeysOtherThanYesOrNoKeepAskingAndNoResumesPlay) {
  ScreensFixture f;
  f.startPlay();
  f.game.state.msgRow = 23;
  f.game.state.msg = "<Enter to move>";
  f.game.showCentred();
  // Taken before F10 is handled, so the comparison after "n" shows that the question left the
  // board as it was.
  const std::string board = f.headless.dumpPage(boardPage);
  std::optional<machine::Console> question;
  f.observe = [&](const machine::Console& c) {
    // Overwritten at each present, so the frame kept is the last one, after the ignored keys have
    // had their chance to disturb the box.
    if (c.visualPage() == dialogPage) question = c;
  };
  f.headless.press(functionKey(10));
  // F1 and F2 have jobs of their own during play; here they must open nothing, which the exact
  // page list below confirms.
  for (const Key& ignored : {kEscapeKey, kEnterKey, functionKey(1), functionKey(2), letter('q')}) {
    f.pressOnceShown(kQuestion, ignored);
  }
  f.pressOnceShown(kQuestion, letter('n'));
  f.pressOnceShown("<Enter to move>", letter('k'));

  // The game was waiting for a key; it gets the first one after the question.
  EXPECT_EQ(f.game.waitAnyKey(), "k");
  EXPECT_EQ(f.shownPages(), (std::vector<int>{dialogPage, boardPage}));
  EXPECT_EQ(f.headless.dumpPage(boardPage), board);
  EXPECT_TRUE(pageIsBlank(f.console(), dialogPage));
  EXPECT_EQ(f.keysOn(), kAllKeys);
  EXPECT_EQ(f.console().foreground(), 15);
  EXPECT_EQ(f.game.state.msg, "<Enter to move>");

  // The question: a red box at rows 11 to 15, columns 13 to 28, white text.
  ASSERT_TRUE(question);
  EXPECT_EQ(cells(*question, dialogPage, 11, 13, 28), boxTop(16));
  // Border, space, 12 characters, space, border make 16 cells, so the text starts at column 15,
  // where its colour is checked.
  EXPECT_EQ(cells(*question, dialogPage, 13, 13, 28), "\xBA Quit  (Y/N)? \xBA");
  EXPECT_EQ(cells(*question, dialogPage, 15, 13, 28), boxBottom(16));
  EXPECT_EQ(foregroundAt(*question, dialogPage, 11, 13), 4);
  EXPECT_EQ(foregroundAt(*question, dialogPage, 13, 15), 15);
  EXPECT_EQ(cells(*question, dialogPage, 10, 1, 40), std::string(40, ' '));
}

TEST(QuitAfterGame, AskedOnTheBoardBelowTheStandingsAndNoClearsTheBoard) {
  ScreensFixture f;
  f.startPlay();
  f.game.drawStandingsBox();
  // Something wrote over the key hint; the question writes it afresh.
  f.machine().locate(2, 22);
  f.machine().printText("XXXXXXXXXXXXXXXXX");
  const std::string standingsRow = f.row(boardPage, 5);
  f.game.state.afterGame = 1;
  f.game.allKeysOff();
  std::optional<machine::Console> asked;
  f.observe = [&](const machine::Console& c) {
    // Keeps the first frame only, before F10 or "N" has been answered.
    if (!asked && f.headless.shows(kQuestion)) asked = c;
  };
  // F10 while the question is already up is one more key to ignore.
  f.pressOnceShown(kQuestion, functionKey(10));
  f.pressOnceShown(kQuestion, letter('N'));
  f.game.askQuit();

  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->visualPage(), boardPage);
  EXPECT_EQ(cells(*asked, boardPage, 2, 22, 38), "F1-HELP  F10-QUIT");
  EXPECT_EQ(foregroundAt(*asked, boardPage, 2, 22), 7);
  EXPECT_EQ(asked->rowText(boardPage, 5), standingsRow);
  EXPECT_EQ(cells(*asked, boardPage, 17, 20, 39), boxTop(20));
  // Three spaces on each side of the 12 characters fill the 20 cells, which puts the "Q" at column
  // 24.
  EXPECT_EQ(cells(*asked, boardPage, 18, 20, 39), "\xBA   Quit  (Y/N)?   \xBA");
  EXPECT_EQ(cells(*asked, boardPage, 19, 20, 39), boxBottom(20));
  EXPECT_EQ(foregroundAt(*asked, boardPage, 17, 20), 3);
  EXPECT_EQ(foregroundAt(*asked, boardPage, 18, 24), 15);

  // "N" after a game: the board is wiped and shown blank until the restart.
  EXPECT_EQ(f.shownPages(), std::vector<int>{boardPage});
  EXPECT_TRUE(pageIsBlank(f.console(), boardPage));
  // The traps were switched off before the call, so the question itself must have switched them on
  // again.
  EXPECT_EQ(f.keysOn(), kAllKeys);
}

// "Y" (either case, during play or after a game) ends the program after the
// thank-you box and the closing notice.
struct Ending {
  std::optional<machine::Console> thankYou;
  // The dump reads the live machine, so it has to be made in the observer; every page is blank
  // once the program has ended.
  std::string thankYouDump;
  std::optional<machine::Console> notice;
  std::string noticeDump;
};

Ending quitWith(ScreensFixture& f, char yes, int afterGame) {
  Ending ending;
  f.observe = [&](const machine::Console& c) {
    // Play runs at 40 columns, and its pages must not be mistaken for the closing screens, which
    // are told apart by page number alone.
    if (c.width() != 80) return;
    if (c.visualPage() == 1) {
      // Replaced at every present, so the colours of the last pass are the ones that remain.
      ending.thankYou = c;
      ending.thankYouDump = f.headless.dumpPage(1);
    } else if (f.headless.shows(kNoticeKeyLine)) {
      ending.notice = c;
      ending.noticeDump = f.headless.dumpPage(0);
    }
  };
  f.startPlay();
  f.game.state.afterGame = afterGame;
  f.pressOnceShown(kQuestion, letter(yes));
  f.pressOnceShown(kNoticeKeyLine, letter('k'));
  // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that returns
  // a value.
  EXPECT_THROW(f.game.askQuit(), machine::ProgramEnd);
  return ending;
}

TEST(QuitYes, EndsWithThankYouNoticeAndABlankWideScreen) {
  const struct {
    char yes;
    int afterGame;
  } cases[] = {{'Y', 0}, {'y', 0}, {'y', 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.yes) + std::to_string(c.afterGame));
    ScreensFixture f;
    const Ending ending = quitWith(f, c.yes, c.afterGame);
    EXPECT_EQ(f.keysLeft(), 0U);
    ASSERT_TRUE(ending.thankYou);
    ASSERT_TRUE(ending.notice);
    // The first page depends on where the question is asked: the board after a game, the dialog
    // page during play.
    EXPECT_EQ(f.shownPages(), (std::vector<int>{c.afterGame == 1 ? boardPage : dialogPage, 1, 0}));
    EXPECT_EQ(f.console().width(), 80);
    EXPECT_EQ(f.console().visualPage(), 0);
    for (int page = 0; page < f.console().pageCount(); ++page) EXPECT_TRUE(pageIsBlank(f.console(), page)) << page;
    EXPECT_TRUE(f.headless.stopped());
  }
}

TEST(QuitYes, ThankYouBoxAndClosingNoticeMatchGolden) {
  ScreensFixture f;
  const Ending ending = quitWith(f, 'y', 0);
  // Stops here if either screen was missed, since the lines below dereference the copies.
  ASSERT_TRUE(ending.thankYou && ending.notice);
  // The last of the five passes leaves the box blue, its text white.
  EXPECT_EQ(foregroundAt(*ending.thankYou, 1, 11, 14), 1);
  EXPECT_EQ(foregroundAt(*ending.thankYou, 1, 13, 18), 15);
  expectMatchesGolden("thank_you", ending.thankYouDump);
  expectMatchesGolden("closing_notice", ending.noticeDump);
}

TEST(QuitYes, AKeyWhileTheThankYouBoxIsUpDoesNotSkipTheNotice) {
  ScreensFixture f;
  f.startPlay();
  bool noticeShown = false;
  f.observe = [&](const machine::Console& c) {
    if (c.width() == 80 && c.visualPage() == 0 && f.headless.shows(kNoticeKeyLine)) noticeShown = true;
  };
  f.headless.press(functionKey(10));
  f.pressOnceShown(kQuestion, letter('y'));
  // Neither this key nor the next may still be queued when the notice waits: it would answer the
  // notice at once and leave "k" unread.
  f.pressOnceShown("T h a n k", letter('a'));
  f.pressOnceShown("T h a n k", letter('b'));
  f.pressOnceShown(kNoticeKeyLine, letter('k'));
  // Taken before the question, so the time measured covers the question, the box and the notice
  // together.
  const Nanos start = f.headless.now();
  EXPECT_THROW(f.idle(), machine::ProgramEnd);
  EXPECT_TRUE(noticeShown);
  EXPECT_EQ(f.keysLeft(), 0U);
  EXPECT_GE(f.headless.now() - start, 250 * f.machine().pacingUnit());
}

}  // namespace
}  // namespace quendarilo::testing

// The instruction pages: built at setup, flipped through by F7.
#include <gtest/gtest.h>

#include "support/golden.h"
#include "support/screens_fixture.h"

namespace quendarilo::testing {
namespace {

constexpr int kFirstPage = firstInstructionPage;

TEST(InstructionPages, EachPageMatchesGolden) {
  ScreensFixture f;
  f.game.buildInstructionPages();
  // The builder leaves its last page active and background 6 set, while the cover stays on screen.
  // Code that draws next has to choose its own page and colours.
  EXPECT_EQ(f.console().activePage(), kFirstPage + 2);
  EXPECT_EQ(f.console().visualPage(), coverPage);
  EXPECT_EQ(f.console().background(), 6);
  expectMatchesGolden("instructions_1", f.headless.dumpPage(kFirstPage));
  expectMatchesGolden("instructions_2", f.headless.dumpPage(kFirstPage + 1));
  expectMatchesGolden("instructions_3", f.headless.dumpPage(kFirstPage + 2));
}

TEST(InstructionsKey, ThreeKeysShowTheThreePagesOnABlueBorderThenTheBoard) {
  ScreensFixture f;
  f.startPlay();
  f.headless.press(functionKey(7));
  // Function and arrow keys turn pages too: every trap is off meanwhile.
  f.pressOnceShown("{ INSTRUCTIONS }", functionKey(1));
  // Each wait names a text of the page then showing, so a key can't arrive a page early. This one
  // belongs to the second page, the next to the third.
  f.pressOnceShown("1) A marble", Key::extended(machine::scan::kDown));
  f.pressOnceShown("4) If you have", kEscapeKey);
  f.idle();

  EXPECT_EQ(f.keysLeft(), 0U);
  EXPECT_EQ(f.shownPages(), (std::vector<int>{boardPage, kFirstPage, kFirstPage + 1, kFirstPage + 2, boardPage}));
  for (const Shown& s : f.shown) EXPECT_EQ(s.border, s.visualPage == boardPage ? 0 : 1) << s.visualPage;
  EXPECT_EQ(f.keysOn(), kAllKeys);
  EXPECT_EQ(f.game.state.helpShowing, 0);
  EXPECT_EQ(f.console().foreground(), 7);  // F7 leaves the text colour alone
}

TEST(InstructionsKey, EscapeOnTheFirstPageGoesStraightBack) {
  ScreensFixture f;
  f.startPlay();
  f.headless.press(functionKey(7));
  // Escape skips the other two pages, whereas an ordinary key would only turn to the second.
  f.pressOnceShown("{ INSTRUCTIONS }", kEscapeKey);
  f.idle();

  EXPECT_EQ(f.shownPages(), (std::vector<int>{boardPage, kFirstPage, boardPage}));
  EXPECT_EQ(f.console().border(), 0);
  EXPECT_EQ(f.keysOn(), kAllKeys);
}

TEST(InstructionsKey, AKeyTypedWithTheTurningKeyDoesNotTurnTheNextPage) {
  ScreensFixture f;
  f.startPlay();
  const Nanos start = f.headless.now();
  f.headless.press(functionKey(7));
  f.headless.pressAt(start + 1s, letter('a'));
  f.headless.press(letter('b'));  // arrives together with a
  f.headless.pressAt(start + 2s, letter('c'));
  f.headless.pressAt(start + 3s, letter('d'));
  f.idle(4000);

  ASSERT_EQ(f.shownPages(), (std::vector<int>{boardPage, kFirstPage, kFirstPage + 1, kFirstPage + 2, boardPage}));
  // Page 2 waited for c; b was thrown away.
  EXPECT_EQ(f.shown[3].at, start + 2s);
  EXPECT_EQ(f.shown[4].at, start + 3s);
}

// Where F7 returns to, and which keys are live afterwards, depend on the
// help page and the sound switch.
TEST(InstructionsKey, ReturnsToItsScreenWithTheKeysThatScreenNeeds) {
  struct Case {
    int soundDisabled;
    int helpShowing;
    int page;
    const char* keys;
  };
  // With the help page up, F1, F2 and F10 stay off because they are plain closing keys there. With
  // the sound disabled, F4 to F6 stay off on either screen, which leaves just F3 and F7 on the
  // help page.
  const Case cases[] = {
      {0, 0, boardPage, kAllKeys},
      {0, 1, helpPage, "..11111..."},
      {1, 0, boardPage, "111...1..1"},
      {1, 1, helpPage, "..1...1..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.soundDisabled) + std::to_string(c.helpShowing));
    ScreensFixture f;
    f.startPlay();
    // Starting with the keys off means that those found on afterwards were switched on by the
    // handler, which is called directly here and not through F7's trap.
    f.game.allKeysOff();
    f.game.state.soundDisabled = c.soundDisabled;
    f.game.state.helpShowing = c.helpShowing;
    // One key for each page, a second apart, because keys that arrive together count as one turn.
    for (int page = 1; page <= 3; ++page) f.headless.pressAt(f.headless.now() + page * 1s, letter('k'));
    f.game.onInstructionsKey();
    EXPECT_EQ(f.console().visualPage(), c.page);
    EXPECT_EQ(f.console().activePage(), c.page);
    EXPECT_EQ(f.keysOn(), c.keys);
    EXPECT_EQ(f.console().border(), 0);
  }
}

}  // namespace
}  // namespace quendarilo::testing

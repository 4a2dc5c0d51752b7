/*
 * Checks how the game places its one-line messages and how it waits for an answer. The message
 * tests put a row and a text into the game's state, have the game print them, and read the
 * characters, colours and cursor back from the screen page. The key tests queue presses on the
 * headless machine before the game asks, then look at what each wait returns and how far the
 * machine's clock has moved.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/fixture.h"

namespace quendarilo::testing {
namespace {

using machine::functionKey;
using machine::Key;
namespace code = machine::code;

struct Prompts : ::testing::Test, GameFixture {
  void show(int msgRow, const std::string& msg) {
    game.state.msgRow = msgRow;
    game.state.msg = msg;
    game.showCentred();
  }
};

struct CentredCase {
  const char* msg;
  int startColumn;
};

class CentredMessages : public Prompts, public ::testing::WithParamInterface<CentredCase> {};

TEST_P(CentredMessages, StartAtTheirColumn) {
  const std::string msg = GetParam().msg;
  const int start = GetParam().startColumn;
  show(23, msg);
  const std::string text = row(boardPage, 23);
  // Columns count from 1 but positions in the row's text from 0, hence the start less one.
  EXPECT_EQ(text.find_first_not_of(' '), static_cast<std::size_t>(start - 1));
  EXPECT_EQ(text.substr(static_cast<std::size_t>(start - 1), msg.size()), msg);
  EXPECT_EQ(console().cursorRow(), 23);
  EXPECT_EQ(console().cursorColumn(), start + static_cast<int>(msg.size()));
}

// On 40 columns an odd length leaves its extra blank on the left: 15 characters start at 14, with
// 13 blanks before and 12 after.
INSTANTIATE_TEST_SUITE_P(
    GameMessages, CentredMessages,
    ::testing::Values(CentredCase{"One moment please...", 11}, CentredCase{"- To many letters! -", 11},
                      CentredCase{"- Enter at least one letter! -", 6},
                      CentredCase{"Roll the DICE to see who goes first!", 3}, CentredCase{"<Press any key>", 14},
                      CentredCase{"You have no possible move!", 8},
                      CentredCase{"<Spacebar to choose / Enter to move>", 3}, CentredCase{"<Enter to move>", 14},
                      CentredCase{"Quit  (Y/N)?", 15}, CentredCase{"Start a new game  (Y/N)?", 9},
                      CentredCase{"{ H E L P }", 16}, CentredCase{"<< Press any key >>", 12}));

TEST_F(Prompts, WideMessageCentresOnEightyColumns) {
  machine().setTextWidth(80);
  game.state.msgRow = 13;
  game.state.msg = "T h a n k    y o u    f o r    p l a y i n g !";
  game.showCentredWide();
  const std::string text = row(0, 13);
  // The 46 characters leave 34 of the 80 columns blank, 17 on each side.
  EXPECT_EQ(text.find('T'), 17U);
  EXPECT_EQ(text.substr(17, game.state.msg.size()), game.state.msg);
}

TEST_F(Prompts, ShortMessageLeavesTheEndsOfALongerOne) {
  show(21, "<Spacebar to choose / Enter to move>");
  show(21, "<Enter to move>");
  // The long text fills columns 3 to 38 and the short one only 14 to 28, so 11 old characters stay
  // before it and 10 after.
  EXPECT_EQ(row(boardPage, 21).substr(2, 36), "<Spacebar t<Enter to move>r to move>");
}

TEST_F(Prompts, MessageIsPrintedInTheCurrentColour) {
  machine().setColor(23, 0);
  show(20, "- To many letters! -");
  EXPECT_EQ(cell(boardPage, 20, 11).attr, machine::makeAttr(23, 0));
  EXPECT_EQ(cell(boardPage, 20, 30).attr, machine::makeAttr(23, 0));
}

TEST_F(Prompts, WaitYesNoDropsEveryOtherKeyAndTakesTypedAhead) {
  for (const Key key :
       {Key::ordinary(code::kEnter), Key::ordinary(code::kEscape), Key::ordinary(code::kSpace), functionKey(1),
        functionKey(10), Key::extended(machine::scan::kUp), Key::ordinary('x'), Key::ordinary('Y'), Key::ordinary('q'),
        Key::ordinary('n'), Key::ordinary('N'), Key::ordinary('y')}) {
    headless.press(key);
  }
  // Each call takes one answer and drops what comes before it, like the q between Y and n, and the
  // letter keeps its case.
  EXPECT_EQ(game.waitYesNo(), "Y");
  EXPECT_EQ(game.waitYesNo(), "n");
  EXPECT_EQ(game.waitYesNo(), "N");
  EXPECT_EQ(game.waitYesNo(), "y");
  EXPECT_EQ(headless.now(), machine::Nanos{0}) << "keys typed ahead answer at once";
}

TEST_F(Prompts, WaitAnyKeyDiscardsKeysAlreadyWaiting) {
  headless.type("ab");
  headless.pressAt(std::chrono::seconds(2), functionKey(4));
  EXPECT_EQ(game.waitAnyKey(), functionKey(4).text());
  EXPECT_GE(headless.now(), std::chrono::seconds(2));
  EXPECT_EQ(machine().pollKey(), "");
}

}  // namespace
}  // namespace quendarilo::testing

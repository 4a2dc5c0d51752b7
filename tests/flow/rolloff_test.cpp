// The roll-off on the setup page: who goes first, how the roll lines scroll,
// and the hand-over through the help page to the board.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/games_support.h"

namespace quendarilo::testing {
namespace {

using Roll = Player::Roll;

struct RollOffResult {
  std::vector<Roll> rolls;
  std::vector<std::string> namedScreen;  // the setup page when the winner is named
  std::vector<int> visualPages;          // every page shown, in order
};

RollOffResult rollOff(BoardFixture& f, const std::vector<int>& rollFaces) {
  RollOffResult result;
  f.machine().selectPages(setupPage, setupPage);
  Player player(f);
  player.nextFace = faces(rollFaces);
  player.everyPresent = [&](const machine::Console& console) {
    if (result.visualPages.empty() || result.visualPages.back() != console.visualPage()) {
      result.visualPages.push_back(console.visualPage());
    }
    if (result.namedScreen.empty() && f.headless.shows("will go first!")) {
      for (int r = 1; r <= 25; ++r) result.namedScreen.push_back(f.row(setupPage, r));
    }
  };
  f.game.rollOff();
  result.rolls = player.rolls;
  return result;
}

std::string padded(const std::string& text, std::size_t width = 40) {
  return text + std::string(width - text.size(), ' ');
}

TEST(RollOff, HighestRollGoesFirstAndTheFirstOfEqualRollsWins) {
  struct Case {
    int players;
    std::vector<int> faces;
    int winner;
  };
  const std::vector<Case> cases = {
      {2, {4, 4}, 1}, {3, {2, 6, 6}, 2},    {4, {1, 1, 1, 1}, 1},
      {2, {3, 5}, 3}, {4, {2, 3, 5, 4}, 3}, {4, {1, 2, 3, 6}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.faces));
    BoardFixture f;
    f.prepare(c.players);
    const RollOffResult r = rollOff(f, c.faces);
    ASSERT_EQ(r.rolls.size(), c.faces.size());
    for (std::size_t i = 0; i < c.faces.size(); ++i) EXPECT_EQ(r.rolls[i].face, c.faces[i]);
    EXPECT_EQ(f.game.state.firstSeat, c.winner);
    EXPECT_EQ(f.game.state.bestRoll, *std::max_element(c.faces.begin(), c.faces.end()));
  }
}

TEST(RollOff, RollLinesScrollUpTwoRowsPerRoll) {
  struct Case {
    int players;
    std::vector<int> faces;
    std::vector<int> seats;
    int headingRow;
    std::vector<std::string> lines;  // from the heading row to row 18
    std::string winner;
  };
  const std::vector<Case> cases = {
      {2,
       {3, 5},
       {1, 3},
       11,
       {"  Roll the DICE to see who goes first!", "", "", "", "", "          ANN      Rolled a   3", "",
        "          CY       Rolled a   5"},
       "CY"},
      {4,
       {2, 6, 1, 4},
       {1, 2, 3, 4},
       7,
       {"  Roll the DICE to see who goes first!", "", "", "", "", "          ANN      Rolled a   2", "",
        "          BOB      Rolled a   6", "", "          CY       Rolled a   1", "",
        "          DEE      Rolled a   4"},
       "BOB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.players << " players");
    BoardFixture f;
    f.prepare(c.players);
    const RollOffResult r = rollOff(f, c.faces);
    std::vector<int> seats;
    for (const Roll& roll : r.rolls) seats.push_back(roll.seat);
    EXPECT_EQ(seats, c.seats);
    ASSERT_EQ(r.namedScreen.size(), 25U);
    for (int row = 1; row <= 25; ++row) {
      std::string want;
      if (row >= c.headingRow && row <= 18) want = c.lines[static_cast<std::size_t>(row - c.headingRow)];
      if (row == 23) want = "   Looks like " + c.winner + " will go first!";
      EXPECT_EQ(r.namedScreen[static_cast<std::size_t>(row - 1)], padded(want)) << "row " << row;
    }
  }
}

TEST(RollOff, WinnerIsNamedInTheSeatColourBlinking) {
  BoardFixture f;
  f.prepare(2);
  rollOff(f, {2, 5});
  // Seat 3 plays red; its name blinks on row 23 from column 15.
  const auto& console = f.console();
  for (int column = 15; column <= 16; ++column) {
    EXPECT_EQ(console.cell(setupPage, 23, column).attr, machine::makeAttr(16 + 4, 0)) << column;
  }
  EXPECT_EQ(console.cell(setupPage, 23, 4).attr, machine::makeAttr(7, 0));
  EXPECT_EQ(console.cell(setupPage, 23, 17).attr, machine::makeAttr(7, 0));
}

TEST(RollOff, HandsOverThroughTheHelpPageToTheBoard) {
  BoardFixture f;
  f.prepare(3);
  const auto start = f.headless.now();
  const RollOffResult r = rollOff(f, {1, 2, 3});
  // The setup page, the blank cover page while the help page is drawn (drawing
  // takes time), then the help page, then the board.
  EXPECT_EQ(r.visualPages, (std::vector<int>{setupPage, coverPage, helpPage}));
  EXPECT_EQ(f.console().activePage(), boardPage);
  EXPECT_EQ(f.console().visualPage(), boardPage);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(f.row(coverPage, row), padded("")) << "cover page row " << row;
  for (int n : {1, 2, 3, 4, 5, 6, 7, 10}) EXPECT_TRUE(f.machine().functionKeyIsOn(n)) << "F" << n;
  for (int n : {8, 9}) EXPECT_FALSE(f.machine().functionKeyIsOn(n)) << "F" << n;
  // At least the pauses: 500 after the heading, 1500 after the winner, 2000 on the help page.
  EXPECT_GE(f.headless.now() - start, f.machine().pacingUnit() * (500 + 1500 + 2000));
}

}  // namespace
}  // namespace quendarilo::testing

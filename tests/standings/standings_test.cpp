// The finishing order and the standings box beside the board.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/games_support.h"

namespace quendarilo::testing {
namespace {

struct StandingsFixture : BoardFixture {
  void bringHome(int seat) {
    for (int m = 1; m <= kMarbles; ++m) put(seat, m, game.state.homeCell[seat][m]);
  }

  // The standings line on `row`: its text from column 22 up to the frame, and
  // whether every character of the text is in `colour`.
  std::string lineText(int rowNumber) const { return row(rowNumber).substr(21, 17); }
  bool lineInColour(int rowNumber, std::size_t length, int colour) const {
    for (std::size_t i = 0; i < length; ++i) {
      if (cell(boardPage, rowNumber, 22 + static_cast<int>(i)).attr != machine::makeAttr(colour, 0)) return false;
    }
    return true;
  }
};

std::string padded(const std::string& text) { return text + std::string(17 - text.size(), ' '); }

TEST(Standings, FinishingOrderOfTwoThreeAndFourPlayers) {
  struct Line {
    int row;
    std::string text;
    int colour;
  };
  struct Case {
    int players;
    std::vector<int> finishing;  // seats in the order their fourth marble gets home
    std::vector<Line> lines;
  };
  const std::vector<Case> cases = {
      {2, {3}, {{7, "1st - CY", 4}, {9, "2nd - ANN", 1}}},
      {2, {1}, {{7, "1st - ANN", 1}, {9, "2nd - CY", 4}}},
      {3, {2, 1}, {{7, "1st - BOB", 2}, {9, "2nd - ANN", 1}, {11, "3rd - CY", 4}}},
      {3, {3, 2}, {{7, "1st - CY", 4}, {9, "2nd - BOB", 2}, {11, "3rd - ANN", 1}}},
      {4, {3, 1, 4}, {{7, "1st - CY", 4}, {9, "2nd - ANN", 1}, {11, "3rd - DEE", 5}, {13, "4th - BOB", 2}}},
      {4, {2, 3, 4}, {{7, "1st - BOB", 2}, {9, "2nd - CY", 4}, {11, "3rd - DEE", 5}, {13, "4th - ANN", 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.players << " players, first finisher seat " << c.finishing.front());
    StandingsFixture f;
    f.prepare(c.players);
    // Beside the board above and below the box, and the status panel.
    const auto around = [&f] {
      std::string text;
      for (int r : {1, 2, 3, 4, 16, 17, 18, 19}) text += f.row(r).substr(19);
      for (int r = 20; r <= 25; ++r) text += f.row(r);
      return text;
    };
    const std::string aroundBefore = around();
    GameState& s = f.game.state;

    for (std::size_t i = 0; i < c.finishing.size(); ++i) {
      const int seat = c.finishing[i];
      f.bringHome(seat);
      s.curSeat = seat;
      const std::size_t tonesBefore = f.headless.tones().size();
      f.game.updateStandings();
      EXPECT_EQ(s.seatFinished[seat], 1);
      EXPECT_EQ(s.finishedCount, static_cast<int>(i) + 1);
      EXPECT_EQ(s.gameOver, i + 1 == c.finishing.size() ? 1 : 0);
      // The finish tune, 21 notes, only for first place.
      EXPECT_EQ(f.headless.tones().size() - tonesBefore, i == 0 ? 21U : 0U);
      // Drawn once: a scratch on its corner survives the later places.
      if (i == 0) {
        f.machine().locate(5, 20);
        f.machine().printText("X");
      }
    }
    EXPECT_EQ(f.row(5)[19], 'X');

    for (int r = 6; r <= 14; ++r) {
      std::string want = padded("");
      for (const Line& line : c.lines) {
        if (line.row != r) continue;
        want = padded(line.text);
        EXPECT_TRUE(f.lineInColour(r, line.text.size(), line.colour)) << "row " << r;
      }
      EXPECT_EQ(f.lineText(r), want) << "row " << r;
    }
    EXPECT_EQ(around(), aroundBefore);
  }
}

TEST(Standings, BoxFrameAndTitle) {
  StandingsFixture f;
  f.prepare(4);
  f.game.drawStandingsBox();
  const auto text = [&](int r) { return f.row(r).substr(19, 20); };
  EXPECT_EQ(text(5), "\xC9\xCD\xCD { Standings } \xCD\xBB");
  for (int r = 6; r <= 14; ++r) EXPECT_EQ(text(r), "\xBA" + std::string(18, ' ') + "\xBA") << "row " << r;
  EXPECT_EQ(text(15), "\xC8" + std::string(18, '\xCD') + "\xBC");
  for (int column = 20; column <= 39; ++column) {
    const int colour = column >= 25 && column <= 34 ? 15 : 3;
    EXPECT_EQ(f.cell(boardPage, 5, column).attr, machine::makeAttr(colour, 0)) << "column " << column;
    EXPECT_EQ(f.cell(boardPage, 15, column).attr, machine::makeAttr(3, 0)) << "column " << column;
  }
}

TEST(Standings, NothingUntilAllFourMarblesAreHome) {
  StandingsFixture f;
  f.prepare(3);
  GameState& s = f.game.state;
  f.put(2, 1, 77);
  f.put(2, 2, 78);
  f.put(2, 3, 80);
  f.put(2, 4, 12);  // one short of home, on its last stretch
  s.curSeat = 2;
  const std::string before = f.headless.dumpPage(boardPage);
  f.game.updateStandings();
  EXPECT_EQ(s.marblesHome, 3);
  EXPECT_EQ(s.finishedCount, 0);
  EXPECT_EQ(s.seatFinished[2], 0);
  EXPECT_EQ(f.headless.dumpPage(boardPage), before);
  EXPECT_TRUE(f.headless.tones().empty());
}

TEST(Standings, APlacedSeatIsNotPlacedAgain) {
  StandingsFixture f;
  f.prepare(4);
  GameState& s = f.game.state;
  f.bringHome(2);
  s.curSeat = 2;
  f.game.updateStandings();
  ASSERT_EQ(s.finishedCount, 1);
  const std::string before = f.headless.dumpPage(boardPage);
  const GameState stateBefore = s;
  const std::size_t tones = f.headless.tones().size();
  // Its extra roll after a finishing 6: the turn calls again for the same seat.
  f.game.updateStandings();
  EXPECT_EQ(s, stateBefore);
  EXPECT_EQ(f.headless.dumpPage(boardPage), before);
  EXPECT_EQ(f.headless.tones().size(), tones);
}

}  // namespace
}  // namespace quendarilo::testing

// The title sequence: where the letters land and in what order, the length
// rule of the title word, and skipping with a key.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>

#include "support/screens_fixture.h"

namespace quendarilo::testing {
namespace {

constexpr int kTitleRow = 10;

// Watches row 10 of page 0 while the letters fly in. A letter has landed
// when the next one starts to rise (it appears at the bottom of column 20);
// the landed letters are those on row 10 at that moment.
struct LandingWatch {
  std::vector<std::pair<int, char>> landings;  // column and letter, in order
  std::map<int, char> landed;
  bool rising = false;
  bool creditsStarted = false;

  void look(const machine::Console& c) {
    if (creditsStarted) return;
    const std::string row = c.rowText(0, kTitleRow);
    const bool bottomLetter = c.cell(0, 24, 20).code != ' ';
    creditsStarted = c.rowText(0, 15).find("by") != std::string::npos;
    if ((bottomLetter && !rising) || creditsStarted) {
      for (int column = 1; column <= 40; ++column) {
        const char ch = row[static_cast<std::size_t>(column - 1)];
        if (ch != ' ' && !landed.contains(column)) {
          landed[column] = ch;
          landings.emplace_back(column, ch);
        }
      }
    }
    rising = bottomLetter;
  }
};

std::vector<std::pair<int, char>> landingsOf(const std::string& word) {
  ScreensFixture f;
  f.game.titleWord = word;
  LandingWatch watch;
  f.observe = [&](const machine::Console& c) { watch.look(c); };
  f.game.playTitle();
  EXPECT_TRUE(watch.creditsStarted);
  return watch.landings;
}

TEST(Title, LettersLandFromBothEndsTowardsTheMiddle) {
  const std::vector<std::pair<int, char>> expected{{11, 'Q'}, {29, 'O'}, {13, 'U'}, {27, 'L'}, {15, 'E'},
                                                   {25, 'I'}, {17, 'N'}, {23, 'R'}, {19, 'D'}, {21, 'A'}};
  EXPECT_EQ(landingsOf("QUENDARILO"), expected);
}

TEST(Title, WordLengthsFillTheirOwnColumns) {
  struct Case {
    std::string word;
    std::vector<int> columnsInOrder;
  };
  const Case cases[] = {
      {"ABCDEFGHIJKLMNOPQRST", {1, 39, 3, 37, 5, 35, 7, 33, 9, 31, 11, 29, 13, 27, 15, 25, 17, 23, 19, 21}},
      {"ODD", {19, 23, 21}},  // odd lengths are centred on column 21
      {"X", {21}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    const auto landings = landingsOf(c.word);
    std::vector<int> columns;
    for (const auto& landing : landings) columns.push_back(landing.first);
    EXPECT_EQ(columns, c.columnsInOrder);
    // Read left to right, the row spells the word.
    std::string spelled;
    for (const auto& [column, ch] : std::map<int, char>(landings.begin(), landings.end())) spelled += ch;
    EXPECT_EQ(spelled, c.word);
  }
}

TEST(Title, WithoutAKeyTheWholeSequencePlaysAndEndsOnABlankScreen) {
  ScreensFixture f;
  std::vector<std::string> seen;
  const std::vector<std::string> credits{
      "BRINDLE WORKS",    "Written by",  "Dorn V. Hale",        "Music by KESTREL SOUND",
      "with Mira Tallow", "Assisted by", "Edda P. Varnum-Hale", "May the best player win!"};
  f.observe = [&](const machine::Console&) {
    for (const std::string& text : credits) {
      if ((seen.empty() || seen.back() != text) && f.headless.shows(text) &&
          std::find(seen.begin(), seen.end(), text) == seen.end()) {
        seen.push_back(text);
      }
    }
  };
  f.game.playTitle();
  EXPECT_EQ(seen, credits);
  EXPECT_FALSE(f.machine().timerIsOn());
  EXPECT_EQ(f.console().width(), 40);
  EXPECT_EQ(f.console().activePage(), 0);
  EXPECT_EQ(f.console().visualPage(), 0);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(f.row(0, row), std::string(40, ' ')) << row;
}

TEST(Title, ATwentyOneLetterWordEndsTheProgramWithANotice) {
  ScreensFixture f;
  f.game.titleWord = "ABCDEFGHIJKLMNOPQRSTU";
  EXPECT_THROW(f.game.playTitle(), machine::ProgramEnd);
  for (int row = 1; row <= 25; ++row) {
    const std::string expected =
        row == 10 ? std::string(8, ' ') + "NAME OF PROGRAM TO LONG" + std::string(9, ' ') : std::string(40, ' ');
    EXPECT_EQ(f.row(0, row), expected) << row;
  }
  EXPECT_EQ(f.console().cursorRow(), 11);
}

// A key ends the sequence at the next tick of the once-a-second timer,
// wherever it is; only that key is taken, one typed with it stays for setup.
TEST(Title, AKeySkipsToSetupWithinASecond) {
  struct Case {
    const char* when;
    std::string shown;
  };
  const Case cases[] = {
      {"during the letters", "Q"},
      {"while the credits scroll", "Dorn V. Hale"},
      {"on the last screen", "May the best player win!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    ScreensFixture f;
    std::optional<Nanos> shownAt;
    f.observe = [&](const machine::Console&) {
      if (!shownAt && f.headless.shows(c.shown)) shownAt = f.headless.now();
    };
    f.typeOnceShown(c.shown, {letter('3'), letter('4')});
    EXPECT_THROW(f.game.playTitle(), TitleSkipped);
    ASSERT_TRUE(shownAt);
    EXPECT_LE(f.headless.now() - (*shownAt + kReactionTime), 1s);
    EXPECT_FALSE(f.machine().timerIsOn());
    EXPECT_TRUE(f.headless.shows(c.shown));  // it stopped where it was
    EXPECT_EQ(f.machine().pollKey(), "4");
  }
}

// Each credit line, the first time it shows on page 0: its row and column,
// the colour of every character (as runs of one colour), and where the line
// shown before it has scrolled to by then. A line printed on row 24 is seen
// on row 23: its new line scrolls the page.
TEST(Title, CreditsAppearOnTheirRowsColumnsAndColours) {
  struct Run {
    std::string text;
    int colour;
  };
  struct Credit {
    std::vector<Run> runs;
    int row;
    int column;
    int earlierRow;  // the row of the line before it now, 0 when gone
  };
  const std::vector<Credit> credits = {
      {{{"by", 7}}, 15, 17, 0},
      {{{"BRINDLE WORKS", 2}}, 17, 19, 15},
      {{{"Written by", 7}}, 23, 17, 13},
      {{{"Dorn V. Hale", 1}}, 23, 19, 20},
      {{{"Music by ", 7}, {"KESTREL SOUND", 14}}, 23, 17, 12},
      {{{"with ", 7}, {"Mira Tallow", 1}}, 23, 19, 20},
      {{{"Assisted by", 7}}, 23, 17, 12},
      {{{"Edda P. Varnum-Hale", 5}}, 23, 19, 20},
      {{{"May the best player win!", 7}}, 10, 14, 0},
  };
  const auto textOf = [](const Credit& credit) {
    std::string text;
    for (const Run& run : credit.runs) text += run.text;
    return text;
  };
  // Where a text stands on page 0 once the letters are down: row and column, or {0, 0}.
  ScreensFixture f;
  const auto find = [&f](const std::string& text) {
    for (int row = 11; row <= 25; ++row) {
      const std::size_t at = f.row(0, row).find(text);
      if (at != std::string::npos) return std::pair<int, int>{row, static_cast<int>(at) + 1};
    }
    return std::pair<int, int>{0, 0};
  };
  struct Seen {
    int row = 0;
    int column = 0;
    std::vector<int> colours;
    int earlierRow = 0;
  };
  std::vector<std::optional<Seen>> seen(credits.size());
  f.observe = [&](const machine::Console& c) {
    for (std::size_t i = 0; i < credits.size(); ++i) {
      if (seen[i]) continue;
      const std::string text = textOf(credits[i]);
      auto [row, column] = find(text);
      // The last line stands alone on row 10, where the title was.
      if (row == 0 && i + 1 == credits.size() && c.rowText(0, 10).find(text) != std::string::npos) {
        row = 10;
        column = static_cast<int>(c.rowText(0, 10).find(text)) + 1;
      }
      if (row == 0) continue;
      Seen now{row, column, {}, i == 0 ? 0 : find(textOf(credits[i - 1])).first};
      for (std::size_t k = 0; k < text.size(); ++k) {
        now.colours.push_back(c.cell(0, row, column + static_cast<int>(k)).attr);
      }
      seen[i] = now;
    }
  };
  f.game.playTitle();

  for (std::size_t i = 0; i < credits.size(); ++i) {
    const Credit& credit = credits[i];
    SCOPED_TRACE(textOf(credit));
    ASSERT_TRUE(seen[i].has_value());
    EXPECT_EQ(seen[i]->row, credit.row);
    EXPECT_EQ(seen[i]->column, credit.column);
    EXPECT_EQ(seen[i]->earlierRow, credit.earlierRow);
    std::vector<int> colours;
    for (const Run& run : credit.runs) colours.insert(colours.end(), run.text.size(), machine::makeAttr(run.colour, 0));
    EXPECT_EQ(seen[i]->colours, colours);
  }
}

}  // namespace
}  // namespace quendarilo::testing

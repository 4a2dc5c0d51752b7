// The display options and the terminal mends on a real terminal: marks on a
// terminal without colours and through a whole game, each palette as the
// terminal reads its colours, and Ctrl-S during play.
#include <gtest/gtest.h>

#include <termios.h>

#include <array>
#include <fstream>
#include <set>

#include "e2e_driver/session.h"

namespace quendarilo::e2e {
namespace {

constexpr char32_t kBoardCorner = U'\u250C';
constexpr char32_t kHole = U'\u25A0';

pty::Options onTerminal(const std::string& term) {
  pty::Options options;
  options.term = term;
  return options;
}

// Setup and roll-off for two read from the text alone (a terminal without
// colours), up to the board with its first roll prompt.
void reachTheBoard(GameSession& session) {
  session.skipTitle();
  session.waitUntil([&] { return session.countQuestionShown(); }, "the player count question");
  session.type("2");
  for (const char* name : {"ann\r", "bob\r"}) {
    const std::string number = name[0] == 'a' ? "1" : "2";
    session.waitUntil([&] { return session.view().text(12, 9, 24) == "Enter name of player # " + number; },
                      "name prompt " + number);
    session.type(name);
  }
  std::string answered;
  for (int roll = 0; roll < 10; ++roll) {
    bool board = false;
    session.waitUntil(
        [&] {
          const ConsoleView view = session.view();
          const bool prompt = view.text(23, 14, 15) == "<Press any key>";
          board = prompt && view.glyph(1, 1) == kBoardCorner;
          const std::string rollLine = view.text(21, 2, 37);
          return board || (prompt && rollLine.find("Roll!") != std::string::npos && rollLine != answered);
        },
        "a roll prompt");
    if (board) return;
    answered = session.view().text(21, 2, 37);
    session.type("r");
  }
  session.fail("no board after the roll-off");
}

// Rows 1 to 19 of the terminal: the board's frame and field.
std::string boardText(const pty::PtyTerminal& terminal) {
  std::string text;
  for (int row = 0; row < 19; ++row) {
    std::u32string line;
    for (int column = 0; column < 38; ++column) line += terminal.cell(row, column).glyph();
    text += encodeUtf8(line) + "\n";
  }
  return text;
}

TEST(Marks, OnATerminalWithoutColoursEverySeatsMarblesDiffer) {
  const std::filesystem::path golden = goldenFile("terminal_board_marks_vt100");
  // Asked for, and by default on a terminal with no colours: the same board.
  for (const bool asked : {true, false}) {
    SCOPED_TRACE(asked ? "--marks" : "no option");
    GameSession session(asked ? std::vector<std::string>{QUENDARILO_FAST, "--marks"}
                              : std::vector<std::string>{QUENDARILO_FAST},
                        1, onTerminal("vt100"));
    reachTheBoard(session);
    const ConsoleView view = session.view();
    std::set<char32_t> marks;
    for (int seat = 1; seat <= 4; ++seat) {
      std::set<char32_t> ofSeat;
      for (int marble = 1; marble <= 4; ++marble) {
        const auto [row, column] = cellPlace(baseCell(seat, marble));
        ofSeat.insert(view.glyph(row, column));
      }
      EXPECT_EQ(ofSeat.size(), 1U) << "seat " << seat;
      marks.insert(*ofSeat.begin());
    }
    EXPECT_EQ(marks.size(), 4U) << session.terminal().screenText();
    EXPECT_EQ(marks.count(kHole), 0U);
    const auto [centreRow, centreColumn] = cellPlace(kCellCount);
    EXPECT_EQ(view.glyph(centreRow, centreColumn), kHole) << "the empty holes stay";

    session.terminal().drain(pty::Millis(100));
    const std::string actual = boardText(session.terminal());
    std::filesystem::path actualPath = golden;
    actualPath += ".actual";
    if (readFile(golden) != actual) {
      std::ofstream(actualPath, std::ios::binary) << actual;
      ADD_FAILURE() << golden << " is missing or differs; the screen is in " << actualPath << ":\n" << actual;
    } else {
      std::filesystem::remove(actualPath);
    }
  }
}

TEST(Marks, AWholeGameKeepsTheBoardAsTheRulesHaveIt) {
  GameSession session({QUENDARILO_FAST, "--marks"}, 12, pty::Options{}, true);
  session.skipTitle();
  session.startGame({"ann", "bob", "cy"});
  session.pressFunctionKey(3);
  session.playToTheEnd();
  EXPECT_EQ(session.model().places().size(), 3U);
  session.type("y");
  session.waitUntil([&] { return session.view(80).text(23, 30, 21) == " << Press any key >> "; }, "the closing notice");
  session.type("x");
  EXPECT_EQ(session.terminal().waitForExit(), (pty::ExitStatus{true, 0}));
}

// The name dialog of four players shows the four seat colours (the prompt of
// player n in the colour of seat n) and white for the frame.
struct NamePages {
  std::vector<std::string> text;
  std::vector<std::array<int, 2>> colours;  // prompt, frame: as libvterm reads them
};

NamePages namePages(const std::string& palette) {
  GameSession session({QUENDARILO_FAST, "--palette", palette}, 1, pty::Options{});
  session.skipTitle();
  session.waitUntil([&] { return session.countQuestionShown(); }, "the player count question");
  session.type("4");
  NamePages pages;
  for (int player = 1; player <= 4; ++player) {
    const std::string prompt = "Enter name of player # " + std::to_string(player);
    // The whole page: the prompt and its cleared input row.
    session.waitUntil(
        [&] { return session.view().text(12, 9, 24) == prompt && session.view().text(14, 9, 3) == ">  "; }, prompt);
    session.terminal().drain(pty::Millis(150));
    pages.text.push_back(session.terminal().screenText());
    pages.colours.push_back({session.view().cell(12, 9).foreground, session.view().cell(10, 7).foreground});
    session.type("p\r");
  }
  return pages;
}

TEST(Palette, ExactAndTerminalShowTheSamePageInTheirOwnColours) {
  const NamePages exact = namePages("exact");
  const NamePages theme = namePages("terminal");
  ASSERT_EQ(exact.text.size(), theme.text.size());
  for (std::size_t page = 0; page < exact.text.size(); ++page) {
    EXPECT_EQ(exact.text[page], theme.text[page]) << "the prompt of player " << page + 1;
  }
  // xterm-256color: the exact palette from the colour cube (blue 0000AF, green
  // 00AF00, red AF0000, magenta AF00AF, white FFFFFF), the theme's own ANSI
  // blue, green, red, magenta and bright white.
  const std::vector<std::array<int, 2>> exactColours = {{19, 231}, {34, 231}, {124, 231}, {127, 231}};
  const std::vector<std::array<int, 2>> themeColours = {{4, 15}, {2, 15}, {1, 15}, {5, 15}};
  EXPECT_EQ(exact.colours, exactColours);
  EXPECT_EQ(theme.colours, themeColours);
}

TEST(Palette, ReadableLiftsTheDarkSeatColoursOnly) {
  const NamePages exact = namePages("exact");
  const NamePages readable = namePages("readable");
  ASSERT_EQ(exact.text.size(), readable.text.size());
  for (std::size_t page = 0; page < exact.text.size(); ++page) {
    EXPECT_EQ(exact.text[page], readable.text[page]) << "the prompt of player " << page + 1;
  }
  // xterm-256color: blue 5F5FFF, green as exact (00AF00), red FF0000, magenta
  // D700D7, each the nearest entry with a contrast of 4.5:1 on black; white stays.
  const std::vector<std::array<int, 2>> readableColours = {{63, 231}, {34, 231}, {196, 231}, {164, 231}};
  EXPECT_EQ(readable.colours, readableColours);
}

TEST(FlowControl, CtrlSChangesNothingAndTheModesComeBack) {
  GameSession session(QUENDARILO_FAST, 3);
  pty::PtyTerminal& terminal = session.terminal();
  ASSERT_NE(terminal.modesBefore().c_iflag & IXON, 0U) << "the pty starts with flow control on";
  session.skipTitle();
  session.waitUntil([&] { return session.countQuestionShown(); }, "the player count question");
  EXPECT_EQ(terminal.modesNow().c_iflag & IXON, 0U) << "flow control is off while the game runs";
  // With flow control on, the terminal would stop showing anything from here.
  session.type("\x13");
  session.startGame({"ann", "bob"});
  const int seat = session.promptedSeat();
  session.type("\x13");
  terminal.drain(pty::Millis(300));
  EXPECT_EQ(session.promptedSeat(), seat) << "Ctrl-S stopped the die";
  session.awaitRollPrompt();
  EXPECT_NE(session.rollDie() + session.rollsUnseen(), 0);

  session.pressFunctionKey(10);
  session.waitUntil([&] { return session.view().text(13, 15, 12) == "Quit  (Y/N)?"; }, "the quit question");
  session.type("y");
  session.waitUntil([&] { return session.view(80).text(23, 30, 21) == " << Press any key >> "; }, "the closing notice");
  session.type("x");
  EXPECT_EQ(terminal.waitForExit(), (pty::ExitStatus{true, 0}));
  EXPECT_TRUE(pty::sameModes(terminal.modesBefore(), terminal.modesNow()))
      << pty::describeModes(terminal.modesBefore()) << " became " << pty::describeModes(terminal.modesNow());
}

}  // namespace
}  // namespace quendarilo::e2e

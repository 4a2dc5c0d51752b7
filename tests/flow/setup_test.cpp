#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "machine/console.h"
#include "machine/cp437.h"
#include "support/fixture.h"
#include "support/games_support.h"
#include "support/golden.h"

namespace quendarilo::testing {
namespace {

using machine::functionKey;
using machine::Key;
using machine::makeAttr;
using machine::Nanos;
namespace code = machine::code;

constexpr auto kPacingUnit = std::chrono::microseconds(1500);
// "O2 L8 G G" holds the game up until its last note is about to end.
constexpr auto kErrorSound = std::chrono::microseconds(250000 + 218750);

// The name dialog on its own: board tables loaded, the count already given.
struct NameEntry : ::testing::Test, GameFixture {
  // What the message row showed while an error message was up.
  std::string messageRow;
  int messageAttr = -1;
  std::optional<Nanos> messageShownAt;
  std::optional<Nanos> messageGoneAt;

  void SetUp() override {
    game.state.seatCount = kSeats;
    game.state.marbleCount = kMarbles;
    game.loadColourTable();
    machine().selectPages(setupPage, coverPage);
    headless.setPresentHook([this](const machine::Console& c) {
      const std::string row = c.rowText(setupPage, 20);
      const bool shown = row.find("- ") != std::string::npos;
      if (shown && !messageShownAt) {
        messageShownAt = headless.now();
        messageRow = row;
        messageAttr = c.cell(setupPage, 20, static_cast<int>(row.find('-')) + 1).attr;
      } else if (!shown && messageShownAt && !messageGoneAt) {
        messageGoneAt = headless.now();
      }
    });
  }

  // Types keys one a millisecond, as a person (or a paste) would, without overflowing the key buffer.
  void typeSlowly(const std::string& keys) {
    for (char c : keys) {
      typedAt += std::chrono::milliseconds(1);
      headless.pressAt(typedAt, Key::ordinary(static_cast<std::uint8_t>(c)));
    }
  }

  // Runs the dialog for `players` players; true when it stopped waiting for a key.
  bool askNames(int players) {
    game.state.playerCount = players;
    try {
      game.askPlayerNames();
    } catch (const headless::ScriptStalled&) {
      return true;
    }
    return false;
  }

  std::string rowAt(int rowNumber, int column, std::size_t length) const {
    return row(setupPage, rowNumber).substr(static_cast<std::size_t>(column - 1), length);
  }

  Nanos typedAt{0};
};

struct NameCase {
  std::string typed;
  std::string name;     // what seatName holds when accepted
  std::string message;  // else the error shown
  int messageColumn;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << '"' << c.typed << '"'; }

class NameCases : public NameEntry, public ::testing::WithParamInterface<NameCase> {};

TEST_P(NameCases, NameIsCheckedAndStoredInUpperCase) {
  const NameCase& c = GetParam();
  typeSlowly(c.typed + "\r");
  ASSERT_TRUE(askNames(3));  // stops at the next prompt

  if (c.message.empty()) {
    EXPECT_EQ(game.state.seatName[1], c.name);
    EXPECT_EQ(rowAt(12, 9, 24), "Enter name of player # 2");
    EXPECT_FALSE(messageShownAt);
    EXPECT_TRUE(headless.tones().empty());
    return;
  }
  // The same player is asked again, with a fresh input row and a blank message row.
  EXPECT_EQ(game.state.seatName[1], "");
  EXPECT_EQ(rowAt(12, 9, 24), "Enter name of player # 1");
  EXPECT_EQ(rowAt(14, 9, 25), ">" + std::string(24, ' '));
  EXPECT_EQ(row(setupPage, 20).substr(4, 35), std::string(35, ' '));

  ASSERT_TRUE(messageShownAt);
  EXPECT_EQ(messageRow.find(c.message), static_cast<std::size_t>(c.messageColumn - 1));
  EXPECT_EQ(messageAttr, makeAttr(23, 0)) << "blinking light grey";
  ASSERT_EQ(headless.tones().size(), 2U);
  EXPECT_NEAR(headless.tones()[0].frequencyHz, 396.0, 0.01);
  ASSERT_TRUE(messageGoneAt);
  // The error sound and the pause, and the few units the drawing that blanks
  // the rows again takes.
  EXPECT_GE(*messageGoneAt - *messageShownAt, kErrorSound + 800 * kPacingUnit);
  EXPECT_LE(*messageGoneAt - *messageShownAt, kErrorSound + 810 * kPacingUnit);
}

const std::string kTooMany = "- To many letters! -";
const std::string kEmpty = "- Enter at least one letter! -";

INSTANTIATE_TEST_SUITE_P(
    Names, NameCases,
    ::testing::Values(NameCase{"ABCDEFGH", "ABCDEFGH", "", 0}, NameCase{"abcdefghi", "", kTooMany, 11},
                      NameCase{"", "", kEmpty, 6}, NameCase{"    ", "", kEmpty, 6}, NameCase{"ann", "ANN", "", 0},
                      NameCase{"x", "X", "", 0}, NameCase{"Ol' b-52", "OL' B-52", "", 0},
                      // What the line input gives: from the first non-blank to the first comma.
                      NameCase{"   bo b,jr", "BO B", "", 0}, NameCase{",abc", "", kEmpty, 6},
                      NameCase{"ab,cdefghijk", "AB", "", 0},
                      // Control characters are not typed; Escape erases the line so far.
                      NameCase{"\x01z\x02\t\x7f", "Z", "", 0}, NameCase{"ann\x1b[Aq", "[AQ", "", 0},
                      // Letters beyond a to z stay as typed (code page 437 codes for e acute and a umlaut).
                      NameCase{"\x82\x84z", "\x82\x84Z", "", 0}, NameCase{std::string(255, 'w'), "", kTooMany, 11},
                      NameCase{std::string(300, 'w') + "\b\b\b\b", "", kTooMany, 11}));

TEST_F(NameEntry, TwoPlayersTakeOppositeCornersAndTheSecondIsRed) {
  typeSlowly("ann\r");
  ASSERT_TRUE(askNames(2));
  EXPECT_EQ(rowAt(12, 9, 25), "Enter name of player # 2 ");
  EXPECT_EQ(cell(setupPage, 12, 9).attr, makeAttr(4, 0));

  GameFixture second;
  second.game.state.seatCount = kSeats;
  second.game.loadColourTable();
  second.headless.type("ann\rbob\r");
  second.game.state.playerCount = 2;
  second.game.askPlayerNames();
  EXPECT_EQ(second.game.state.seatName, (std::array<std::string, kSeats + 1>{"", "ANN", "", "BOB", ""}));
}

TEST_F(NameEntry, DialogSitsInItsFrameOnTheSetupPage) {
  ASSERT_TRUE(askNames(4));
  EXPECT_EQ(machine().console().visualPage(), setupPage);
  EXPECT_EQ(cell(setupPage, 10, 7).code, 201);
  EXPECT_EQ(cell(setupPage, 16, 34).code, 188);
  EXPECT_EQ(cell(setupPage, 10, 7).attr, makeAttr(15, 0));
  EXPECT_EQ(rowAt(12, 9, 25), "Enter name of player # 1 ");
  EXPECT_EQ(cell(setupPage, 12, 9).attr, makeAttr(1, 0));
  EXPECT_EQ(rowAt(14, 9, 1), ">");
  for (int n : {1, 2, 3, 4, 5, 6, 7, 10}) EXPECT_TRUE(machine().functionKeyIsOn(n)) << "F" << n;
}

// However a name is typed, the pages hold only codes, every code reaches the
// terminal as a printable glyph, and nothing is written beyond the setup page.
TEST_F(NameEntry, TypedBytesNeverReachTheScreenRaw) {
  std::string everyByte;
  for (int code = 1; code < 256; ++code) {
    if (code != code::kEnter && code != code::kEscape && code != code::kBackspace) everyByte += static_cast<char>(code);
  }
  typeSlowly(everyByte + "\r");
  ASSERT_TRUE(askNames(2));
  EXPECT_EQ(game.state.seatName[1], "") << "too long a line is refused";

  const auto printable = [](char32_t glyph) {
    return glyph >= 0x20 && glyph != 0x7F && !(glyph >= 0x80 && glyph < 0xA0);
  };
  for (int r = 1; r <= machine::kRows; ++r) {
    for (int column = 1; column <= 40; ++column) {
      const char32_t glyph = machine::cp437ToUnicode(cell(setupPage, r, column).code);
      EXPECT_TRUE(printable(glyph)) << r << "," << column << " shows U+" << std::hex << static_cast<int>(glyph);
    }
  }
  for (int page = 0; page < machine::kPageCount; ++page) {
    if (page == setupPage) continue;
    for (int r = 1; r <= machine::kRows; ++r) {
      for (int column = 1; column <= machine::kMaxColumns; ++column) {
        ASSERT_EQ(cell(page, r, column), machine::Cell{}) << "page " << page << " " << r << "," << column;
      }
    }
  }
}

// A name typed past the width of the box: the field takes what fits inside
// it, the frame and everything outside stay as they were, the refusal comes
// as for any name too long, and the next prompt starts on a clean row.
TEST(NameField, ThirtyLettersStayInsideTheBox) {
  GameFixture f;
  f.game.state.seatCount = kSeats;
  f.game.loadColourTable();
  f.machine().selectPages(setupPage, coverPage);
  using Rows = std::vector<std::string>;
  const auto rowsOf = [](const machine::Console& c) {
    Rows rows;
    for (int r = 1; r <= machine::kRows; ++r) rows.push_back(c.rowText(setupPage, r));
    return rows;
  };
  Rows prompt;  // the first prompt before any key
  Rows typed;   // the last page before Enter
  bool refused = false;
  f.headless.setPresentHook([&](const machine::Console& c) {
    if (prompt.empty() && c.cursorVisible()) prompt = rowsOf(c);
    if (c.cursorVisible() && c.rowText(setupPage, 12).find("# 1") != std::string::npos) typed = rowsOf(c);
    refused = refused || c.rowText(setupPage, 20).find("- To many letters! -") != std::string::npos;
  });
  // One key a millisecond, so the screen is shown between them.
  const std::string keys = std::string(30, 'x') + "\rann\r";
  for (std::size_t i = 0; i < keys.size(); ++i) {
    f.headless.pressAt(std::chrono::milliseconds(1 + static_cast<int>(i)), Key::ordinary(static_cast<std::uint8_t>(keys[i])));
  }
  f.game.state.playerCount = 2;
  EXPECT_THROW(f.game.askPlayerNames(), headless::ScriptStalled);  // waits at the second prompt
  f.headless.setPresentHook(nullptr);

  ASSERT_EQ(prompt.size(), 25U);
  ASSERT_EQ(typed.size(), 25U);
  EXPECT_EQ(typed[13].substr(8, 26), ">" + std::string(23, 'x') + " \xBA") << "the letters end inside the frame";
  for (std::size_t r = 0; r < 25; ++r) {
    Rows::value_type expected = prompt[r];
    if (r == 13) expected.replace(9, 23, std::string(23, 'x'));
    EXPECT_EQ(typed[r], expected) << "row " << r + 1;
  }
  EXPECT_TRUE(refused);
  EXPECT_EQ(f.game.state.seatName[1], "ANN");

  // The second prompt: a clean input row, and nothing outside the box.
  const Rows next = rowsOf(f.console());
  EXPECT_EQ(next[11].substr(8, 24), "Enter name of player # 2");
  EXPECT_EQ(next[13].substr(8, 26), ">" + std::string(24, ' ') + "\xBA");
  for (std::size_t r = 0; r < 25; ++r) {
    const bool boxRow = r >= 9 && r <= 15;
    EXPECT_EQ(next[r].substr(0, 6), std::string(6, ' ')) << "row " << r + 1;
    EXPECT_EQ(next[r].substr(34), std::string(6, ' ')) << "row " << r + 1;
    if (!boxRow && r != 19) {
      EXPECT_EQ(next[r], std::string(40, ' ')) << "row " << r + 1;
    }
  }
  EXPECT_EQ(next[19], std::string(40, ' '));
}

// The count dialog from a full setup; the run stops where the script ends.
struct PlayerCount : ::testing::Test, GameFixture {};

TEST_F(PlayerCount, OnlyTwoThreeAndFourAnswerAndOthersAreIgnoredSilently) {
  for (const Key key : {Key::ordinary('1'), Key::ordinary('5'), Key::ordinary('0'), Key::ordinary('9'),
                        Key::ordinary('a'), Key::ordinary(' '), Key::ordinary(code::kEnter),
                        Key::ordinary(code::kEscape), functionKey(8), functionKey(1), Key::ordinary('-')}) {
    headless.press(key);
  }
  playUntilScriptEnds();
  EXPECT_EQ(game.state.playerCount, 0);
  EXPECT_EQ(row(setupPage, 13).substr(8, 24), "How many PLAYERS  (2-4)?");
  EXPECT_EQ(cell(setupPage, 13, 9).attr, makeAttr(15, 0));
  EXPECT_EQ(cell(setupPage, 11, 7).attr, makeAttr(2, 0));
  EXPECT_EQ(row(setupPage, 20), std::string(40, ' ')) << "no message for a wrong key";
  EXPECT_TRUE(headless.tones().empty());
  EXPECT_EQ(machine().console().visualPage(), setupPage);
}

TEST(PlayerCountAnswers, EachCountIsTaken) {
  for (int count : {2, 3, 4}) {
    SCOPED_TRACE(count);
    GameFixture f;
    f.headless.type("7");
    f.headless.type(std::to_string(count));
    f.playUntilScriptEnds();
    EXPECT_EQ(f.game.state.playerCount, count);
    EXPECT_EQ(f.row(setupPage, 12).substr(8, 24), "Enter name of player # 1");
  }
}

// A game that has been played in: every kind of value changed, traps bound.
void dirty(GameFixture& f, bool& handlerRan) {
  GameState& s = f.game.state;
  s.seatCount = 3;
  s.playerCount = 4;
  s.seatName = {"", "A", "B", "C", "D"};
  s.seatColour[2] = 9;
  s.marblePos[1][1] = 5;
  s.cellScreen[1].row = 1;
  s.lastMarble[4] = 3;
  s.seatFinished[2] = 1;
  s.curSeat = 2;
  s.dieValue = 6;
  s.rolledSix = 1;
  s.curMarble = 4;
  s.marbleMovable[3] = 1;
  s.marbleMoveKind[3] = TrackMove;
  s.movableCount = 1;
  s.bestRoll = 6;
  s.firstSeat = 2;
  s.gameOver = 1;
  s.afterGame = 1;
  s.finishedCount = 2;
  s.marblesHome = 4;
  s.soundDisabled = s.diceSoundOff = s.marbleSoundOff = s.errorSoundOff = 1;
  s.helpShowing = s.helpBuilt = 1;
  s.msgRow = 3;
  s.msg = "old";
  s.pauseCount = 900;
  s.underColour = 4;
  s.underChar = 115;
  for (int n = 1; n <= 10; ++n) {
    f.machine().onFunctionKey(n, [&handlerRan] { handlerRan = true; });
    f.machine().functionKeyOn(n);
  }
  f.machine().onTimer(1, [&handlerRan] { handlerRan = true; });
  f.machine().timerOn();
}

TEST(GameRestart, LeavesNothingOfTheLastGameBehind) {
  GameFixture fresh;
  fresh.playUntilScriptEnds();  // waits at the count question

  GameFixture played;
  bool handlerRan = false;
  dirty(played, handlerRan);
  // The menu keys are on at the count question: a bound handler would run now.
  for (int n = 1; n <= 10; ++n) played.headless.press(functionKey(n));
  played.playUntilScriptEnds();

  EXPECT_TRUE(played.game.state == fresh.game.state);
  EXPECT_EQ(played.game.state.soundDisabled + played.game.state.diceSoundOff + played.game.state.marbleSoundOff +
                played.game.state.errorSoundOff,
            0);
  EXPECT_EQ(played.game.state.lastMarble, (SeatTable{0, 1, 1, 1, 1}));
  EXPECT_EQ(played.game.state.seatCount, 4);
  EXPECT_FALSE(handlerRan);
  EXPECT_FALSE(played.machine().timerIsOn());
}

TEST(GameRestart, SeedsTheDieFromTheClockSeconds) {
  const auto firstRandom = [](int secondsOfDay) {
    GameFixture f;
    f.headless.setSecondsOfDay(secondsOfDay);
    f.playUntilScriptEnds();
    return f.machine().randomUnit();
  };
  EXPECT_EQ(firstRandom(12 * 3600 + 37), firstRandom(18 * 3600 + 5 * 60 + 37));  // hh:mm:37 both
  EXPECT_NE(firstRandom(12 * 3600 + 37), firstRandom(12 * 3600 + 38));
}

// What the player sees at one present of setup, and which page is drawn on.
struct SetupStep {
  int visual;
  int active;
  std::string shows;
  friend bool operator==(const SetupStep&, const SetupStep&) = default;
  friend std::ostream& operator<<(std::ostream& out, const SetupStep& step) {
    return out << "{visual " << step.visual << ", active " << step.active << ", " << step.shows << "}";
  }
};

// The visible page in a word: the screens of setup tell themselves apart by
// their texts, the help page by its number, the board by its frame's corner.
std::string seen(const machine::Console& c) {
  const int page = c.visualPage();
  const auto shows = [&](const char* text) {
    for (int r = 1; r <= machine::kRows; ++r) {
      if (c.rowText(page, r).find(text) != std::string::npos) return true;
    }
    return false;
  };
  if (shows("One moment please...")) return "cover";
  if (shows("How many PLAYERS")) return "count";
  if (shows("Enter name of player")) return "names";
  if (shows("to see who goes first")) return "roll-off";
  bool blank = true;
  for (int r = 1; r <= machine::kRows; ++r) blank = blank && c.rowText(page, r) == std::string(40, ' ');
  if (blank) return "blank";
  if (page == helpPage) return "help";
  if (page == boardPage && c.cell(boardPage, 1, 1).code == 218) return "board";
  return "something else";
}

// From the restart to the board: every present's visible and active page,
// a step recorded whenever either or what shows changes.
TEST(SetupPages, TheCoverPageHidesEveryDrawingUntilItsScreenIsWhole) {
  GameFixture f;
  std::vector<SetupStep> steps;
  std::string boardWhenCountShown;
  Player player(f);
  player.playerCount = 2;
  player.nextFace = faces({3, 5});  // the roll-off; the first roll on the board stops the run
  player.everyPresent = [&](const machine::Console& c) {
    const SetupStep step{c.visualPage(), c.activePage(), seen(c)};
    if (steps.empty() || !(steps.back() == step)) steps.push_back(step);
    if (step.shows == "count" && boardWhenCountShown.empty()) boardWhenCountShown = f.headless.dumpPage(boardPage);
  };
  EXPECT_THROW(f.game.newGameRestart(), StopRun);

  // The cleared screen; the cover while the instruction pages and then the
  // board are drawn behind it; the count question and the name dialog only
  // once they are whole; the roll-off; the blank cover while the help page
  // is drawn; the help page; the board, waiting for the first roll.
  const std::vector<SetupStep> expected{
      {boardPage, boardPage, "blank"},
      {coverPage, firstInstructionPage, "cover"},
      {coverPage, firstInstructionPage + 1, "cover"},
      {coverPage, firstInstructionPage + 2, "cover"},
      {coverPage, boardPage, "cover"},
      {setupPage, setupPage, "count"},
      {setupPage, setupPage, "names"},
      {setupPage, setupPage, "roll-off"},
      {coverPage, helpPage, "blank"},
      {helpPage, helpPage, "help"},
      {boardPage, boardPage, "board"},
  };
  EXPECT_EQ(steps, expected);
  // By the time the cover gives way to the count question, the board behind
  // it is whole.
  expectMatchesGolden("board", boardWhenCountShown);
}

}  // namespace
}  // namespace quendarilo::testing

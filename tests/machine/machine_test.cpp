/*
 * Drives a Machine the way a game would, with the headless host supplying keys, screen and clock,
 * and checks line input, traps, pacing, random numbers and logging. A test queues key presses for
 * now or for a later moment, calls the machine, then reads back the screen, the clock and what its
 * handlers recorded. The host's clock moves with the machine's waits, not with real time, so
 * durations can be compared exactly. Handlers run inside machine calls such as pollKey and
 * pauseUnits, so a press has no effect until such a call is made.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "hosts/headless/headless.h"

namespace quendarilo::machine {
namespace {

using headless::Headless;
using headless::ScriptStalled;

using std::chrono::microseconds;
using std::chrono::milliseconds;

// GoogleTest builds a new fixture for each test, so the clock starts at zero with no keys, traps
// or settings left over. The pacing unit is 1 ms, which makes pauseUnits(n) last n milliseconds.
// headless must stay declared before machine, since the reference is taken from it.
struct MachineTest : ::testing::Test {
  Headless headless{milliseconds(1)};
  Machine& machine = headless.machine();
};

TEST_F(MachineTest, PollKeyReturnsOrdinaryAndExtendedKeysWithoutWaiting) {
  EXPECT_EQ(machine.pollKey(), "");
  headless.press(Key::ordinary('a'));
  headless.press(Key::extended(scan::kPageDown));
  headless.press(Key::ordinary(code::kEnter));
  const auto before = headless.now();
  EXPECT_EQ(machine.pollKey(), "a");
  // An extended key reads as two characters, a NUL and the scan code. The explicit length 2 is
  // needed because a plain C string would end at the NUL.
  EXPECT_EQ(machine.pollKey(), std::string("\0\x51", 2));
  EXPECT_EQ(machine.pollKey(), "\r");
  EXPECT_EQ(machine.pollKey(), "");
  EXPECT_EQ(headless.now(), before);
}

TEST_F(MachineTest, AnEmptyPollLoopSleepsInsteadOfSpinning) {
  headless.pressAt(std::chrono::seconds(3), Key::ordinary('k'));
  int polls = 0;
  while (machine.pollKey().empty()) ++polls;
  EXPECT_GE(headless.now(), std::chrono::seconds(3));
  // Fewer than 200 polls over 3 s means an empty poll rests 15 ms or more on average.
  EXPECT_LT(polls, 200);  // a spinning loop would poll millions of times
}

struct LineCase {
  const char* typed;
  const char* value;
};

class InputLineTest : public MachineTest, public ::testing::WithParamInterface<LineCase> {};

// Leading blanks are dropped and a comma ends the value, but blanks before the comma stay: "a b
// ,c" gives "a b ". Editing happens first, so in "abc\bd" the backspace takes the c and leaves
// "abd", and Escape discards what came before it. Other control characters add nothing.
TEST_P(InputLineTest, ValueRunsFromFirstNonBlankToFirstComma) {
  headless.type(GetParam().typed);
  headless.press(Key::ordinary(code::kEnter));
  EXPECT_EQ(machine.inputLine(">"), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Lines, InputLineTest,
                         ::testing::Values(LineCase{"  abc,def", "abc"}, LineCase{"", ""}, LineCase{"   ", ""},
                                           LineCase{",abc", ""}, LineCase{"a b ,c", "a b "},
                                           LineCase{"abc\bd", "abd"}, LineCase{"abc\x1bxy", "xy"},
                                           LineCase{"\b\bq", "q"}, LineCase{"a\x01\x7f\tb", "ab"}));

TEST_F(MachineTest, InputLineEchoesAndEditsOnScreen) {
  machine.locate(14, 9);
  headless.type("abcd");
  headless.press(Key::extended(scan::kLeft));
  headless.press(Key::ordinary(code::kBackspace));
  headless.press(Key::ordinary(code::kEnter));
  // Left erases just as Backspace does, so "abcd" loses two characters. If Left merely moved the
  // cursor, the Backspace would take the c and leave "abd".
  EXPECT_EQ(machine.inputLine(">"), "ab");
  // Offset 8 is column 9, where the prompt was put. The text follows in columns 10 and 11, the
  // erased cells are blank again, and the cursor rests at column 12 on the same row, as Enter
  // starts no new line.
  EXPECT_EQ(machine.console().rowText(0, 14).substr(8, 6), ">ab   ");
  EXPECT_EQ(machine.console().cursorRow(), 14);
  EXPECT_EQ(machine.console().cursorColumn(), 12);
  EXPECT_FALSE(machine.console().cursorVisible());
}

TEST_F(MachineTest, InputLineKeepsAtMost255CharactersAndNeverWritesOffThePage) {
  // Typed one key a millisecond: a pasted burst would overflow the key buffer.
  int at = 0;
  const auto typeSlowly = [&](char c, int times) {
    // The counter runs on across calls, so a later batch is timed after the earlier ones and the
    // keys arrive in the order they were queued.
    for (int i = 0; i < times; ++i) headless.pressAt(milliseconds(++at), Key::ordinary(static_cast<std::uint8_t>(c)));
  };
  machine.locate(20, 10);
  typeSlowly('w', 400);
  typeSlowly('\r', 1);
  EXPECT_EQ(machine.inputLine(">").size(), 255U);
  // More backspaces than there are characters: on an empty line they must do nothing, even at the
  // first column of the row.
  typeSlowly('\b', 300);
  typeSlowly('\r', 1);
  machine.locate(24, 1);
  EXPECT_EQ(machine.inputLine(""), "");
}

TEST_F(MachineTest, EscapeErasesALineThatScrolledThePage) {
  machine.locate(24, 30);
  headless.type(std::string(30, 'q'));
  headless.press(Key::ordinary(code::kEscape));
  headless.press(Key::ordinary(code::kEnter));
  EXPECT_EQ(machine.inputLine(""), "");
  // All the rows are searched because a scroll moves the start of the line above the row it was
  // typed on.
  for (int row = 1; row <= 24; ++row) {
    EXPECT_EQ(machine.console().rowText(0, row).find('q'), std::string::npos) << row;
  }
}

TEST_F(MachineTest, FunctionKeyPressedWhileItsTrapIsOffIsNotDeliveredLater) {
  int runs = 0;
  machine.onFunctionKey(1, [&] { ++runs; });
  headless.press(functionKey(1));
  EXPECT_EQ(machine.pollKey(), functionKey(1).text());  // an ordinary extended key
  machine.functionKeyOn(1);
  // The press was already read as an ordinary key above, so switching the trap on finds nothing to
  // run.
  machine.pollKey();
  EXPECT_EQ(runs, 0);

  headless.press(functionKey(1));
  EXPECT_EQ(machine.pollKey(), "");
  EXPECT_EQ(runs, 1);
}

TEST_F(MachineTest, FunctionKeyOffForgetsPendingPresses) {
  int runs = 0;
  machine.onFunctionKey(2, [&] { ++runs; });
  machine.functionKeyOn(2);
  headless.press(functionKey(2));
  headless.press(Key::ordinary('x'));
  // Typed inside a line, the trap waits for Enter; switching it off drops it.
  headless.press(Key::ordinary(code::kEnter));
  machine.functionKeyOff(2);
  EXPECT_EQ(machine.inputLine(""), "x");
  EXPECT_EQ(runs, 0);
}

// The handler records the row as it finds it. "abc " shows that it ran after the whole line was
// typed; run at the moment of the press, it would have seen "ab  ". It has run by the time
// inputLine returns.
TEST_F(MachineTest, TrapsPressedDuringInputLineRunAfterEnter) {
  std::string echoWhenRun = "not run";
  machine.onFunctionKey(3, [&] { echoWhenRun = machine.console().rowText(0, 1).substr(0, 4); });
  machine.functionKeyOn(3);
  headless.type("ab");
  headless.press(functionKey(3));
  headless.type("c\r");
  EXPECT_EQ(machine.inputLine(""), "abc");
  EXPECT_EQ(echoWhenRun, "abc ");
}

// The second press comes at 20 ms, inside the handler's 50 ms pause. A nested run would log depth
// 2; instead the press is kept until the handler ends, and the same pollKey call then runs it a
// second time.
TEST_F(MachineTest, ATrapIsHeldWhileItsHandlerRunsAndAFurtherPressComesAfter) {
  std::vector<std::string> log;
  int depth = 0;
  machine.onFunctionKey(1, [&] {
    ++depth;
    log.push_back("start depth " + std::to_string(depth));
    machine.pauseUnits(50);  // a press of F1 arrives in here
    log.push_back("end");
    --depth;
  });
  machine.functionKeyOn(1);
  headless.press(functionKey(1));
  headless.pressAt(milliseconds(20), functionKey(1));
  machine.pollKey();
  EXPECT_EQ(log, (std::vector<std::string>{"start depth 1", "end", "start depth 1", "end"}));
}

// The hold that keeps a handler from nesting must be lifted even when the handler throws.
// Otherwise the second press would stay held and runs would stop at 1.
TEST_F(MachineTest, AHandlerThatLeavesByExceptionReleasesItsTrap) {
  struct Restart {};
  int runs = 0;
  machine.onFunctionKey(2, [&] {
    ++runs;
    throw Restart{};
  });
  machine.functionKeyOn(2);
  headless.press(functionKey(2));
  EXPECT_THROW(machine.pollKey(), Restart);
  headless.press(functionKey(2));
  EXPECT_THROW(machine.pollKey(), Restart);
  EXPECT_EQ(runs, 2);
}

TEST_F(MachineTest, ATrapOnWithoutAHandlerSwallowsTheKey) {
  machine.functionKeyOn(5);
  headless.press(functionKey(5));
  EXPECT_EQ(machine.pollKey(), "");
}

TEST_F(MachineTest, UnbindAllTrapsMakesFunctionKeysOrdinary) {
  int runs = 0;
  machine.onFunctionKey(10, [&] { ++runs; });
  machine.functionKeyOn(10);
  machine.unbindAllTraps();
  headless.press(functionKey(10));
  // Unbinding switches the trap off as well as dropping its handler. A trap left on without a
  // handler would swallow the key and give an empty string here.
  EXPECT_EQ(machine.pollKey(), functionKey(10).text());
  EXPECT_EQ(runs, 0);
  EXPECT_THROW(machine.functionKeyOn(11), std::out_of_range);
}

// The pause counts 300 units, the handler takes 5000, then the remaining 600 run: 5900 ms in all.
// The handler's time is not counted against the pause.
TEST_F(MachineTest, APauseInterruptedByAHandlerRunsItsRemainingUnitsAfterwards) {
  machine.onFunctionKey(1, [&] { machine.pauseUnits(5000); });  // a handler that takes 5 s
  machine.functionKeyOn(1);
  headless.pressAt(milliseconds(300), functionKey(1));
  const auto start = headless.now();
  machine.pauseUnits(900);
  EXPECT_EQ(headless.now() - start, milliseconds(900 + 5000));
}

TEST_F(MachineTest, PauseOfZeroOrLessReturnsAtOnce) {
  machine.pauseUnits(0);
  machine.pauseUnits(-5);
  EXPECT_EQ(headless.now(), Nanos{0});
}

TEST_F(MachineTest, TimerTrapFiresOnceASecondWhileOn) {
  std::vector<Nanos> fired;
  machine.onTimer(1, [&] { fired.push_back(headless.now()); });
  machine.timerOn();
  machine.pauseUnits(3500);
  machine.timerOff();
  machine.pauseUnits(3000);
  // Ticks fall at 1, 2 and 3 s. The timer goes off at 3.5 s, before the fourth is due, and the
  // second pause adds none.
  ASSERT_EQ(fired.size(), 3U);
  EXPECT_EQ(fired[0], std::chrono::seconds(1));
  EXPECT_EQ(fired[2], std::chrono::seconds(3));
}

TEST_F(MachineTest, TheScreenIsShownBeforeEveryWait) {
  const auto before = headless.presents();
  machine.pauseUnits(10);
  EXPECT_GT(headless.presents(), before);
}

// Printing and clearing don't wait at once; they add to a debt that a later wait pays. The sum
// runs 2 ms, then 4 after the hidden page, 5 after the clear in view, and 6.5 after the tab, which
// costs 1 + 8/16.
TEST_F(MachineTest, DrawingInViewCostsAUnitAPrintAndEveryCharacterASixteenthOnAnyPage) {
  // The pacing unit here is 1 ms.
  machine.printText(std::string(16, 'a'));  // in view: 1 + 16/16 units
  EXPECT_EQ(machine.drawingOwed(), milliseconds(2));
  // The first argument is the page written to, the second the page shown.
  machine.selectPages(1, 0);
  machine.printText(std::string(32, 'b'));  // out of sight: 32/16 units
  machine.clearPage();                      // out of sight: nothing
  EXPECT_EQ(machine.drawingOwed(), milliseconds(4));
  machine.selectPages(0, 0);
  machine.clearPage();  // in view: one unit, whatever the page holds
  machine.locate(3, 1);
  machine.printText("\t");  // a tab writes eight blanks
  EXPECT_EQ(machine.drawingOwed(), milliseconds(4 + 1 + 1) + microseconds(500));
  const auto before = headless.now();
  machine.pauseUnits(10);  // the drawing is done before the pause starts
  EXPECT_EQ(headless.now() - before, milliseconds(6) + microseconds(500) + milliseconds(10));
  EXPECT_EQ(machine.drawingOwed(), Nanos::zero());
}

TEST_F(MachineTest, ALongDrawingIsShownAsItGoesAndKeysWaitForTheNextSafePoint) {
  int runs = 0;
  machine.onFunctionKey(1, [&] { ++runs; });
  headless.press(functionKey(1));  // typed while the trap is off, during the drawing
  std::vector<int> columnsShown;
  headless.setPresentHook([&](const Console& c) {
    int column = 0;
    while (column < 40 && c.cell(0, 1, column + 1).code == 'x') ++column;
    columnsShown.push_back(column);
  });
  for (int column = 1; column <= 40; ++column) {
    machine.locate(1, column);
    machine.printText("x");
  }
  // Takes the hook off so that presents made by the later poll add nothing to columnsShown.
  headless.setPresentHook(nullptr);
  // 40 prints of 1 1/16 units: shown about every 20 ms, each time further on.
  ASSERT_GE(columnsShown.size(), 2U);
  EXPECT_TRUE(std::is_sorted(columnsShown.begin(), columnsShown.end()));
  EXPECT_LT(columnsShown.front(), 40);
  // Time passed as it was paid; what is still owed is less than a frame's worth.
  EXPECT_EQ(headless.now() + machine.drawingOwed(), microseconds(40 * 1000 + 40 * 1000 / 16));
  EXPECT_LT(machine.drawingOwed(), kDrawingFrame);
  // The key typed meanwhile is read now: the trap switched on by then takes it.
  machine.functionKeyOn(1);
  EXPECT_EQ(machine.pollKey(), "");
  EXPECT_EQ(runs, 1);
}

TEST_F(MachineTest, APollLoopRestsUntilTheTimerTicksOrAKeyComes) {
  std::vector<Nanos> ticks;
  machine.onTimer(1, [&] { ticks.push_back(headless.now()); });
  machine.timerOn();
  headless.pressAt(milliseconds(3500), Key::ordinary('k'));
  int polls = 0;
  while (machine.pollKey().empty()) ++polls;
  EXPECT_EQ(ticks, (std::vector<Nanos>{std::chrono::seconds(1), std::chrono::seconds(2), std::chrono::seconds(3)}));
  EXPECT_EQ(headless.now(), milliseconds(3500));
  // A look and a rest per wake-up, and a look to run each tick's handler.
  EXPECT_LE(polls, 12);
}

// Drawing a value and letting a whole unit pass move the sequence on equally. After five draws,
// after a pause of five units, or after 5.999 ms of polling, the next value is therefore the
// sixth.
TEST_F(MachineTest, TheRandomGeneratorRunsOnAValueAPacingUnit) {
  machine.seedRandom(11);
  for (int i = 0; i < 5; ++i) machine.randomUnit();
  const float sixthAtOnce = machine.randomUnit();
  machine.seedRandom(11);
  machine.pauseUnits(5);
  EXPECT_EQ(machine.randomUnit(), sixthAtOnce);
  machine.seedRandom(11);
  headless.pressAt(headless.now() + microseconds(5999), Key::ordinary('k'));
  while (machine.pollKey().empty()) {
  }
  EXPECT_EQ(machine.randomUnit(), sixthAtOnce) << "part of a unit draws nothing";
}

TEST_F(MachineTest, EndProgramCutsTheSoundAndUnwinds) {
  EXPECT_THROW(machine.endProgram(), ProgramEnd);
  EXPECT_TRUE(headless.stopped());
}

TEST_F(MachineTest, TimeOfDayIsHoursMinutesSeconds) {
  headless.setSecondsOfDay(9 * 3600 + 5 * 60 + 7);
  EXPECT_EQ(machine.timeOfDay(), "09:05:07");
  headless.setSecondsOfDay(86399);
  EXPECT_EQ(machine.timeOfDay(), "23:59:59");
}

TEST_F(MachineTest, RandomUnitIsUniformOnZeroToOneAndReseedable) {
  machine.seedRandom(42);
  std::vector<float> first;
  std::array<int, 6> faces{};
  for (int i = 0; i < 60000; ++i) {
    const float x = machine.randomUnit();
    ASSERT_GE(x, 0.0F);
    ASSERT_LT(x, 1.0F);
    if (i < 10) first.push_back(x);
    // The index stays within 0 to 5 because the assertions above stop the test unless x is at
    // least 0 and below 1.
    ++faces[static_cast<std::size_t>(6 * x)];
  }
  for (int count : faces) EXPECT_NEAR(count, 10000, 500);
  // No time passes between draws, so nothing is skipped and the same seed gives the same ten
  // values.
  machine.seedRandom(42);
  for (float x : first) EXPECT_EQ(machine.randomUnit(), x);
  machine.seedRandom(43);
  EXPECT_NE(machine.randomUnit(), first[0]);
}

TEST_F(MachineTest, ScriptedRandomValuesComeFirst) {
  machine.scriptRandom({0.5F, 0.25F});
  machine.seedRandom(7);  // a game seeds after the test scripted its dice
  EXPECT_EQ(machine.randomUnit(), 0.5F);
  EXPECT_EQ(machine.randomUnit(), 0.25F);
}

TEST_F(MachineTest, AScriptThatNeverGivesTheAwaitedKeyStallsInsteadOfHanging) {
  // No key is queued, so the loop below could not end by itself. The idle limit makes the wait
  // throw out of pollKey instead.
  headless.setIdleLimit(std::chrono::seconds(10));
  EXPECT_THROW(
      {
        while (machine.pollKey().empty()) {
        }
      },
      ScriptStalled);
}

}  // namespace
}  // namespace quendarilo::machine

namespace quendarilo::machine {
namespace {

// Counters taken before the call are compared afterwards: logging must not draw, present, wait or
// read keys. The F1 press stays unread with its trap on, which shows that log ran no handler.
TEST(MachineLog, ALineGoesToTheSinkAloneAndTakesNoTimeNorTrap) {
  headless::Headless headless{std::chrono::milliseconds(1)};
  Machine& machine = headless.machine();
  bool handled = false;
  machine.onFunctionKey(1, [&] { handled = true; });
  machine.functionKeyOn(1);
  headless.press(functionKey(1));
  const auto changes = machine.console().changes();
  const auto presents = headless.presents();
  const auto now = headless.now();
  machine.log("ANN rolls a 6.");
  EXPECT_EQ(headless.logLines(), std::vector<std::string>{"ANN rolls a 6."});
  EXPECT_EQ(machine.console().changes(), changes) << "a log line reached the screen";
  EXPECT_EQ(headless.presents(), presents);
  EXPECT_EQ(headless.now(), now);
  EXPECT_EQ(machine.drawingOwed(), Nanos::zero());
  EXPECT_FALSE(handled) << "a log line is no safe point";
  EXPECT_EQ(headless.keysLeft(), 1U);

  // A machine without a sink drops the lines.
  NoDisplay display;
  NoKeys keys;
  NoTones tones;
  // The headless host serves here without being given as the log sink, so its list must still hold
  // just the first line.
  Machine bare(Hosts{display, keys, headless, tones}, std::chrono::milliseconds(1));
  bare.log("nobody reads this");
  EXPECT_EQ(headless.logLines().size(), 1U);
}

}  // namespace
}  // namespace quendarilo::machine

// The encoder and the mirrors together: a real machine draws at random, the
// host sends what it shows at every present, and every display that is in
// step holds the console's visible page cell for cell, marks resolved, with
// the border and the cursor; a display that lost a message catches up by a
// sync. Also the runs the encoder makes, and when it sends nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/headless/headless.h"
#include "machine/cp437.h"
#include "machine/splitmix64.h"
#include "wire/screen_encoder.h"
#include "wire/screen_mirror.h"

namespace quendarilo::wire {
namespace {

using machine::Console;
using machine::Key;

// A mark by the shape's own code (a control code's glyph), one by its
// stand-in, and one in 80 columns.
const machine::MarkRules kMarks = {
    {.code = 'o', .colour = machine::Red, .area = {.page = 0}, .mark = {U'\u2665', 'H'}},
    {.code = 'o',
     .colour = machine::Green,
     .area = {.page = 0, .firstRow = 2, .lastRow = 20},
     .mark = {U'\u20AC', 'E'}},
    {.code = 'o',
     .colour = machine::Blue,
     .area = {.page = 1, .width = 80, .lastColumn = 80},
     .mark = {U'\u20AC', '\x01'}},
};

// Where a display differs from the console, or empty when it holds it all.
std::string difference(const Console& console, const ScreenMirror& mirror) {
  if (mirror.width() != console.width()) return "width";
  if (mirror.border() != console.border()) return "border";
  const int cursorRow = console.cursorVisible() ? console.cursorRow() : 0;
  const int cursorColumn = console.cursorVisible() ? console.cursorColumn() : 0;
  if (mirror.cursorRow() != cursorRow || mirror.cursorColumn() != cursorColumn) return "cursor";
  const int page = console.visualPage();
  for (int row = 1; row <= machine::kRows; ++row) {
    for (int column = 1; column <= console.width(); ++column) {
      const machine::Cell& cell = console.cell(page, row, column);
      const Cell shown = mirror.cell(row, column);
      const auto mark = machine::markAt(kMarks, cell, page, console.width(), row, column);
      if (shown.text != cell.code || shown.attr != cell.attr || shown.glyph != (mark ? drawnCode(*mark) : cell.code)) {
        return "cell " + std::to_string(row) + "," + std::to_string(column);
      }
    }
  }
  return "";
}

TEST(Screen, DisplaysHoldTheMachinesScreenThroughRandomDrawingAndLostMessages) {
  headless::Headless headless;
  machine::Machine& machine = headless.machine();
  machine::SplitMix64 random(20240611);
  const auto pick = [&random](int count) {
    return static_cast<int>(random.next() % static_cast<std::uint64_t>(count));
  };

  ScreenEncoder encoder;
  ScreenPalette palette = screenPalette(machine::Palette::kExact);
  // Display 0 gets every message; display 1 loses one now and then; display 2
  // joins late.
  struct Display {
    Receiver receiver;
    bool joined = true;
    bool missedLast = false;  // lost the last message: behind without knowing
  };
  std::vector<Display> displays(3);
  displays[2].joined = false;
  int messages = 0;
  int screens = 0;
  std::size_t bytesSent = 0;
  std::size_t wholeScreenBytes = 0;  // had every message been a whole screen
  int lost = 0;

  const auto send = [&](const Console& console) {
    for (;;) {
      const auto bytes = encoder.next(console, kMarks, palette);
      if (!bytes) return;
      ++messages;
      bytesSent += bytes->size();
      wholeScreenBytes += kScreenFixedBytes + static_cast<std::size_t>(kScreenRows * console.width()) * kCellBytes;
      if ((*bytes)[1] == static_cast<std::uint8_t>(Kind::kScreen)) ++screens;
      bool synced = false;
      for (std::size_t i = 0; i < displays.size(); ++i) {
        Display& display = displays[i];
        if (!display.joined) continue;
        if (i == 1 && messages % 29 == 0) {
          display.missedLast = true;
          ++lost;
          continue;
        }
        display.missedLast = false;
        display.receiver.receive(*bytes);
        // The display's sync request, answered by the host.
        if (display.receiver.needsWholeScreen()) synced = true;
      }
      if (!synced) return;
      encoder.wholeScreen();
    }
  };
  const auto check = [&](const Console& console, int step) {
    for (std::size_t i = 0; i < displays.size(); ++i) {
      const Display& display = displays[i];
      if (!display.joined || display.missedLast) continue;
      ASSERT_EQ(difference(console, display.receiver.mirror()), "") << "display " << i << " at step " << step;
      ASSERT_EQ(display.receiver.mirror().number(), encoder.number());
    }
  };
  headless.setPresentHook([&](const Console& console) { send(console); });

  for (int step = 0; step < 3000; ++step) {
    const int what = pick(100);
    if (what < 50) {
      machine.locate(1 + pick(machine::kRows), 1 + pick(machine.console().width()));
      std::string text;
      const int length = 1 + pick(12);
      // Mostly the marked letter in the marked colours, so marks come and go.
      for (int i = 0; i < length; ++i) text += pick(3) == 0 ? 'o' : static_cast<char>(32 + pick(224));
      machine.printText(text);
    } else if (what < 70) {
      machine.setColor(pick(32), pick(8), pick(5) == 0 ? std::optional<int>(pick(16)) : std::nullopt);
    } else if (what < 76) {
      const int pages = machine.console().pageCount();
      machine.selectPages(pick(pages), pick(pages));
    } else if (what < 80) {
      machine.clearPage();
    } else if (what < 84) {
      machine.printNewline();
    } else if (what < 86) {
      // A line typed at a prompt shows the cursor as it moves.
      headless.type("ab\x82");
      headless.press(Key::ordinary('\r'));
      machine.inputLine("? ", 5);
    } else if (what < 87) {
      machine.setTextWidth(pick(2) == 0 ? 40 : 80);
    } else if (what < 88) {
      palette = screenPalette(pick(2) == 0 ? machine::Palette::kExact : machine::Palette::kReadable);
    }
    if (step == 1000) {
      displays[2].joined = true;
      displays[2].receiver = Receiver{};
      encoder.wholeScreen();
    }
    send(headless.console());
    check(headless.console(), step);
  }
  // The random drawing reached what this test is about.
  EXPECT_GT(lost, 20);
  EXPECT_GT(displays[1].receiver.refused(Refusal::kOutOfStep), 0U);
  EXPECT_EQ(displays[1].receiver.refused(Refusal::kMalformed), 0U);
  EXPECT_EQ(displays[0].receiver.refused(), 0U);
  EXPECT_GT(messages, 3 * screens) << "most messages are changes";
  EXPECT_LT(bytesSent, wholeScreenBytes / 2);
}

TEST(Screen, TheEncoderSendsRunsOfWhatChangedAndNothingWhenNothingDid) {
  Console console;
  const ScreenPalette palette = screenPalette(machine::Palette::kReadable);
  ScreenEncoder encoder;
  const auto next = [&]() -> std::optional<Message> {
    const auto bytes = encoder.next(console, {}, palette);
    if (!bytes) return std::nullopt;
    return decode(*bytes);
  };
  const auto runsOf = [](const std::optional<Message>& message) {
    std::vector<std::pair<int, int>> runs;
    for (const CellRun& run : std::get<Changes>(*message).runs) runs.emplace_back(run.first, run.cells.size());
    return runs;
  };

  auto first = next();
  ASSERT_TRUE(first && std::holds_alternative<Screen>(*first));
  EXPECT_EQ(std::get<Screen>(*first).number, 1U);
  EXPECT_EQ(std::get<Screen>(*first).palette, palette);
  EXPECT_EQ(std::get<Screen>(*first).palette.colours[16], machine::paletteRgb(0, machine::Palette::kExact))
      << "backgrounds in the exact palette";
  EXPECT_EQ(next(), std::nullopt);

  // Cells 0 and 2 (one unchanged cell between: joined), 10 and 13 (two between: apart), 39 and 40 (across
  // the end of a row).
  console.locate(1, 1);
  console.printText("a");
  console.locate(1, 3);
  console.printText("b");
  console.locate(1, 11);
  console.printText("c");
  console.locate(1, 14);
  console.printText("d");
  console.locate(1, 40);
  console.printText("e");
  console.printText("f");
  auto changes = next();
  ASSERT_TRUE(changes && std::holds_alternative<Changes>(*changes));
  EXPECT_EQ(std::get<Changes>(*changes).number, 2U);
  EXPECT_EQ(runsOf(changes), (std::vector<std::pair<int, int>>{{0, 3}, {10, 1}, {13, 1}, {39, 2}}));
  EXPECT_EQ(next(), std::nullopt);

  // Writing what is already there changes the console's count but no cell.
  console.locate(1, 1);
  console.printText("a");
  EXPECT_EQ(next(), std::nullopt);

  // The cursor alone is a change.
  console.setCursorVisible(true);
  console.locate(5, 7);
  changes = next();
  ASSERT_TRUE(changes);
  EXPECT_EQ(runsOf(changes), (std::vector<std::pair<int, int>>{}));
  EXPECT_EQ(std::get<Changes>(*changes).cursorRow, 5);
  EXPECT_EQ(std::get<Changes>(*changes).cursorColumn, 7);
  console.locate(5, 8);
  ASSERT_TRUE(next());
  console.setCursorVisible(false);
  changes = next();
  ASSERT_TRUE(changes);
  EXPECT_EQ(std::get<Changes>(*changes).cursorRow, 0);

  // So is the border.
  console.setColor(std::nullopt, std::nullopt, machine::Yellow);
  changes = next();
  ASSERT_TRUE(changes);
  EXPECT_EQ(std::get<Changes>(*changes).border, machine::Yellow);

  // A mark that comes into force changes the glyph alone.
  console.locate(2, 1);
  console.setColor(machine::Red);
  console.printText("o");
  ASSERT_TRUE(next());
  const auto marked = encoder.next(console, kMarks, palette);
  ASSERT_TRUE(marked);
  const auto markedRuns = std::get<Changes>(*decode(*marked)).runs;
  ASSERT_EQ(markedRuns.size(), 1U);
  EXPECT_EQ(markedRuns[0].first, 40);
  EXPECT_EQ(markedRuns[0].cells[0], (Cell{'o', 3, machine::makeAttr(machine::Red, machine::Black)}));

  // A whole screen when asked, and for a new width or palette.
  encoder.wholeScreen();
  auto whole = encoder.next(console, kMarks, palette);
  ASSERT_TRUE(whole);
  EXPECT_TRUE(std::holds_alternative<Screen>(*decode(*whole)));
  EXPECT_EQ(encoder.next(console, kMarks, palette), std::nullopt);
  whole = encoder.next(console, kMarks, screenPalette(machine::Palette::kExact));
  ASSERT_TRUE(whole);
  EXPECT_TRUE(std::holds_alternative<Screen>(*decode(*whole)));
  console.setTextWidth(80);
  whole = encoder.next(console, kMarks, screenPalette(machine::Palette::kExact));
  ASSERT_TRUE(whole);
  EXPECT_EQ(std::get<Screen>(*decode(*whole)).width, 80);
}

TEST(Screen, AMarkIsDrawnAsItsShapesCodeOrAPrintableStandIn) {
  EXPECT_EQ(drawnCode({U'\u2665', 'H'}), 3) << "a control code's glyph";
  EXPECT_EQ(drawnCode({U'\u2588', 'B'}), machine::kFullBlock);
  EXPECT_EQ(drawnCode({U'\u20AC', 'E'}), 'E') << "not in the code page";
  EXPECT_EQ(drawnCode({U'\u20AC', '\x1B'}), '?') << "never a control code from the description";
  EXPECT_EQ(drawnCode({U'\u20AC', ' '}), '?');
  EXPECT_EQ(drawnCode({U' ', 'S'}), ' ') << "a space has a code of its own";
}

}  // namespace
}  // namespace quendarilo::wire

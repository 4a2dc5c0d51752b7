// The log beside the screen, and the log file's lines.
#include "hosts/terminal/log_panel.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "hosts/terminal/log_file.h"
#include "hosts/terminal/frame_support.h"
#include "machine/cp437.h"

namespace quendarilo::terminal {
namespace {

using machine::Console;

using testing::text;
using testing::unicodeGlyphs;

// Each call builds a new console with one word in its top left corner. Only a width of 80 is set
// explicitly; otherwise the width that setTextMode leaves is used.
Console boardLikeConsole(int width) {
  Console console;
  console.setTextMode();
  if (width == 80) console.setTextWidth(80);
  console.setColor(1, 0, 4);  // a blue border, so the margin shows
  console.locate(1, 1);
  console.printText("HELLO");
  return console;
}

TEST(LogPanel, OnlyWhereThirtyColumnsAreSpare) {
  struct Case {
    int rows, columns, width;
    int panel;
  };
  // The screen takes its room first, with doubled cells if they fit, and the panel gets what is
  // left if that is at least 30 columns. A 40-column page at 109 columns uses 80 and leaves 29, so
  // no panel; at 79 columns it stays single and leaves 39.
  const Case cases[] = {
      {25, 80, 40, 0},  {25, 109, 40, 0}, {25, 110, 40, 30}, {25, 120, 40, 40},
      {25, 79, 40, 39}, {25, 69, 40, 0},  {25, 120, 80, 40}, {25, 100, 80, 0},
      {23, 200, 40, 0},  // too few rows: the notice, and no panel
  };
  for (const Case& c : cases) {
    const Console console = boardLikeConsole(c.width);
    EXPECT_EQ(logPanelColumns(console, c.rows, c.columns), c.panel) << c.rows << "x" << c.columns << " " << c.width;
  }
}

TEST(LogPanel, WrapsAtSpacesAndKeepsTheNewestRows) {
  const std::deque<std::string> lines = {"ANN rolls a 6.", "BOB moves marble 3 5 squares, 50 squares from home.",
                                         "averyveryverylongwordindeed"};
  // Continued rows are indented by two, and the indent counts towards the width. "BOB moves marble
  // 3 5" is exactly 20 wide; "  squares, 50" is 13, and another " squares" would make 21, so it
  // wraps. A word too long for a row is cut at the edge.
  EXPECT_EQ(logPanelRows(lines, 20, 25), (std::vector<std::string>{"ANN rolls a 6.", "BOB moves marble 3 5",
                                                                    "  squares, 50", "  squares from home.",
                                                                    "averyveryverylongwor", "  dindeed"}));
  // Full: the oldest rows scroll away, the newest stand at the bottom.
  EXPECT_EQ(logPanelRows(lines, 20, 3), (std::vector<std::string>{"  squares from home.", "averyveryverylongwor",
                                                                   "  dindeed"}));
  EXPECT_TRUE(logPanelRows({}, 20, 5).empty());
}

TEST(LogPanel, BesideTheScreenInDimGreyAndTheScreenUntouchedWithoutRoom) {
  const Console console = boardLikeConsole(40);
  // Holds an escape sequence that would clear a real terminal, and a bell.
  const std::deque<std::string> lines = {"ANN rolls a 6.", std::string("X\x1b[2J\x07Y")};

  // 120 columns: the screen at the left, as on an 80-column terminal, the lines beyond it.
  const Composed wide = composeWithLog(console, 25, 120, true, unicodeGlyphs(), {}, lines);
  const Composed alone = composeFrame(console, 25, 80, true, unicodeGlyphs());
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) ASSERT_EQ(wide.frame.at(row, column), alone.frame.at(row, column));
    // One blank column parts the screen from the log, in 7 on 0 and not in the border colour. Log
    // text therefore starts at column 81.
    EXPECT_EQ(wide.frame.at(row, 80), (FrameCell{U' ', 7, 0})) << "the gap";
  }
  EXPECT_EQ(text(wide.frame, 0, 81, 14), "ANN rolls a 6.");
  EXPECT_EQ(wide.frame.at(0, 81).foreground, kLogColour);
  EXPECT_EQ(wide.frame.at(0, 81).background, 0);
  // Control bytes arrive as the code page's glyphs, never as controls.
  for (int column = 81; column < 120; ++column) EXPECT_GE(wide.frame.at(1, column).glyph, U' ');
  EXPECT_EQ(text(wide.frame, 1, 81, 6), "X←[2J•");

  // 100 columns leave 20: nothing of the log, and the screen as without it.
  EXPECT_EQ(composeWithLog(console, 25, 100, true, unicodeGlyphs(), {}, lines).frame,
            composeFrame(console, 25, 100, true, unicodeGlyphs()).frame);
}

TEST(LogFile, LinesWithTheTimeInUtf8AndNoControls) {
  // The first argument is the time of day in seconds, written with two digits each for hours,
  // minutes and seconds.
  EXPECT_EQ(logFileLine(3600 * 13 + 60 * 5 + 9, "ANN rolls a 6."), "13:05:09 ANN rolls a 6.\n");
  EXPECT_EQ(logFileLine(0, "A\x1b]0;x\x07\xFE"), "00:00:00 A←]0;x•■\n");
}

struct TempDir {
  TempDir() {
    // mkdtemp replaces the X's in place, so the name must be a writable array and not a string
    // literal.
    char name[] = "/tmp/quendarilo-log-XXXXXX";
    path = mkdtemp(name);
  }
  // Also runs when an ASSERT leaves the test early, and takes the link and the fifo with it.
  ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
  std::string path;
};

TEST(LogFile, AppendsToARegularFileAndRefusesTheRest) {
  TempDir dir;
  const std::string file = dir.path + "/game.log";
  {
    std::ofstream(file) << "an earlier game\n";
  }
  std::string whyNot;
  {
    // The inner block closes the log before the file is read back.
    auto log = LogFile::open(file, whyNot);
    ASSERT_TRUE(log) << whyNot;
    log->line("ANN rolls a 6.");
    log->line("ANN has no possible move.");
  }
  std::stringstream kept;
  kept << std::ifstream(file).rdbuf();
  const std::string all = kept.str();
  // rfind from position 0 can match only at the start, so this shows that the earlier text was
  // kept in front. The new lines are searched for from the space after the time, which differs
  // from run to run.
  EXPECT_EQ(all.rfind("an earlier game\n", 0), 0U) << all;
  EXPECT_NE(all.find(" ANN rolls a 6.\n"), std::string::npos) << all;
  EXPECT_NE(all.find(" ANN has no possible move.\n"), std::string::npos) << all;

  // A new file is its owner's alone.
  const std::string fresh = dir.path + "/new.log";
  ASSERT_TRUE(LogFile::open(fresh, whyNot)) << whyNot;
  struct stat status {};
  ASSERT_EQ(stat(fresh.c_str(), &status), 0);
  // The mask leaves the permission bits and drops the file type.
  EXPECT_EQ(status.st_mode & 0777, 0600U);

  // The link leads to a regular file that opens well by its own name, so the refusal must come
  // from the link itself.
  ASSERT_EQ(symlink(file.c_str(), (dir.path + "/link.log").c_str()), 0);
  // Opening a fifo for writing normally blocks until a reader appears. None does here, so the
  // refusal has to come without waiting for one.
  ASSERT_EQ(mkfifo((dir.path + "/fifo").c_str(), 0600), 0);
  struct Refused {
    std::string path;
    std::string why;
  };
  const Refused refused[] = {
      {dir.path + "/link.log", "it is a symbolic link"},
      {dir.path + "/fifo", "it is not a regular file"},
      {dir.path, "Is a directory"},
      {dir.path + "/missing/game.log", "No such file or directory"},
  };
  for (const Refused& r : refused) {
    // Cleared so that a reason left by the previous case cannot pass for this one.
    whyNot.clear();
    EXPECT_FALSE(LogFile::open(r.path, whyNot)) << r.path;
    EXPECT_EQ(whyNot, r.why) << r.path;
  }
}

}  // namespace
}  // namespace quendarilo::terminal

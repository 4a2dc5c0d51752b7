// Frames drawn whole on a real terminal: where the terminal description says
// the terminal can hold a frame back until it is complete (its Sync
// capability), every frame goes out between synchronized output's set and
// reset; where it does not, the mode is never named.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "pty/pty_terminal.h"

namespace quendarilo::pty {
namespace {

constexpr std::string_view kBegin = "\x1b[?2026h";
constexpr std::string_view kEnd = "\x1b[?2026l";
constexpr const char* kSyncTerm = "quendarilo-sync";
// The page's title at two terminal columns a cell.
constexpr std::string_view kTitle = "T e r m i n a l   t e s t   p a g e";

// A terminal description of our own: xterm's with a Sync capability, compiled
// into a fresh folder for TERMINFO.
std::filesystem::path syncTerminfo() {
  std::string folder = (std::filesystem::temp_directory_path() / "quendarilo-terminfo-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) return {};
  const std::filesystem::path source = std::filesystem::path(folder) / "sync.src";
  std::ofstream(source) << kSyncTerm << "|xterm-256color drawing frames whole,\n"
                        << "\tSync=\\E[?2026%?%p1%{1}%-%tl%eh%;,\n"
                        << "\tuse=xterm-256color,\n";
  const std::string command = "tic -x -o '" + folder + "' '" + source.string() + "'";
  if (std::system(command.c_str()) != 0) return {};
  return folder;
}

// Everything the terminal test page sends while it is drawn, blinks twice and ends.
std::string fixtureOutput(const Options& options) {
  PtyTerminal terminal({TERMINAL_FIXTURE}, options);
  std::string output;
  terminal.setOutputListener([&output](std::string_view bytes) { output += bytes; });
  EXPECT_TRUE(terminal.waitForText("B l i n k !")) << terminal.screenText();
  // "Blink!" starts row 10: its off phase, then its on phase, are frames of their own.
  EXPECT_TRUE(terminal.waitFor([&] { return terminal.cell(9, 0).glyph() == U' '; }, Millis(2000)));
  EXPECT_TRUE(terminal.waitFor([&] { return terminal.cell(9, 0).glyph() == U'B'; }, Millis(2000)));
  terminal.type("QUIT");
  EXPECT_TRUE(terminal.waitForExit());
  return output;
}

struct Brackets {
  std::vector<std::string> frames;  // what went out inside each bracket
  std::vector<std::string> gaps;    // what went out between two brackets
  std::string before;
  std::string after;
  bool wellFormed = true;  // every set followed by its reset, none nested
};

Brackets brackets(std::string_view output) {
  Brackets result;
  std::size_t at = 0;
  bool first = true;
  for (;;) {
    const std::size_t begin = output.find(kBegin, at);
    const std::string outside(output.substr(at, begin == std::string_view::npos ? std::string_view::npos : begin - at));
    if (outside.find(kEnd) != std::string::npos) result.wellFormed = false;
    if (begin == std::string_view::npos) {
      result.after = outside;
      return result;
    }
    if (first) {
      result.before = outside;
    } else {
      result.gaps.push_back(outside);
    }
    first = false;
    const std::size_t end = output.find(kEnd, begin);
    if (end == std::string_view::npos) {
      result.wellFormed = false;
      return result;
    }
    const std::string inside(output.substr(begin + kBegin.size(), end - begin - kBegin.size()));
    if (inside.find(kBegin) != std::string::npos) result.wellFormed = false;
    result.frames.push_back(inside);
    at = end + kEnd.size();
  }
}

TEST(FramesWhole, ATerminalThatSaysSoGetsEveryFrameBetweenTheSetAndTheReset) {
  const std::filesystem::path terminfo = syncTerminfo();
  ASSERT_FALSE(terminfo.empty()) << "tic could not compile the terminal description";
  Options options;
  options.term = kSyncTerm;
  options.environment.emplace_back("TERMINFO", terminfo.string());
  const std::string output = fixtureOutput(options);
  std::filesystem::remove_all(terminfo);

  const Brackets b = brackets(output);
  EXPECT_TRUE(b.wellFormed);
  ASSERT_GE(b.frames.size(), 3U) << "the page and two blink phases";
  // The page is drawn inside a frame, no frame is empty, and nothing goes
  // out between frames.
  EXPECT_EQ(b.before.find(kTitle), std::string::npos);
  EXPECT_EQ(b.after.find(kTitle), std::string::npos);
  int titles = 0;
  for (const std::string& frame : b.frames) {
    EXPECT_NE(frame, "");
    titles += frame.find(kTitle) != std::string::npos ? 1 : 0;
  }
  EXPECT_EQ(titles, 1);
  for (const std::string& gap : b.gaps) EXPECT_EQ(gap, "");
}

TEST(FramesWhole, ATerminalThatDoesNotSaySoNeverSeesTheMode) {
  for (const char* term : {"xterm-256color", "xterm", "vt100"}) {
    Options options;
    options.term = term;
    const std::string output = fixtureOutput(options);
    EXPECT_EQ(output.find("2026"), std::string::npos) << term;
    EXPECT_NE(output.find(kTitle), std::string::npos) << term << ": the page was drawn";
  }
}

}  // namespace
}  // namespace quendarilo::pty

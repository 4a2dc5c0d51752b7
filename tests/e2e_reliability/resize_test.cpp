// A storm of resizes, down to 10x5 and up to twice the usual size, at random:
// the game never dies, shows the notice whenever the terminal is too small
// and its own screen whenever it fits, and the exact screen (glyphs and
// colours) once the terminal is back at its first size.
// QUENDARILO_RESIZE_SECONDS sets how long the storm lasts.
#include <gtest/gtest.h>

#include <iostream>

#include "e2e_reliability/reliability_support.h"

namespace quendarilo::pty {
namespace {

TEST(Resize, AStormOfResizesNeverBreaksTheGameAndTheScreenComesBackExactly) {
  const auto stormLength = std::chrono::seconds(fromEnvironment("QUENDARILO_RESIZE_SECONDS", 3));
  std::mt19937 random(static_cast<unsigned>(fromEnvironment("QUENDARILO_RESIZE_SEED", 1)));
  Options options;
  options.environment.emplace_back("ALSA_CONFIG_PATH", "/dev/null");
  PtyTerminal terminal({QUENDARILO_FAST}, options);
  ASSERT_EQ(playSteps(terminal, 1, random), 1);
  ASSERT_TRUE(terminal.waitForText(kCountPrompt)) << terminal.screenText();
  terminal.drain(Millis(200));
  const auto before = screenCells(terminal);

  const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  const auto end = std::chrono::steady_clock::now() + stormLength;
  int resizes = 0;
  int checked = 0;
  while (std::chrono::steady_clock::now() < end) {
    const bool small = pick(0, 1) == 0;
    int rows = pick(24, 50);
    int columns = pick(40, 160);
    if (small) {
      // Too short, too narrow, or both; now and then the smallest of all.
      const int way = pick(0, 3);
      if (way == 0 || way == 2) rows = pick(5, 23);
      if (way == 1 || way == 2) columns = pick(10, 39);
      if (way == 3) {
        rows = 5;
        columns = 10;
      }
    }
    terminal.resize(rows, columns);
    ++resizes;
    // Mostly in quick bursts; every few resizes, wait for the screen to settle and look.
    if (pick(0, 4) != 0) {
      terminal.drain(Millis(pick(0, 5)));
      continue;
    }
    ++checked;
    const std::string size = std::to_string(columns) + "x" + std::to_string(rows);
    if (small) {
      EXPECT_TRUE(terminal.waitForText("Please")) << size << "\n" << terminal.screenText();
      EXPECT_FALSE(terminal.showsText("P L A Y E R S") || terminal.showsText("PLAYERS")) << size;
    } else {
      const char* prompt = columns >= 80 ? kCountPrompt : "How many PLAYERS";
      EXPECT_TRUE(terminal.waitForText(prompt)) << size << "\n" << terminal.screenText();
      EXPECT_FALSE(terminal.showsText("Please")) << size;
    }
    ASSERT_FALSE(terminal.waitForExit(Millis(0)).has_value()) << "the game died at " << size;
  }
  terminal.resize(25, 80);
  EXPECT_TRUE(terminal.waitFor([&] { return screenCells(terminal) == before; })) << "after " << resizes << " resizes:\n"
                                                                                 << terminal.screenText();
  // Still playing: the count is taken.
  terminal.type("3");
  EXPECT_TRUE(terminal.waitForText(kNamePrompt)) << terminal.screenText();
  std::cout << resizes << " resizes, " << checked << " looked at\n";
}

}  // namespace
}  // namespace quendarilo::pty

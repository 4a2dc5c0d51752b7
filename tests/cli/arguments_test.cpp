// The command line's display and pace options: what each value sets, and the
// one-line refusal for each bad one.
#include "cli/arguments.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace quendarilo::cli {
namespace {

using terminal::Palette;

struct Accepted {
  std::vector<std::string_view> arguments;
  int speed;
  bool marks;
  Palette palette;
};

TEST(DisplayAndPaceOptions, SetWhatTheySay) {
  const std::vector<Accepted> cases = {
      {{}, 1, false, Palette::kExact},
      {{"--marks"}, 1, true, Palette::kExact},
      {{"--speed", "1"}, 1, false, Palette::kExact},
      {{"--speed", "4"}, 4, false, Palette::kExact},
      {{"--speed=2"}, 2, false, Palette::kExact},
      {{"--palette", "terminal"}, 1, false, Palette::kTerminal},
      {{"--palette=exact"}, 1, false, Palette::kExact},
      {{"--palette", "terminal", "--palette", "exact"}, 1, false, Palette::kExact},
      {{"--speed", "3", "--marks", "--palette=terminal", "--computer", "2"}, 3, true, Palette::kTerminal},
  };
  for (const Accepted& c : cases) {
    std::string shown;
    for (const auto argument : c.arguments) shown.append(argument).append(" ");
    SCOPED_TRACE(shown);
    const Command command = parseArguments(c.arguments);
    ASSERT_EQ(command.action, Command::Action::Play) << command.refusal;
    EXPECT_EQ(command.settings.speed, c.speed);
    EXPECT_EQ(command.settings.marks, c.marks);
    EXPECT_EQ(command.settings.palette, c.palette);
  }
}

TEST(DisplayAndPaceOptions, BadValuesAreRefusedInOneLine) {
  struct Refused {
    std::vector<std::string_view> arguments;
    std::string refusal;
  };
  const std::vector<Refused> cases = {
      {{"--speed", "0"}, "--speed takes a number from 1 to 4, not '0' (try --help)"},
      {{"--speed", "9"}, "--speed takes a number from 1 to 4, not '9' (try --help)"},
      {{"--speed=10"}, "--speed takes a number from 1 to 4, not '10' (try --help)"},
      {{"--speed", "-1"}, "--speed takes a number from 1 to 4, not '-1' (try --help)"},
      {{"--speed="}, "--speed takes a number from 1 to 4, not '' (try --help)"},
      {{"--speed"}, "--speed needs a number from 1 to 4 (try --help)"},
      {{"--palette", "pink"}, "--palette takes exact or terminal, not 'pink' (try --help)"},
      {{"--palette", "Exact"}, "--palette takes exact or terminal, not 'Exact' (try --help)"},
      {{"--palette=\x1b[31m"}, "--palette takes exact or terminal, not '\\x1B[31m' (try --help)"},
      {{"--palette"}, "--palette needs exact or terminal (try --help)"},
      {{"--marks=yes"}, "unknown argument '--marks=yes' (try --help)"},
      {{"--marks", "on"}, "unknown argument 'on' (try --help)"},
  };
  for (const Refused& c : cases) {
    const Command command = parseArguments(c.arguments);
    EXPECT_EQ(command.action, Command::Action::Refuse) << c.refusal;
    EXPECT_EQ(command.refusal, c.refusal);
    EXPECT_EQ(command.refusal.find('\n'), std::string::npos);
  }
}

TEST(DisplayAndPaceOptions, HelpNamesEachWithItsValuesAndTheSmallestTerminal) {
  const std::string text = usageText("quendarilo");
  for (const char* part : {"--marks", "--palette P", "exact (the default)", "--speed N", "(N from 1 to 4;",
                           "40 columns by 24 rows", "80 columns by 24 rows"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part;
  }
  // The options' own lines fit an 80-column terminal.
  bool inOptions = false;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("  --marks", 0) == 0) inOptions = true;
    if (line.rfind("  --help", 0) == 0) inOptions = false;
    if (inOptions) {
      EXPECT_LE(line.size(), 80U) << line;
    }
  }
}

}  // namespace
}  // namespace quendarilo::cli

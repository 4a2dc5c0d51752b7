// The command line as one table: what each argument list asks for, and the
// one line that refuses a bad one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/arguments.h"

namespace quendarilo::cli {
namespace {

using Action = Command::Action;

struct Case {
  std::vector<std::string_view> arguments;
  Action action;
  int computers = 0;
  computer::Level level = computer::Level::Hard;
  std::string refusal = {};
};

TEST(Arguments, EachListAsksForWhatItSays) {
  const std::vector<Case> cases = {
      {{}, Action::Play},
      {{"--help"}, Action::Help},
      {{"--version"}, Action::Version},
      {{"--computer", "1"}, Action::Play, 1},
      {{"--computer=4"}, Action::Play, 4},
      {{"--computer", "3", "--level", "easy"}, Action::Play, 3, computer::Level::Easy},
      {{"--level=hard", "--computer", "2"}, Action::Play, 2, computer::Level::Hard},
      {{"--computer", "1", "--computer", "2"}, Action::Play, 2},
      {{"--help", "--version"}, Action::Refuse, 0, {}, "--help stands alone (try --help)"},
      {{"--computer", "1", "--version"}, Action::Refuse, 0, {}, "--version stands alone (try --help)"},
      {{"--computer"}, Action::Refuse, 0, {}, "--computer needs a number of players from 1 to 4 (try --help)"},
      {{"--computer", "0"}, Action::Refuse, 0, {}, "--computer takes a number of players from 1 to 4, not '0' (try --help)"},
      {{"--computer", "5"}, Action::Refuse, 0, {}, "--computer takes a number of players from 1 to 4, not '5' (try --help)"},
      {{"--computer=12"}, Action::Refuse, 0, {}, "--computer takes a number of players from 1 to 4, not '12' (try --help)"},
      {{"--computer", "two"}, Action::Refuse, 0, {}, "--computer takes a number of players from 1 to 4, not 'two' (try --help)"},
      {{"--computer="}, Action::Refuse, 0, {}, "--computer takes a number of players from 1 to 4, not '' (try --help)"},
      {{"--level", "hard"}, Action::Refuse, 0, {}, "--level sets how the computer plays and needs --computer (try --help)"},
      {{"--computer", "1", "--level"}, Action::Refuse, 0, {}, "--level needs easy or hard (try --help)"},
      {{"--computer", "1", "--level", "Hard"}, Action::Refuse, 0, {}, "--level takes easy or hard, not 'Hard' (try --help)"},
      {{"--computer", "1", "--level=\x1b[2J"}, Action::Refuse, 0, {}, "--level takes easy or hard, not '\\x1B[2J' (try --help)"},
      {{"--computers", "1"}, Action::Refuse, 0, {}, "unknown argument '--computers' (try --help)"},
      {{"players"}, Action::Refuse, 0, {}, "unknown argument 'players' (try --help)"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string_view argument : c.arguments) shown.append(argument).append(" ");
    SCOPED_TRACE(shown);
    const Command command = parseArguments(c.arguments);
    EXPECT_EQ(command.action, c.action);
    EXPECT_EQ(command.refusal, c.refusal);
    if (c.action == Action::Play) {
      EXPECT_EQ(command.settings.game.computerPlayers, c.computers);
      EXPECT_EQ(command.settings.game.level, c.level);
    }
  }
}

TEST(Arguments, TheUsageTextNamesEveryOption) {
  const std::string usage = usageText("quendarilo");
  EXPECT_EQ(usage.rfind("Usage: quendarilo", 0), 0U);
  for (const char* option : {"--computer N", "--level LEVEL", "easy", "hard", "--help", "--version"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
  // No line wider than a small terminal.
  std::size_t lineStart = 0;
  while (lineStart < usage.size()) {
    const std::size_t end = usage.find('\n', lineStart);
    EXPECT_LE(end - lineStart, 80U) << usage.substr(lineStart, end - lineStart);
    lineStart = end + 1;
  }
}

}  // namespace
}  // namespace quendarilo::cli

// The options as a web address's parameters: what each address asks for, and
// the one line that refuses a bad one in the address's words.
#include "cli/address.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quendarilo::cli {
namespace {

using Action = Command::Action;
using machine::Palette;

struct Asked {
  AddressParameters parameters;
  int computers = 0;
  Level level = Level::Hard;
  bool marks = false;
  Palette palette = Palette::kExact;
  int speed = 1;
  bool showLog = true;
};

TEST(Address, EachAddressAsksForWhatItSays) {
  const std::vector<Asked> cases = {
      {{}},
      {{{"computer", "1"}, {"level", "easy"}, {"marks", "1"}, {"palette", "terminal"}, {"speed", "2"}},
       1,
       Level::Easy,
       true,
       Palette::kTerminal,
       2},
      {{{"computer", "0"}}},
      {{{"marks", "0"}, {"speed", "4"}}, 0, Level::Hard, false, Palette::kExact, 4},
      // The last of one name wins, as on the command line; 0 takes back an earlier choice.
      {{{"computer", "3"}, {"computer", "0"}}},
      {{{"computer", "0"}, {"computer", "4"}}, 4},
      {{{"marks", "1"}, {"marks", "0"}}},
      {{{"speed", "3"}, {"speed", "1"}}},
      {{{"palette", "readable"}}, 0, Level::Hard, false, Palette::kReadable},
      // The log is on unless log=0 asks otherwise; the last log wins too.
      {{{"log", "0"}}, 0, Level::Hard, false, Palette::kExact, 1, false},
      {{{"log", "1"}}},
      {{{"log", "1"}, {"log", "0"}}, 0, Level::Hard, false, Palette::kExact, 1, false},
      {{{"log", "0"}, {"computer", "2"}, {"log", "1"}}, 2},
  };
  for (const Asked& asked : cases) {
    const Command command = parseAddress(asked.parameters);
    SCOPED_TRACE(testing::PrintToString(asked.parameters));
    ASSERT_EQ(command.action, Action::Play) << command.refusal;
    EXPECT_EQ(command.settings.game.computerPlayers, asked.computers);
    EXPECT_EQ(command.settings.game.level, asked.level);
    EXPECT_EQ(command.settings.marks, asked.marks);
    EXPECT_EQ(command.settings.palette, asked.palette);
    EXPECT_EQ(command.settings.speed, asked.speed);
    EXPECT_EQ(command.settings.showLog, asked.showLog);
  }
}

// The log only shows the game, so it goes with a saved one as --log goes with --resume.
TEST(Address, ResumeGoesOnWithTheSavedGameAndLaterOnesWin) {
  struct Case {
    AddressParameters parameters;
    bool resume;
    bool showLog = true;
  };
  const std::vector<Case> cases = {
      {{{"resume", "1"}}, true},
      {{{"resume", "0"}}, false},
      {{{"resume", "1"}, {"resume", "0"}}, false},
      {{{"resume", "0"}, {"resume", "1"}}, true},
      {{{"resume", "0"}, {"speed", "3"}}, false},
      {{{"resume", "1"}, {"log", "0"}}, true, false},
  };
  for (const auto& [parameters, resume, showLog] : cases) {
    const Command command = parseAddress(parameters);
    ASSERT_EQ(command.action, Action::Play) << testing::PrintToString(parameters) << command.refusal;
    EXPECT_EQ(command.resume, resume) << testing::PrintToString(parameters);
    EXPECT_EQ(command.settings.showLog, showLog) << testing::PrintToString(parameters);
  }
}

constexpr const char* kResumeAlone =
    "The address parameter resume=1 goes on with the saved game's own settings and takes none of computer, level, "
    "marks, palette and speed.";

TEST(Address, ABadParameterIsRefusedByNameWithTheValuesItTakes) {
  const std::vector<std::pair<AddressParameters, std::string>> cases = {
      {{{"speed", "9"}}, "The address parameter speed takes a number from 1 to 4, not '9'."},
      {{{"speed", ""}}, "The address parameter speed takes a number from 1 to 4, not ''."},
      {{{"computer", "7"}}, "The address parameter computer takes a number of players from 0 to 4, not '7'."},
      {{{"computer", "-1"}}, "The address parameter computer takes a number of players from 0 to 4, not '-1'."},
      {{{"level", "medium"}}, "The address parameter level takes easy or hard, not 'medium'."},
      {{{"palette", "--neon"}}, "The address parameter palette takes exact, readable or terminal, not '--neon'."},
      {{{"marks", "yes"}}, "The address parameter marks takes 0 or 1, not 'yes'."},
      {{{"log", "on"}}, "The address parameter log takes 0 or 1, not 'on'."},
      {{{"log", ""}}, "The address parameter log takes 0 or 1, not ''."},
      {{{"log", "0"}, {"log", "2"}}, "The address parameter log takes 0 or 1, not '2'."},
      {{{"resume", "yes"}}, "The address parameter resume takes 0 or 1, not 'yes'."},
      // A saved game goes on as it was played, as with --resume; even a
      // parameter that asks for nothing is one too many.
      {{{"resume", "1"}, {"speed", "2"}}, kResumeAlone},
      {{{"computer", "0"}, {"resume", "1"}}, kResumeAlone},
      {{{"level", "easy"}}, "The address parameter level sets how the computer plays and needs computer."},
      {{{"computer", "2"}, {"level", "easy"}, {"computer", "0"}},
       "The address parameter level sets how the computer plays and needs computer."},
      {{{"colour", "blue"}},
       "The address parameter 'colour' is not one of computer, level, log, marks, palette, speed and resume."},
      // What the address holds is shown, never obeyed: control bytes and
      // anything past ASCII are written out.
      {{{"speed", "\x1b[2J\xc3\xa9"}},
       "The address parameter speed takes a number from 1 to 4, not '\\x1B[2J\\xC3\\xA9'."},
      {{{"help", ""}},
       "The address parameter 'help' is not one of computer, level, log, marks, palette, speed and resume."},
  };
  for (const auto& [parameters, refusal] : cases) {
    const Command command = parseAddress(parameters);
    EXPECT_EQ(command.action, Action::Refuse) << testing::PrintToString(parameters);
    EXPECT_EQ(command.refusal, refusal);
  }
}

}  // namespace
}  // namespace quendarilo::cli

// The command line as tables: what each argument list asks for, and the one
// line that refuses a bad one.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/arguments.h"

namespace quendarilo::cli {
namespace {

using Action = Command::Action;

// One row of the table. Only the arguments and the action must be given, so a row that expects a
// plain game can stop there, and a row names just what differs from the defaults.
struct Case {
  // The views own nothing. Rows built from string literals are fine, but a row built from a
  // std::string needs that string to outlive the table.
  std::vector<std::string_view> arguments;
  Action action;
  int computers = 0;
  Level level = Level::Hard;
  // Compared for accepted rows too, so leaving it out asserts that no refusal text was set.
  std::string refusal = {};
};

// Both spellings, "--computer 4" and "--computer=4", must give the same result, and a repeated
// option keeps its last value. --level is accepted before --computer but refused without it, so
// that need can only be judged once the whole list has been read.
TEST(Arguments, EachListAsksForWhatItSays) {
  // In the refusing rows 0 and {} only fill the places before the refusal text; the loop does not
  // compare them. The value 12 begins with a valid digit, so its row fails if the parser stops
  // reading after the 1.
  const std::vector<Case> cases = {
      {{}, Action::Play},
      {{"--help"}, Action::Help},
      {{"--version"}, Action::Version},
      {{"--computer", "1"}, Action::Play, 1},
      {{"--computer=4"}, Action::Play, 4},
      {{"--computer", "3", "--level", "easy"}, Action::Play, 3, Level::Easy},
      {{"--level=hard", "--computer", "2"}, Action::Play, 2, Level::Hard},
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
  // The arguments are joined into a label, such as "--computer 1 ", because a failed check inside
  // the loop would not otherwise say which row it belongs to.
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string_view argument : c.arguments) shown.append(argument).append(" ");
    SCOPED_TRACE(shown);
    const Command command = parseArguments(c.arguments);
    EXPECT_EQ(command.action, c.action);
    EXPECT_EQ(command.refusal, c.refusal);
    // Help, Version and Refuse rows carry filler settings, so the settings are compared only where
    // a game is to start.
    if (c.action == Action::Play) {
      EXPECT_EQ(command.settings.game.computerPlayers, c.computers);
      EXPECT_EQ(command.settings.game.level, c.level);
    }
  }
}

// A resumed game keeps the options it was saved with, so --resume takes none.
TEST(Arguments, ResumeStandsAlone) {
  EXPECT_TRUE(parseArguments({"--resume"}).resume);
  EXPECT_EQ(parseArguments({"--resume"}).action, Action::Play);
  EXPECT_FALSE(parseArguments({}).resume);
  // The rows put --resume first and last, and pair it with options with and without values, so the
  // refusal cannot depend on the order. Each row needs at least one argument, since the failure
  // message reads arguments[0].
  for (const std::vector<std::string_view>& arguments : std::vector<std::vector<std::string_view>>{
           {"--resume", "--speed", "2"}, {"--marks", "--resume"}, {"--computer", "1", "--resume"}}) {
    const Command command = parseArguments(arguments);
    EXPECT_EQ(command.action, Action::Refuse) << arguments[0];
    EXPECT_EQ(command.refusal,
              "--resume goes on with the saved game's own options and takes no others but --log and --log-file "
              "(try --help)");
  }
  // The log is not part of the game, so it may be asked for anew.
  const Command withLog = parseArguments({"--log", "--resume", "--log-file", "game.log"});
  // The checks below only make sense for an accepted command, so the test ends here if it was
  // refused and prints the reason.
  ASSERT_EQ(withLog.action, Action::Play) << withLog.refusal;
  EXPECT_TRUE(withLog.resume);
  EXPECT_TRUE(withLog.settings.showLog);
  EXPECT_EQ(withLog.settings.logFile, "game.log");
}

// A new option or a changed value range has to be added to the list of parts by hand; nothing here
// derives it from the parser.
TEST(Arguments, TheUsageTextNamesEveryOptionAndItsValuesInLinesOfAtMostEightyColumns) {
  const std::string usage = usageText("quendarilo");
  // Searching backwards from position 0 can only match at the very start, so this is a test for a
  // prefix: any other place gives npos, not 0.
  EXPECT_EQ(usage.rfind("Usage: quendarilo", 0), 0U);
  // "--log " ends in a space on purpose. Without it the search would also be satisfied by
  // "--log-file", and a missing --log would go unnoticed.
  for (const char* part : {"--computer N", "--level LEVEL", "easy", "hard", "--resume", "--help", "--version", "--marks",
                           "--palette P", "exact (the default)", "readable lifts", "--log ", "--log-file FILE", "--speed N", "(N from 1 to 4;",
                           "40 columns by 24 rows", "80 columns by 24 rows"}) {
    EXPECT_NE(usage.find(part), std::string::npos) << part;
  }
  std::istringstream lines(usage);
  // getline drops the newline, so a line of exactly 80 passes. size() counts bytes, which equals
  // columns only while the text stays in ASCII.
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80U) << line;
}

using machine::Palette;

// Unlike Case, the expected values have no defaults of their own, so each row spells out speed,
// marks and palette, including those its arguments leave alone.
struct Accepted {
  std::vector<std::string_view> arguments;
  int speed;
  bool marks;
  Palette palette;
};

TEST(DisplayAndPaceOptions, SetWhatTheySay) {
  // The row with terminal and then exact shows that a later choice can return to the default. The
  // last row mixes both spellings with --computer, to show that the options do not disturb each
  // other.
  const std::vector<Accepted> cases = {
      {{}, 1, false, Palette::kExact},
      {{"--marks"}, 1, true, Palette::kExact},
      {{"--speed", "1"}, 1, false, Palette::kExact},
      {{"--speed", "4"}, 4, false, Palette::kExact},
      {{"--speed=2"}, 2, false, Palette::kExact},
      {{"--palette", "terminal"}, 1, false, Palette::kTerminal},
      {{"--palette=exact"}, 1, false, Palette::kExact},
      {{"--palette", "readable"}, 1, false, Palette::kReadable},
      {{"--palette", "terminal", "--palette", "exact"}, 1, false, Palette::kExact},
      {{"--speed", "3", "--marks", "--palette=terminal", "--computer", "2"}, 3, true, Palette::kTerminal},
  };
  for (const Accepted& c : cases) {
    std::string shown;
    for (const auto argument : c.arguments) shown.append(argument).append(" ");
    SCOPED_TRACE(shown);
    const Command command = parseArguments(c.arguments);
    // A failed ASSERT leaves the whole test, not just this pass of the loop, so the rows after a
    // wrongly refused one are not run.
    ASSERT_EQ(command.action, Command::Action::Play) << command.refusal;
    EXPECT_EQ(command.settings.speed, c.speed);
    EXPECT_EQ(command.settings.marks, c.marks);
    EXPECT_EQ(command.settings.palette, c.palette);
  }
}

// The rows tell a missing value ("needs") from a bad or empty one ("takes ... not ''"), except for
// --log-file, where both read "needs a file name". Names are matched with their case, so Exact is
// refused. --marks takes no value, so in "--marks on" the word on is refused as an argument of its
// own.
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
      {{"--palette", "pink"}, "--palette takes exact, readable or terminal, not 'pink' (try --help)"},
      {{"--palette", "Exact"}, "--palette takes exact, readable or terminal, not 'Exact' (try --help)"},
      {{"--palette=\x1b[31m"}, "--palette takes exact, readable or terminal, not '\\x1B[31m' (try --help)"},
      {{"--palette"}, "--palette needs exact, readable or terminal (try --help)"},
      {{"--palette", "Readable"}, "--palette takes exact, readable or terminal, not 'Readable' (try --help)"},
      {{"--log-file"}, "--log-file needs a file name (try --help)"},
      {{"--log-file="}, "--log-file needs a file name (try --help)"},
      {{"--log=yes"}, "unknown argument '--log=yes' (try --help)"},
      {{"--marks=yes"}, "unknown argument '--marks=yes' (try --help)"},
      {{"--marks", "on"}, "unknown argument 'on' (try --help)"},
  };
  for (const Refused& c : cases) {
    const Command command = parseArguments(c.arguments);
    EXPECT_EQ(command.action, Command::Action::Refuse) << c.refusal;
    EXPECT_EQ(command.refusal, c.refusal);
    // Stands apart from the comparison above: it would still fail if someone put a line break into
    // both the message and the table.
    EXPECT_EQ(command.refusal.find('\n'), std::string::npos);
  }
}

// The two options are independent: naming a file does not turn the log on screen on, and showing
// it sets no file. A space inside the file name is kept, since the argument arrives as one string.
TEST(LogOptions, ShowAndFileApartOrTogether) {
  struct LogCase {
    std::vector<std::string_view> arguments;
    bool show;
    std::string file;
  };
  const std::vector<LogCase> cases = {
      {{}, false, ""},
      {{"--log"}, true, ""},
      {{"--log-file", "game.log"}, false, "game.log"},
      {{"--log-file=/tmp/a b.log", "--log"}, true, "/tmp/a b.log"},
      // A name that looks like an option is still the file's: it follows --log-file.
      {{"--log-file", "--log"}, false, "--log"},
  };
  for (const LogCase& c : cases) {
    const Command command = parseArguments(c.arguments);
    ASSERT_EQ(command.action, Command::Action::Play) << command.refusal;
    EXPECT_EQ(command.settings.showLog, c.show);
    EXPECT_EQ(command.settings.logFile, c.file);
  }
}

// The limit is 40 bytes: a value of 40 is quoted whole, one of 41 loses its last byte and gains
// the note with the full length. That length is the value's alone: for --palette= it is 128 * 1024
// = 131072, without the option's name.
TEST(Arguments, ALongRefusedValueIsQuotedOnlyInPartAndSaysItWasCut) {
  const std::string forty(40, 'x');
  const std::string fortyOne(41, 'x');
  const std::string huge(128 * 1024, '7');
  // Kept in a named string because the table holds only views; a sum written straight into the row
  // would be destroyed before the loop reads it.
  const std::string hugePalette = "--palette=" + huge;
  // Forty bytes whose last ones are escapes: the cut counts the argument's bytes, not the shown text.
  const std::string escapes = std::string(38, 'a') + "\x1b\x1b" + "[2J";
  struct Refused {
    std::vector<std::string_view> arguments;
    std::string refusal;
  };
  const std::vector<Refused> cases = {
      {{"--speed", forty}, "--speed takes a number from 1 to 4, not '" + forty + "' (try --help)"},
      {{"--speed", fortyOne},
       "--speed takes a number from 1 to 4, not '" + forty + "'... (cut; 41 bytes in all) (try --help)"},
      {{hugePalette},
       "--palette takes exact, readable or terminal, not '" + std::string(40, '7') + "'... (cut; 131072 bytes in all) (try --help)"},
      {{huge}, "unknown argument '" + std::string(40, '7') + "'... (cut; 131072 bytes in all) (try --help)"},
      {{"--level", escapes, "--computer", "1"},
       "--level takes easy or hard, not '" + std::string(38, 'a') + "\\x1B\\x1B'... (cut; 43 bytes in all) (try --help)"},
  };
  for (const Refused& c : cases) {
    const Command command = parseArguments(c.arguments);
    EXPECT_EQ(command.action, Command::Action::Refuse);
    EXPECT_EQ(command.refusal, c.refusal);
  }
}

}  // namespace

struct NetworkCase {
  std::vector<std::string_view> arguments;
  std::string refusal;  // empty: accepted
  NetworkSettings::Role role = NetworkSettings::Role::None;
  std::string listenHost = "127.0.0.1";
  int listenPort = 0;
};

// Covers which options go together, how --listen is split, and which values are refused. With
// --join, a stray --lobby-file gets the refusal about --join, not the one about needing --host, so
// the order of those checks matters.
TEST(NetworkOptions, HostAndJoinTakeWhatTheyNeedAndRefuseTheRest) {
  using Role = NetworkSettings::Role;
  // An address without a port gives port 0. In "[::1]:4300" the brackets stay with the host and
  // only what follows them is the port. 70000 is refused because a port ends at 65535. A --page
  // value can fail by its scheme or, after a good scheme, by characters such as a quote or angle
  // bracket.
  const std::vector<NetworkCase> cases = {
      {{"--host"}, "", Role::Host},
      {{"--host", "--computer", "2", "--listen", "192.168.1.20:4222"}, "", Role::Host, "192.168.1.20", 4222},
      {{"--host", "--listen=0.0.0.0", "--page", "http://192.168.1.20:8080/"}, "", Role::Host, "0.0.0.0", 0},
      {{"--host", "--listen", "[::1]:4300"}, "", Role::Host, "[::1]", 4300},
      {{"--join", "http://h:1/#x"}, "", Role::Join},
      {{"--join", "ABCD-1234", "--log"}, "", Role::Join},
      {{"--join"}, "--join needs a link or a code from the host (try --help)"},
      {{"--join", "x", "--computer", "1"},
       "--join plays the host's game as the host shows it and takes no others but --log and --log-file (try --help)"},
      {{"--join", "x", "--marks"},
       "--join plays the host's game as the host shows it and takes no others but --log and --log-file (try --help)"},
      {{"--listen", "127.0.0.1"}, "--listen, --page and --lobby-file go with --host (try --help)"},
      {{"--lobby-file", "b.json"}, "--listen, --page and --lobby-file go with --host (try --help)"},
      {{"--host", "--lobby-file"}, "--lobby-file needs a file name (try --help)"},
      {{"--host", "--lobby-file="}, "--lobby-file needs a file name (try --help)"},
      {{"--host", "--lobby-file", "site/broker.json", "--listen", "0.0.0.0"}, "", Role::Host, "0.0.0.0", 0},
      {{"--join", "x", "--lobby-file", "b.json"},
       "--join plays the host's game as the host shows it and takes no others but --log and --log-file (try --help)"},
      {{"--host", "--resume"}, "--host starts a new game and takes no --resume (try --help)"},
      {{"--host", "--listen", "a b"},
       "--listen takes an address to listen on, as HOST or HOST:PORT, not 'a b' (try --help)"},
      {{"--host", "--listen", "h:70000"},
       "--listen takes an address to listen on, as HOST or HOST:PORT, not 'h:70000' (try --help)"},
      {{"--host", "--listen", "\x1b]0;x\x07"},
       "--listen takes an address to listen on, as HOST or HOST:PORT, not '\\x1B]0;x\\x07' (try --help)"},
      {{"--host", "--page", "javascript:alert(1)"},
       "--page takes the http:// or https:// address of the game's page, not 'javascript:alert(1)' (try --help)"},
      {{"--host", "--page", "http://h/\"<x>"},
       "--page takes the http:// or https:// address of the game's page, not 'http://h/\"<x>' (try --help)"},
  };
  for (const NetworkCase& c : cases) {
    // The label is the first argument and the number of arguments, such as "--host 3". The test
    // for an empty list keeps a row without arguments from reading element 0.
    SCOPED_TRACE(c.arguments.empty() ? "" : std::string(c.arguments[0]) + " " + std::to_string(c.arguments.size()));
    const Command command = parseArguments(c.arguments);
    EXPECT_EQ(command.refusal, c.refusal);
    // A refused row leaves role, host and port at the table's defaults, which are no expectation
    // about a refused command.
    if (!c.refusal.empty()) continue;
    EXPECT_EQ(command.settings.network.role, c.role);
    EXPECT_EQ(command.settings.network.listenHost, c.listenHost);
    EXPECT_EQ(command.settings.network.listenPort, c.listenPort);
  }
  EXPECT_EQ(parseArguments({"--join", "L"}).settings.network.link, "L");
  EXPECT_EQ(parseArguments({"--host", "--lobby-file=site/b.json"}).settings.network.lobbyFile, "site/b.json");
  // Compares the settings as a whole, so a command line without network options must leave them
  // equal to a freshly made NetworkSettings.
  EXPECT_EQ(parseArguments({}).settings.network, NetworkSettings{});
}

}  // namespace quendarilo::cli

/*
 * Turns the command line's words into a Command that says what to run and with which settings, or
 * into a one-line refusal. parseArguments walks the words once, left to right, handing each to the
 * small readers above it, and the first bad word ends the walk. Rules that involve several options
 * are checked after the walk, so the order in which options are typed does not matter to them. The
 * address parser in cli/address.cpp feeds its parameters through the same function and rewords its
 * refusals, so the wording here shows up there too. Text from the user is escaped by shownSafely
 * before it is put in a refusal.
 */
#include "cli/arguments.h"

#include <cstdio>
#include <optional>

namespace quendarilo::cli {

namespace {

// The address parser strips this exact ending from refusals by comparing with its own copy, so the
// two texts must stay the same. If they differ, the hint stays in the line shown for a web
// address.
constexpr std::string_view kTryHelp = " (try --help)";

// "--name value" or "--name=value": the value, or nothing when the argument
// is not this option. `missing` is set when the option has no value.
std::optional<std::string_view> optionValue(const std::vector<std::string_view>& arguments, std::size_t& index,
                                            std::string_view name, bool& missing) {
  // On a match in two words, index moves on to the value, so the caller's loop does not read that
  // value as an option. The next word is taken whatever it looks like, even one that starts with
  // dashes.
  const std::string_view argument = arguments[index];
  if (argument == name) {
    if (index + 1 >= arguments.size()) {
      // An engaged but empty result makes the caller enter this option's branch and refuse there.
      // Returning nullopt instead would let the word fall through to the unknown-argument refusal.
      missing = true;
      return std::string_view{};
    }
    return arguments[++index];
  }
  // The character after the name must be '=', so --levels=easy does not pass for --level. An empty
  // value, as in --speed=, comes back as empty with missing still false.
  if (argument.size() > name.size() && argument.substr(0, name.size()) == name && argument[name.size()] == '=') {
    return argument.substr(name.size() + 1);
  }
  return std::nullopt;
}

// Starts from a fresh Command, so settings read before the bad word are not carried along with the
// refusal.
Command refuse(std::string line) {
  Command command;
  command.action = Command::Action::Refuse;
  command.refusal = std::move(line).append(kTryHelp);
  return command;
}

// "--speed needs a number from 1 to 4", or "... takes ..., not 'x'".
Command refuseValue(std::string_view name, std::string_view what, bool missing, std::string_view value) {
  std::string line(name);
  line.append(missing ? " needs " : " takes ").append(what);
  if (!missing) line.append(", not ").append(quoted(value));
  return refuse(std::move(line));
}

// Exactly one digit is taken, so "04", "+2" and an empty value are refused. The result is never 0,
// which the --level check in parseArguments relies on.
std::optional<int> oneToFour(std::string_view value) {
  if (value.size() != 1 || value[0] < '1' || value[0] > '4') return std::nullopt;
  return value[0] - '0';
}

// One of two words, each with its setting.
template <typename T>
std::optional<T> eitherOf(std::string_view value, std::string_view firstWord, T first, std::string_view secondWord,
                          T second) {
  if (value == firstWord) return first;
  if (value == secondWord) return second;
  return std::nullopt;
}

std::optional<machine::Palette> paletteNamed(std::string_view value) {
  if (value == "readable") return machine::Palette::kReadable;
  return eitherOf(value, "exact", machine::Palette::kExact, "terminal", machine::Palette::kTerminal);
}

// A host name or an IP address (v4, or v6 in brackets), as a broker may
// listen on it and a link may name it: nothing that could steer a terminal.
bool plausibleHost(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  for (const char c : host) {
    // Characters are compared by range rather than with the locale's own classes, so bytes outside
    // ASCII are refused whether char is signed or not.
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!letter && c != '.' && c != '-' && c != ':' && c != '[' && c != ']') return false;
  }
  return true;
}

// "HOST" or "HOST:PORT" (PORT 1..65535); an IPv6 address in brackets.
bool parseListen(std::string_view value, NetworkSettings& network) {
  std::string_view host = value;
  const std::size_t colon = value.rfind(':');
  const bool bracketed = !value.empty() && value.front() == '[';
  // The last colon starts a port unless the host is bracketed and the colon lies inside the
  // brackets. In "[::1]" the last colon follows another colon, so the whole text is the host; in
  // "[::1]:4222" it follows ']', so the port is 4222. A bracketed value starts with '[', so its
  // colon is never at index 0 and colon - 1 stays in range.
  if (colon != std::string_view::npos && (!bracketed || value[colon - 1] == ']')) {
    const std::string_view port = value.substr(colon + 1);
    // Five digits at most keep the sum at 99999 or below, so it cannot overflow an int; the range
    // check below then refuses values such as 65536.
    if (port.empty() || port.size() > 5) return false;
    int number = 0;
    for (const char c : port) {
      if (c < '0' || c > '9') return false;
      number = number * 10 + (c - '0');
    }
    if (number < 1 || number > 65535) return false;
    // The port is stored before the host is checked. A later false leaves it set, which does no
    // harm because the caller then refuses with a new Command. Without a port in the value,
    // listenPort is left as it was.
    network.listenPort = number;
    host = value.substr(0, colon);
  }
  if (!plausibleHost(host)) return false;
  network.listenHost = std::string(host);
  return true;
}

// An http or https address of printable ASCII, as links are built on it.
bool plausiblePage(std::string_view value) {
  if (value.size() > 512 || !(value.starts_with("http://") || value.starts_with("https://"))) return false;
  for (const char c : value) {
    // Where char is signed, bytes from 0x80 up are negative and fail the first test; where it is
    // unsigned, they fail the second. Spaces and control characters are refused by the first as
    // well.
    if (c <= ' ' || c >= '\x7f' || c == '#' || c == '"' || c == '<' || c == '>' || c == '\\') return false;
  }
  return true;
}

}  // namespace

// The limit counts bytes of the original text, before escaping, so the shown part can be up to
// four times as long. With a limit of 5, "abcdefgh" becomes 'abcde'... (cut; 8 bytes in all).
std::string quoted(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return "'" + shownSafely(text) + "'";
  return "'" + shownSafely(text.substr(0, limit)) + "'... (cut; " + std::to_string(text.size()) + " bytes in all)";
}

// Printable ASCII passes through and other bytes become \xNN, so an escape byte shows as \x1B and
// cannot act on the terminal. The backslash is escaped too, as \x5C, so typed text that looks like
// an escape can be told from a real one.
std::string shownSafely(std::string_view text) {
  std::string shown;
  for (const char c : text) {
    // Without the cast, a negative char would be widened to an int and print as eight hex digits
    // instead of two.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      shown += c;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      shown += escaped;
    }
  }
  return shown;
}

// When an option is repeated, the later value overwrites the earlier one: --speed 2 --speed 3
// gives 3. The address parser counts on this for its own repeated parameters. The views are read
// only during the call; values that are kept, such as file names and links, are copied into
// strings.
Command parseArguments(const std::vector<std::string_view>& arguments) {
  Command command;
  bool levelGiven = false;
  // Whether an option other than the log's was given: the saved game keeps the
  // options it was played with, and only the log may be asked for anew.
  bool shapesTheGame = false;
  bool listenGiven = false;
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    const std::string_view argument = arguments[index];
    if (argument == "--help" || argument == "--version") {
      // This is tested when the walk reaches the word, so a bad option before it is refused first.
      if (arguments.size() > 1) return refuse(std::string(argument) + " stands alone");
      command.action = argument == "--help" ? Command::Action::Help : Command::Action::Version;
      return command;
    }
    // Handled before the line that sets shapesTheGame, since --resume must not count as an option
    // that conflicts with itself.
    if (argument == "--resume") {
      command.resume = true;
      continue;
    }
    // The prefix test covers both --log-file FILE and --log-file=FILE. A value in a word of its
    // own does not get here, because optionValue has already stepped over it.
    if (argument != "--log" && !argument.starts_with("--log-file")) shapesTheGame = true;
    bool missing = false;
    if (const auto value = optionValue(arguments, index, "--computer", missing)) {
      const auto players = oneToFour(*value);
      // A missing value is empty, so it fails oneToFour as well; missing is still needed to choose
      // the wording.
      if (missing || !players) return refuseValue("--computer", "a number of players from 1 to 4", missing, *value);
      command.settings.game.computerPlayers = *players;
      continue;
    }
    if (const auto value = optionValue(arguments, index, "--level", missing)) {
      const auto level = eitherOf(*value, "easy", Level::Easy, "hard", Level::Hard);
      if (missing || !level) return refuseValue("--level", "easy or hard", missing, *value);
      command.settings.game.level = *level;
      levelGiven = true;
      continue;
    }
    if (argument == "--marks") {
      command.settings.marks = true;
      continue;
    }
    if (const auto value = optionValue(arguments, index, "--speed", missing)) {
      const auto speed = oneToFour(*value);
      if (missing || !speed) return refuseValue("--speed", "a number from 1 to 4", missing, *value);
      command.settings.speed = *speed;
      continue;
    }
    if (const auto value = optionValue(arguments, index, "--palette", missing)) {
      const auto palette = paletteNamed(*value);
      if (missing || !palette) return refuseValue("--palette", "exact, readable or terminal", missing, *value);
      command.settings.palette = *palette;
      continue;
    }
    if (argument == "--log") {
      command.settings.showLog = true;
      continue;
    }
    if (const auto value = optionValue(arguments, index, "--log-file", missing)) {
      if (missing || value->empty()) return refuseValue("--log-file", "a file name", true, *value);
      command.settings.logFile = std::string(*value);
      continue;
    }
    if (argument == "--host") {
      command.settings.network.role = NetworkSettings::Role::Host;
      continue;
    }
    if (const auto value = optionValue(arguments, index, "--join", missing)) {
      if (missing || value->empty()) return refuseValue("--join", "a link or a code from the host", true, *value);
      if (value->size() > 2048) return refuseValue("--join", "a link or a code from the host", false, *value);
      command.settings.network.role = NetworkSettings::Role::Join;
      command.settings.network.link = std::string(*value);
      continue;
    }
    if (const auto value = optionValue(arguments, index, "--listen", missing)) {
      if (missing || !parseListen(*value, command.settings.network)) {
        return refuseValue("--listen", "an address to listen on, as HOST or HOST:PORT", missing, *value);
      }
      listenGiven = true;
      continue;
    }
    if (const auto value = optionValue(arguments, index, "--lobby-file", missing)) {
      if (missing || value->empty()) return refuseValue("--lobby-file", "a file name", true, *value);
      command.settings.network.lobbyFile = std::string(*value);
      // The flag stands for all three options that need --host, not just --listen.
      listenGiven = true;
      continue;
    }
    if (const auto value = optionValue(arguments, index, "--page", missing)) {
      if (missing || !plausiblePage(*value)) {
        return refuseValue("--page", "the http:// or https:// address of the game's page", missing, *value);
      }
      command.settings.network.pageAddress = std::string(*value);
      listenGiven = true;
      continue;
    }
    // Options without a value are compared whole, so --marks=1 ends here; the address parser
    // therefore turns marks=1 into a plain --marks.
    return refuse("unknown argument " + quoted(argument));
  }
  const NetworkSettings::Role role = command.settings.network.role;
  if (role == NetworkSettings::Role::Join) {
    // The joined game is the host's, and shown as the host shows it.
    bool onlyJoin = true;
    // The words are scanned again because shapesTheGame cannot answer this: --join itself sets it.
    // Prefixes are used so that the forms with '=' are caught too.
    for (const std::string_view argument : arguments) {
      if (argument.starts_with("--computer") || argument.starts_with("--level") || argument.starts_with("--speed") ||
          argument.starts_with("--marks") || argument.starts_with("--palette") || argument == "--resume" ||
          argument == "--host" || argument.starts_with("--listen") || argument.starts_with("--page") ||
          argument.starts_with("--lobby-file")) {
        onlyJoin = false;
      }
    }
    if (!onlyJoin) return refuse("--join plays the host's game as the host shows it and takes no others but --log and --log-file");
  }
  if (listenGiven && role != NetworkSettings::Role::Host) return refuse("--listen, --page and --lobby-file go with --host");
  // This comes before the general --resume check because --host also sets shapesTheGame, and the
  // pair would otherwise get the less fitting message below.
  if (role == NetworkSettings::Role::Host && command.resume) return refuse("--host starts a new game and takes no --resume");
  if (command.resume && shapesTheGame) {
    return refuse("--resume goes on with the saved game's own options and takes no others but --log and --log-file");
  }
  // Zero can only mean that --computer was not given, as oneToFour gives 1 to 4. An address with
  // level=easy alone is refused here too, reworded as "The address parameter level sets how the
  // computer plays and needs computer."
  if (levelGiven && command.settings.game.computerPlayers == 0) {
    return refuse("--level sets how the computer plays and needs --computer");
  }
  return command;
}

std::string usageText(std::string_view program) {
  std::string text;
  const auto line = [&text](std::string_view part) { text.append(part).append("\n"); };
  const std::string name(program);
  line("Usage: " + name + " [--computer N [--level easy|hard]] [--marks]");
  // Continuation lines are padded by the length of the program's name, so their options line up
  // under those of the first line whatever name is passed in.
  line("       " + std::string(name.size(), ' ') + " [--palette exact|readable|terminal] [--speed N]");
  line("       " + std::string(name.size(), ' ') + " [--log] [--log-file FILE]");
  line("       " + name + " --resume [--log] [--log-file FILE]");
  line("       " + name + " --host [--listen HOST[:PORT]] [--page URL] [--lobby-file FILE]");
  line("       " + std::string(name.size(), ' ') + "        [options]");
  line("       " + name + " --join LINK [--log] [--log-file FILE]");
  line("       " + name + " --help | --version");
  line("A race board game for two to four players who share one keyboard and one screen.");
  line("It needs a terminal of at least 40 columns by 24 rows, and 80 columns by 24 rows");
  line("for its closing screens; from 80 columns on the board is drawn at full width.");
  line("");
  line("Options:");
  line("  --computer N   the computer plays the last N players of the count chosen at");
  line("                 the start (N from 1 to 4): with 1, play alone against it; with");
  line("                 N at least the count, it plays every seat and the game plays");
  line("                 itself to the end");
  line("  --level LEVEL  how the computer plays: hard (the default) looks ahead over the");
  line("                 dice; easy makes mistakes, a fair opponent for a child");
  line("  --marks        each seat's marbles get a shape of their own (blue diamond,");
  line("                 green club, red heart, magenta spade), so seats can be told");
  line("                 apart without colour: for colour-blind players and dim");
  line("                 screens; always on where the terminal shows no colours");
  line("  --log          tell each roll, move, capture and finish in a plain sentence,");
  line("                 the latest lines in dim grey beside the board when the terminal");
  line("                 has 30 columns to spare (110 columns for the board at full");
  line("                 width); the board stays as it is");
  line("  --log-file FILE  append every line of the log, with the time, to FILE, for");
  line("                 a screen reader following it in another terminal (FILE must");
  line("                 be a regular file or new; a symbolic link is refused)");
  line("  --palette P    exact (the default) draws the game's own sixteen colours;");
  line("                 readable lifts each colour just enough to stand out on black");
  line("                 (contrast 4.5:1 or more), hues kept; terminal draws your");
  line("                 terminal's theme colours instead");
  line("  --speed N      the whole game N times faster, tunes included (N from 1 to 4;");
  line("                 1, the default, is its own pace): for players who know the");
  line("                 game and want shorter walks and pauses");
  line("  --resume       go on with the game left unfinished last time (F10, Ctrl-C, a");
  line("                 closed window), on its board where it stopped and with its own");
  line("                 options: only --log and --log-file go with it. A game is saved");
  line("                 at every roll and marble choice in $XDG_STATE_HOME/quendarilo");
  line("                 (by default ~/.local/state/quendarilo); a new game's first turn");
  line("                 replaces the save, and a game played to its end removes it");
  line("  --host         host a game that players on other devices join, each at a");
  line("                 seat of their own: prints a link for each seat and one to");
  line("                 watch, then the game starts with you as player 1; seats");
  line("                 nobody takes can be handed to the computer (needs nats-server)");
  line("  --listen HOST[:PORT]  where the hosted game's private broker listens: an");
  line("                 address the other devices reach (127.0.0.1 by default, this");
  line("                 machine only; PORT free by default)");
  line("  --page URL     the address of the game's page, for links that open in a");
  line("                 browser (./play --host sets it)");
  line("  --lobby-file FILE  also let browser tabs host games of their own on this");
  line("                 broker (Play with friends on the page): FILE gets the");
  line("                 broker's WebSocket address and the lobby's key, which is no");
  line("                 secret (./play --host writes it beside the page); it is");
  line("                 removed when the game ends");
  line("  --join LINK    take the seat (or watch) that a host's link gives, here in");
  line("                 this terminal");
  line("  --help         print this text and exit");
  line("  --version      print the version and exit");
  line("");
  line("Keys in the game: F1 help, F2 new game, F3-F6 sound, F7 instructions, F10 quit");
  line("(Alt+1 .. Alt+0 work as F1 .. F10 where the terminal keeps those keys for");
  line("itself). Hosting a game, F9 lets the computer play for the players who are");
  line("away.");
  return text;
}

}  // namespace quendarilo::cli

// The command line: what the program is asked to do, and with which options.
// Every refusal is one line for stderr; the caller exits with status 2.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "machine/colours.h"
#include "state/options.h"

namespace quendarilo::cli {

// Playing across machines: hosting a game that others join, or joining one.
struct NetworkSettings {
  enum class Role { None, Host, Join };
  Role role = Role::None;
  // The host's private broker listens here, where the other devices can reach it.
  std::string listenHost = "127.0.0.1";
  int listenPort = 0;  // 0: a free port
  std::string pageAddress;  // the page's address for browser links; empty: links for terminals only
  std::string link;         // what --join was given: a link or a short code
  // Where the host writes how a browser tab reaches the broker's lobby, so
  // the page can host games of its own there; empty: no lobby.
  std::string lobbyFile;
  friend bool operator==(const NetworkSettings&, const NetworkSettings&) = default;
};

struct Settings {
  GameOptions game;
  // How the machine runs the game and the terminal shows it; the game itself
  // knows nothing of these.
  int speed = 1;       // 1..4, the pace divided by it
  bool marks = false;  // marbles drawn with their seat's mark
  machine::Palette palette = machine::Palette::kExact;
  bool showLog = false;  // the game's log beside the screen, where there is room
  std::string logFile;   // every log line appended to this file; empty: none
  NetworkSettings network;
};

struct Command {
  enum class Action { Play, Help, Version, Refuse };
  Action action = Action::Play;
  // Go on with the saved game, with the options it was saved with.
  bool resume = false;
  Settings settings;
  std::string refusal;  // the one line for Refuse, without the program's name
};

// The arguments after the program's name.
Command parseArguments(const std::vector<std::string_view>& arguments);

// What --help prints.
std::string usageText(std::string_view program);

// An argument as it may be shown on the terminal: control bytes and anything
// outside printable ASCII written as \xNN, so no argument can steer the terminal.
std::string shownSafely(std::string_view text);

// An argument quoted for a refusal: shown safely between single quotes, and
// when it is long only its start, followed by the word that it was cut and
// its whole length: enough to see the mistake, never a screenful when a whole
// file was pasted as one. A file's path, whose end matters to the reader, is
// cut after a longer limit.
inline constexpr std::size_t kQuotedBytes = 40;
inline constexpr std::size_t kQuotedPathBytes = 256;
std::string quoted(std::string_view text, std::size_t limit = kQuotedBytes);

}  // namespace quendarilo::cli

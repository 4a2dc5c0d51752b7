// A hosted game on real terminals: the host's program in a wide pty (the
// board and its log panel), its links read from what it printed before it
// took the terminal, and each joining device in an 80x25 pty of its own.
//
// Every wait reads all the table's terminals, so no program stalls on a
// full terminal while another is watched; a failed wait throws with every
// screen attached. Every program is killed with its terminal (the host's
// broker dies with the host).
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "e2e_driver/screen.h"
#include "pty/pty_terminal.h"

namespace quendarilo::e2e {

using pty::Millis;
inline constexpr Millis kNetworkTimeout{20000};
// A person types at most this many keys in a window: the host holds back a
// device that sends ten in half a second, and the game's fast pace would
// have the driver type that fast.
inline constexpr std::size_t kKeysPerPacingWindow = 9;
inline constexpr Millis kPacingWindow{600};

// One terminal that shows the game, wherever its layout puts the 40x25
// screen: centred in its rows, at the left edge (an 80-column joiner, or the
// host with its log panel to the right).
class GameTerminal {
 public:
  GameTerminal(std::string name, const std::vector<std::string>& command, const pty::Options& options);

  const std::string& name() const { return name_; }
  pty::PtyTerminal& terminal() { return terminal_; }
  const pty::PtyTerminal& terminal() const { return terminal_; }

  // A 40-column cell's glyph and text, rows and columns from 1 as the game's.
  char32_t glyph(int row, int column) const;
  std::string text(int row, int column, int length) const;
  bool rowHas(int row, std::string_view text) const;
  // The 25 rows of the game's screen, 80 terminal columns each: the same
  // screen shows the same text on any of these terminals.
  std::string screen() const;
  // The log panel's lines right of an 80-column screen, wrapped rows joined.
  std::vector<std::string> panelLines() const;

  void type(std::string_view bytes) { terminal_.type(bytes); }
  void pressFunctionKey(int number);
  bool ended() { return terminal_.waitForExit(Millis(0)).has_value(); }

 private:
  friend class HostedTable;
  std::string name_;
  pty::PtyTerminal terminal_;
  int top_;
  std::deque<std::chrono::steady_clock::time_point> sent_;  // this device's latest keys
};

// What the host's screen asks for, read from its setup page and status panel.
struct PromptSeen {
  enum class Kind { None, Count, Name, Roll, Choice, GameOver };
  Kind kind = Kind::None;
  int player = 0;    // Name: whose name is asked for
  std::string name;  // Roll, Choice: whose die or marble
  bool choices = false;  // Choice: more than one marble can move
  friend bool operator==(const PromptSeen&, const PromptSeen&) = default;
};
PromptSeen readPrompt(const GameTerminal& shown);
std::string describe(const PromptSeen& prompt);

class HostedTable {
 public:
  // `--host` with these further arguments, on a 120x30 terminal.
  explicit HostedTable(const std::vector<std::string>& arguments);

  GameTerminal& host() { return *host_; }
  // The link the host printed for player `seat` (2..4), or with 0 the watcher's.
  const std::string& link(int seat) const;
  // A device joining with this link; kept until killed.
  GameTerminal& join(const std::string& name, const std::string& link);
  // Ends a device's program as a crash does, and forgets it.
  void kill(GameTerminal& device);
  const std::vector<std::unique_ptr<GameTerminal>>& devices() const { return devices_; }
  // Types plain keys at a device's terminal at a person's pace; at the host's at once.
  void type(GameTerminal& at, std::string_view bytes);
  // Enter on the host, past its links, once every device waits for the game.
  void start();

  // Reads every terminal until the condition holds, or throws.
  void waitUntil(const std::function<bool()>& condition, const std::string& what, Millis timeout = kNetworkTimeout);
  bool waitFor(const std::function<bool()>& condition, Millis timeout);
  // Reads every terminal for this long (a window in which nothing must happen).
  void readFor(Millis duration);
  [[noreturn]] void fail(const std::string& what) const;

  // The first row where a device's screen differs from the host's, or empty.
  std::string mirrorDifference(const GameTerminal& device) const;
  // Whether every device shows the host's screen right now.
  bool allMirror() const;

 private:
  std::unique_ptr<GameTerminal> host_;
  std::vector<std::string> links_;  // watcher, -, player 2, 3, 4
  std::vector<std::unique_ptr<GameTerminal>> devices_;
};

// A person at the table: their player number, their name as typed (the
// board shows it in capitals) and the terminal they type at.
struct Person {
  int player;
  std::string name;
  GameTerminal* at;
};

// Plays from the host's screen: each prompt is answered at the terminal of
// whoever it is, and only once every device shows the host's screen; the
// computer's seats play on their own. The host switches the sound off once
// the board shows, since tunes hold the game in real time.
class TablePlay {
 public:
  TablePlay(HostedTable& table, int playerCount, std::vector<Person> people, unsigned choiceSeed);

  // Answers prompts until the host's prompt is one `stop` wants (left
  // unanswered and returned), or the game is over.
  PromptSeen until(const std::function<bool(const PromptSeen&)>& stop = nullptr);
  // The person a prompt belongs to, or nullptr.
  const Person* owner(const PromptSeen& prompt) const;
  // Answers this prompt at its owner's terminal and waits until the host has taken it.
  void answer(const PromptSeen& prompt);
  int prompts() const { return prompts_; }
  // The terminal a player types at from now on; nullptr while nobody does
  // (their device is gone).
  void setPerson(int player, GameTerminal* at);

 private:
  HostedTable& table_;
  int playerCount_;
  std::vector<Person> people_;
  std::mt19937 choices_;
  bool soundOff_ = false;
  int prompts_ = 0;
};

}  // namespace quendarilo::e2e

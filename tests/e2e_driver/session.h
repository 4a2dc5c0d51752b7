// The real game program in an 80x25 pty, played through its screen: the test
// types keys as a player would and checks what the terminal shows after each
// of them against the board model. The dice are the game's own, so every run
// plays a different game.
//
// Every wait is for a screen condition with a timeout; a failed wait throws
// with the screen attached, which fails the test that called it.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "e2e_driver/board_model.h"
#include "e2e_driver/screen.h"
#include "pty/pty_terminal.h"

namespace quendarilo::e2e {

using pty::Millis;
inline constexpr Millis kScreenTimeout{10000};

// The columns 2 to 38 of a row of the status panel holding these texts,
// each starting at its column.
std::string statusRow(const std::vector<std::pair<int, std::string>>& texts);

// The player count question on the setup page; the quit question under the
// standings after a game.
bool countQuestionShown(const ConsoleView& view);
bool quitQuestionOnBoard(const ConsoleView& view);

class GameSession {
 public:
  GameSession(const std::string& program, unsigned choiceSeed);
  // The program with its arguments, on a terminal of these options; with
  // `marks` the board's marbles are expected with their seat's marks.
  GameSession(const std::vector<std::string>& command, unsigned choiceSeed, const pty::Options& options,
              bool marks = false);

  pty::PtyTerminal& terminal() { return terminal_; }
  ConsoleView view(int width = 40) const { return ConsoleView(terminal_, width); }
  const GameModel& model() const { return *model_; }

  [[noreturn]] void fail(const std::string& what) const;
  void waitUntil(const std::function<bool()>& condition, const std::string& what, Millis timeout = kScreenTimeout);
  // Types a key as xterm sends it.
  void pressFunctionKey(int number);
  void type(const std::string& bytes) { terminal_.type(bytes); }

  // Waits for the title's first letter and presses a key.
  void skipTitle();
  // Answers the player count and the names (typed in lower case) and plays
  // the roll-off; returns when the board shows the first roll prompt.
  void startGame(const std::vector<std::string>& names);
  // Plays turns, checking the screen at each, until the quit question.
  void playToTheEnd();
  // The same one step at a time. Waits for the roll prompt of the seat whose
  // turn it is, with the board as the model has it.
  void awaitRollPrompt();
  // Stops the die and checks the roll line and the prompt line. Returns the
  // roll, or 0 when the turn passed on before its roll could be read.
  int rollDie();
  // Chooses a marble when one can move; false once the game has ended and
  // the quit question shows under the standings.
  bool finishTurn();

  // Whether the board, the standings and everything around them show what
  // the model says; the text of the first difference when not.
  std::string boardDifference(bool gameEnded = false) const;
  // The seat whose "<name>'S  Roll!" prompt the status panel shows, or 0.
  int promptedSeat() const;
  bool countQuestionShown() const;
  bool quitQuestionOnBoard() const;

  int firstSeat() const { return firstSeat_; }
  int seat() const { return seat_; }
  int rolls() const { return rolls_; }
  // Rolls whose result passed before the screen could be read: a roll with
  // no possible move shows its line only for a 900-unit pause.
  int rollsUnseen() const { return rollsUnseen_; }

 private:
  void rollOff();
  int rolledValue(int seat) const;  // the value on the roll line of this seat, or 0

  pty::PtyTerminal terminal_;
  std::mt19937 choices_;
  std::optional<GameModel> model_;
  PageDump setupBoard_;
  int firstSeat_ = 0;
  int seat_ = 0;
  int roll_ = 0;
  int otherSeat_ = 0;
  std::string lastTurn_;
  int rolls_ = 0;
  int rollsUnseen_ = 0;
  bool marks_ = false;
};

// The mark of a seat colour's marbles under --marks.
char32_t seatMark(int colour);

}  // namespace quendarilo::e2e

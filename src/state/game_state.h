// Everything one game knows, in one value. Tables count from 1 as the game
// does (seats, marbles and home places 1..4, cells 1..89); index 0 is unused.
// A restart is `state = GameState{}`: every value 0 or empty.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "machine/colours.h"
#include "machine/cp437.h"

namespace quendarilo {

// The palette's colours by name, on every screen of the game.
using enum machine::Colour;
using machine::kBlink;

inline constexpr int kSeats = 4;
inline constexpr int kMarbles = 4;
inline constexpr int kCells = 89;
inline constexpr int kTrackCells = 56;
inline constexpr int kLastBaseCell = 72;
inline constexpr int kCentreCell = 89;
inline constexpr int kMarbleChar = machine::kSmallSquare;
inline constexpr int kBlockChar = machine::kFullBlock;
// The board field inside the board's frame, rows and columns 2..18 of the
// board page: every cell, and so every marble, stands in it.
inline constexpr int kBoardFieldFirst = 2;
inline constexpr int kBoardFieldLast = 18;
// The status panel's two lines on the board page (and the setup page's roll
// lines during the roll-off): the roll line and the prompt line.
inline constexpr int kRollRow = 21;
inline constexpr int kPromptRow = 23;
// Either line is blanked from this column before it is rewritten.
inline constexpr int kStatusColumn = 3;
inline const std::string kBlankStatusLine(35, ' ');
// The roll line while the die spins: the seat's name (with "'S") in its
// colour, then the roll word. Once the die stops: the name, then the words
// before the value.
inline constexpr int kRollingNameColumn = 13;
inline constexpr int kRollWordColumn = 23;
inline constexpr std::string_view kRollWord = "  Roll!";
inline constexpr int kRolledNameColumn = 11;
inline constexpr int kRolledWordColumn = 19;
// What the prompt line asks for: a key to stop the die, then the marble.
inline constexpr std::string_view kPressAnyKeyPrompt = "<Press any key>";
inline constexpr std::string_view kChoosePrompt = "<Spacebar to choose / Enter to move>";
inline constexpr std::string_view kMovePrompt = "<Enter to move>";
// Shown on the prompt line, for a moment, when the roll moves nothing.
inline constexpr std::string_view kNoMoveMessage = "You have no possible move!";
// The setup page's questions: the player count, then each person's name,
// asked in the seat's colour and followed by the player's number.
inline constexpr std::string_view kPlayerCountQuestion = "How many PLAYERS  (2-4)?";
inline constexpr int kPlayerCountRow = 13;
inline constexpr std::string_view kNameQuestion = "Enter name of player #";
inline constexpr int kNameQuestionRow = 12;
// A name is typed on its row from column 10 of a box whose right border is
// column 34. The field stops one short of the border, so neither the letters
// nor the cursor after them ever stand on the frame.
inline constexpr int kNameFieldRow = 14;
inline constexpr int kNameColumn = 10;
inline constexpr int kNameBoxRightBorder = 34;
inline constexpr std::size_t kNameFieldLength = kNameBoxRightBorder - kNameColumn - 1;
// The yes/no questions of the menu keys, centred on the dialog page; after a
// game the quit question stands on the board below the standings instead.
inline constexpr std::string_view kNewGameQuestion = "Start a new game  (Y/N)?";
inline constexpr std::string_view kQuitQuestion = "Quit  (Y/N)?";
inline constexpr int kQuestionRow = 13;
inline constexpr int kAfterGameQuestionRow = 18;
inline constexpr int kAfterGameQuestionColumn = 24;
// The key hint in its box at the top right of the board.
inline constexpr std::string_view kKeyHint = "F1-HELP  F10-QUIT";
inline constexpr int kKeyHintRow = 2;
inline constexpr int kKeyHintColumn = 22;
// The foot of the help page and of the instruction pages, and the row of
// the wide closing notice that carries it too.
inline constexpr std::string_view kPageFootHint = "<< Press any key >>";
inline constexpr int kHelpFootRow = 22;
inline constexpr int kInstructionFootRow = 25;
inline constexpr int kClosingFootRow = 23;
// Each of the two pauses of a marble step: before it leaves a cell, and
// before it shows on the next.
inline constexpr long kStepPauseUnits = 100;

// The function keys of the menu, by what they do; F8 and F9 do nothing.
inline constexpr int kHelpKey = 1;
inline constexpr int kNewGameKey = 2;
inline constexpr int kSoundKey = 3;
inline constexpr int kDiceSoundKey = 4;
inline constexpr int kMarbleSoundKey = 5;
inline constexpr int kErrorSoundKey = 6;
inline constexpr int kInstructionsKey = 7;
inline constexpr int kQuitKey = 10;

// Display pages.
inline constexpr int boardPage = 0;
inline constexpr int coverPage = 1;
inline constexpr int helpPage = 2;
inline constexpr int dialogPage = 3;
inline constexpr int firstInstructionPage = 4;
inline constexpr int instructionPageCount = 3;
inline constexpr int setupPage = 7;

// Who plays a player: a person at this keyboard, a person at a device of
// their own elsewhere, or the computer. Here is the zero value, so a cleared
// state seats everyone at one keyboard until the count is known.
enum class SeatKind : std::uint8_t { Here, Remote, Computer };

enum MoveKind : int { NoMove = 0, LeaveBase = 1, TrackMove = 2, EnterHome = 3, HomeMove = 4 };

// Where a board cell stands on the board page.
struct ScreenPlace {
  int row = 0;
  int column = 0;
  friend bool operator==(const ScreenPlace&, const ScreenPlace&) = default;
};

using SeatTable = std::array<int, kSeats + 1>;
using MarbleTable = std::array<std::array<int, kMarbles + 1>, kSeats + 1>;

struct GameState {
  int seatCount = 0;
  int marbleCount = 0;
  int playerCount = 0;
  // Who plays each player (by player number, not seat) in this game.
  std::array<SeatKind, kSeats + 1> playerKind{};
  std::array<std::string, kSeats + 1> seatName{};
  SeatTable seatColour{};
  SeatTable startSquare{};
  SeatTable entrySquare{};
  MarbleTable baseCell{};
  MarbleTable homeCell{};
  MarbleTable marblePos{};
  SeatTable seatFinished{};
  SeatTable lastMarble{};
  std::array<ScreenPlace, kCells + 1> cellScreen{};

  int curSeat = 0;
  int dieValue = 0;
  int rolledSix = 0;
  int curMarble = 0;
  std::array<int, kMarbles + 1> marbleMovable{};
  std::array<int, kMarbles + 1> marbleMoveKind{};
  int movableCount = 0;
  int bestRoll = 0;
  int firstSeat = 0;
  int gameOver = 0;
  int afterGame = 0;

  // Finishing order.
  int finishedCount = 0;
  SeatTable finishPlace{};  // the place a finished seat took, 1..; kept so a saved game can redraw the standings
  int marblesHome = 0;

  // Sound options: 1 means off.
  int soundDisabled = 0;
  int diceSoundOff = 0;
  int marbleSoundOff = 0;
  int errorSoundOff = 0;

  // Help page.
  int helpShowing = 0;
  int helpBuilt = 0;

  // Arguments of the message and pause routines, set by each caller.
  int msgRow = 0;
  std::string msg;
  long pauseCount = 0;

  // Step memory of a marble walk.
  int underColour = 0;
  int underChar = 0;

  friend bool operator==(const GameState&, const GameState&) = default;
};

// The seat of player number `player`: two players sit face to face, so the
// second takes the red corner.
constexpr int seatOfPlayer(int playerCount, int player) { return playerCount == 2 && player == 2 ? 3 : player; }

// The player number sitting in a seat that is in play.
constexpr int playerOfSeat(int playerCount, int seat) { return playerCount == 2 && seat == 3 ? 2 : seat; }

// Is seat s in play in a game of playerCount players?
constexpr bool seatInPlay(int playerCount, int seat) {
  if (playerCount == 2) return seat == 1 || seat == 3;
  return seat >= 1 && seat <= playerCount;
}

// Is board cell `cell` one of the seat's home cells?
inline bool inHome(const GameState& state, int seat, int cell) {
  return cell >= state.homeCell[seat][1] && cell <= state.homeCell[seat][kMarbles];
}

// How many of a seat's marbles stand in its home.
inline int marblesInHome(const GameState& state, int seat) {
  int home = 0;
  for (int marble = 1; marble <= kMarbles; ++marble) home += inHome(state, seat, state.marblePos[seat][marble]) ? 1 : 0;
  return home;
}

}  // namespace quendarilo

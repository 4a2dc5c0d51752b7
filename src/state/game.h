// The game: one GameState and the routines that play it on the machine.
// Routines take no arguments: they read the shared values their caller set
// (msgRow and msg, pauseCount, curSeat, curMarble, ...) and leave their
// results in the state. The definitions live in one file per subsystem.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "machine/cp437.h"
#include "machine/machine.h"
#include "machine/save_store.h"
#include "machine/unwind.h"
#include "state/game_state.h"
#include "state/options.h"
#include "state/saved_game.h"

namespace quendarilo {

// Leaves the interrupted code for a new game (a confirmed F2).
struct NewGameRequested : machine::Unwind {};
// Leaves the title sequence for game setup (a key during the title).
struct TitleSkipped : machine::Unwind {};

// The outline of one frame.
struct FrameParams {
  int screenWidth = 40;
  int width = 0;
  int height = 0;
  int top = 1;
  int left = 1;
  // Double lines unless the caller picks another style.
  int topLeft = machine::kDoubleLineBox.topLeft;
  int topRight = machine::kDoubleLineBox.topRight;
  int horizontal = machine::kDoubleLineBox.horizontal;
  int vertical = machine::kDoubleLineBox.vertical;
  int bottomLeft = machine::kDoubleLineBox.bottomLeft;
  int bottomRight = machine::kDoubleLineBox.bottomRight;

  void setGlyphs(const machine::BoxGlyphs& style) {
    topLeft = style.topLeft;
    topRight = style.topRight;
    horizontal = style.horizontal;
    vertical = style.vertical;
    bottomLeft = style.bottomLeft;
    bottomRight = style.bottomRight;
  }
};

// One character code as a text for printText.
inline std::string charText(int code) { return std::string(1, static_cast<char>(code)); }
inline const std::string kMarbleText = charText(kMarbleChar);

// The answer of waitYesNo that means yes; every question reads it the same way.
inline bool isYes(const std::string& answer) { return answer == "Y" || answer == "y"; }

class Game {
 public:
  explicit Game(machine::Machine& host, GameOptions chosen = {}) : machine(host), options(chosen) {}

  // Program entry: the title once, then games until the players quit, which
  // ends in machine::ProgramEnd.
  void setupGame();
  // Games one after another from the restart point (no title).
  void playGames();
  // Goes on with a saved game on its board where it stopped (no title), then
  // plays games as after any other. Construct the game with saved.options.
  void resumeGame(const SavedGame& saved);

  // From now on the game in progress is kept in `store` at every prompt that
  // waits for a player, with `show` written beside it; a game that ends with
  // its standings complete, or is abandoned for a new one, is forgotten.
  void keepSavesIn(machine::SaveStore& store, const ShowOptions& show);
  // The game in progress as a save keeps it, waiting at `point`.
  SavedGame savedGame(SavePoint point) const;

  machine::Machine& machine;
  const GameOptions options;  // kept by every restart
  GameState state;

  // Who plays player `player` (1..playerCount) in the game being played;
  // Here for anyone else, and before the count is known.
  SeatKind playerKind(int player) const;
  // Whether the computer, or a person at a device of their own, plays the
  // seat in the game being played.
  bool computerPlays(int seat) const;
  bool remotePlays(int seat) const;
  // A Remote player's seat played by the computer while the person is away
  // (their device dropped), and theirs again once they are back. Called at a
  // safe point, between keys; the change is logged and kept in the save, and
  // the computer's hands take it from the prompt in view. False (and nothing
  // changes) unless the player is in the game as the other kind and the
  // options seat them elsewhere.
  bool seatToComputer(int player);
  bool seatBack(int player);
  // A player's name, or "Player n" before it is known.
  std::string nameOfPlayer(int player) const;
  std::string titleWord = "QUENDARILO";

  // Setup (flow/setup.cpp).
  void newGameRestart();
  // A clean state and the board drawn behind the cover page (a new game's
  // start, and a saved game's before its values are put back).
  void prepareBoard();
  void loadColourTable();
  void drawBoard();  // loads the other board tables as it draws (state/board.cpp)
  void askPlayerCount();
  void askPlayerNames();

  // Roll-off and turns (flow/rolloff.cpp, flow/turns.cpp).
  void rollOff();
  void turnCycle();
  void rollDie();
  void showRoll();  // the roll line of a finished roll
  void selectMove();

  // Saving (flow/resume.cpp).
  void keepGame(SavePoint point);
  // Writes the game again where it waits, after a change its save must hold.
  void keepGameAgain();
  void forgetGame();
  void restoreGame(const SavedGame& saved);

  // Prompts (flow/prompts.cpp).
  void showCentred();
  void showCentredWide();
  std::string waitYesNo();
  std::string waitAnyKey();
  void emptyKeyboard();

  // Move rules (rules/).
  void computeLegalMoves();
  void chooseMarble();
  void dispatchMove();

  // Move execution (moves/).
  void moveAlongTrack();
  void moveIntoHome();
  void moveInsideHome();
  void restoreLeftCell(int step);
  void moveOutOfBase();
  void checkCapture();

  // Standings (standings/).
  void updateStandings();
  void drawStandingsBox();
  void redrawStandings();  // the box and every place taken so far

  // Sound and pacing (sound/).
  void pause();
  void playStepSound();
  void playErrorSound();
  void playCaptureSound();
  void playDiceSound();
  void playHomeTune();
  void playFinishTune();

  // Frames (screens/frames.cpp).
  void printCharAt(int row, int column, int code);  // locate, then one character
  void locateCell(int cell) { machine.locate(state.cellScreen[cell].row, state.cellScreen[cell].column); }
  void drawFrame(const FrameParams& frame);
  void drawCentredFrame(FrameParams& frame);

  // Function keys (screens/keys.cpp), the help page (screens/help.cpp), the
  // questions' page (screens/question.cpp) and the menu's handlers (screens/menu.cpp).
  void installKeyTraps();
  void allKeysOn();
  void allKeysOff();
  void screenKeysOn();
  void screenKeysOff();
  void screenKeysAndF3On();
  void soundKeysOn();
  void soundKeysOff();
  void optionKeysOn();
  void optionKeysOff();
  void drawHelpPage();
  void onHelpKey();
  // A yes/no question framed on the dialog page, which is then shown.
  void showQuestionPage(int frameColour, int frameWidth, std::string_view question);
  void onNewGameKey();
  void onSoundKey();
  void onDiceSoundKey();
  void onMarbleSoundKey();
  void onErrorSoundKey();

  // Instructions (screens/instructions.cpp).
  void buildInstructionPages();
  void drawInstructionPanel();
  void onInstructionsKey();

  // Quit (screens/quit.cpp).
  void askQuit();
  void showClosingNotice();

  // Title (screens/title.cpp).
  void playTitle();
  void titleSkipCheck();

 private:
  machine::SaveStore* saves_ = nullptr;
  ShowOptions show_;
  // Whether the store holds this game, and the prompt it was kept at while
  // the game still waits there.
  bool gameKept_ = false;
  std::optional<SavePoint> waitingAt_;
  // Where a resumed game enters the turn cycle.
  std::optional<SavePoint> resumeAt_;
};

}  // namespace quendarilo

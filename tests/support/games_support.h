// Helpers for tests of turns, moves and standings: a drawn board with players
// seated, marbles put on chosen cells, what a board cell shows, and whether
// the board shows the position (the position's own invariants are in
// invariants.h).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "machine/console.h"
#include "state/game_state.h"
#include "state/prompt_reader.h"
#include "support/edge.h"
#include "support/fixture.h"
#include "support/invariants.h"

namespace quendarilo::testing {

inline constexpr int kHoleColour = LightGrey;

// What one board cell shows: its character and its attribute byte.
struct Look {
  int code = 0;
  int attr = 0;
  friend bool operator==(const Look&, const Look&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Look& look) {
    return out << "{char " << look.code << ", attr 0x" << std::hex << look.attr << std::dec << "}";
  }
};

inline Look hole() { return {kMarbleChar, machine::makeAttr(kHoleColour, Black)}; }
inline Look marbleIn(int colour) { return {kMarbleChar, machine::makeAttr(colour, Black)}; }
inline Look blinkingMarbleIn(int colour) { return {kMarbleChar, machine::makeAttr(colour + kBlink, Black)}; }
inline Look startMarkIn(int colour) { return {'s', machine::makeAttr(colour, Black)}; }
inline Look emptyBaseCell() { return {kBlockChar, machine::makeAttr(Black, Black)}; }

// Seat colours as the game uses them: blue, green, red, magenta.
inline int colourOf(int seat) { return seat == 1 ? Blue : seat == 2 ? Green : seat == 3 ? Red : Magenta; }

// A fixture whose board is drawn and shown, with the seats of `players` named.
struct BoardFixture : GameFixture {
  using GameFixture::GameFixture;

  void prepare(int players) {
    GameState& s = game.state;
    s.seatCount = kSeats;
    s.marbleCount = kMarbles;
    game.loadColourTable();
    machine().selectPages(boardPage, boardPage);
    game.drawBoard();
    s.playerCount = players;
    const char* names[] = {"", "ANN", "BOB", "CY", "DEE"};
    for (int seat = 1; seat <= kSeats; ++seat) {
      if (seatInPlay(players, seat)) s.seatName[seat] = names[seat];
    }
    // Drawing takes time: the test's clock starts once it is done.
    machine().payDrawing();
  }

  Look look(int cell) const {
    const auto& place = game.state.cellScreen[cell];
    const machine::Cell& c = console().cell(boardPage, place.row, place.column);
    return {c.code, c.attr};
  }

  // Puts a marble on a cell as play would leave it on the screen: the marble
  // drawn there, its base cell black while it is out. Whatever the cell
  // showed before is gone, as when a marble lands there.
  void put(int seat, int marble, int cell) {
    GameState& s = game.state;
    const int base = s.baseCell[seat][marble];
    s.marblePos[seat][marble] = cell;
    if (cell != base) drawAt(base, kBlockChar, 0);
    drawAt(cell, kMarbleChar, s.seatColour[seat]);
  }

  void drawAt(int cell, int code, int colour) {
    const auto& place = game.state.cellScreen[cell];
    machine().locate(place.row, place.column);
    machine().setColor(colour, 0);
    machine().printText(std::string(1, static_cast<char>(code)));
  }

  using GameFixture::row;
  std::string row(int rowNumber) const { return GameFixture::row(boardPage, rowNumber); }
};

// Does the board page show the position? Every marble on its cell in its
// seat's colour, the base cell of a marble in play black, every other track
// and home cell an empty hole or its start mark.
inline std::vector<std::string> boardFaults(const BoardFixture& f) {
  const GameState& s = f.game.state;
  std::vector<Look> want(kCells + 1, hole());
  for (int seat = 1; seat <= kSeats; ++seat) {
    want[s.startSquare[seat]] = startMarkIn(s.seatColour[seat]);
    for (int marble = 1; marble <= kMarbles; ++marble) want[s.baseCell[seat][marble]] = emptyBaseCell();
  }
  for (int seat = 1; seat <= kSeats; ++seat) {
    for (int marble = 1; marble <= kMarbles; ++marble) want[s.marblePos[seat][marble]] = marbleIn(s.seatColour[seat]);
  }
  std::vector<std::string> faults;
  for (int cell = 1; cell < kCentreCell; ++cell) {
    const Look got = f.look(cell);
    if (!(got == want[cell])) {
      faults.push_back("cell " + std::to_string(cell) + " shows char " + std::to_string(got.code) + " attr " +
                       std::to_string(got.attr) + ", expected char " + std::to_string(want[cell].code) + " attr " +
                       std::to_string(want[cell].attr));
    }
  }
  return faults;
}

// Thrown from a present hook to end a run where the test has seen enough.
struct StopRun {};

// A player at the keyboard who answers every prompt as it appears on the
// screen: a key for the spinning die (scripting the face it stops on), spaces
// and Enter for the marble choice, the count and names at setup. Prompts are
// answered on the present where they first show, so no key is typed before the
// game asks for it. What the screen asks, and of which seat, is the game's own
// prompt reader's answer.
class Player {
 public:
  struct Roll {
    int seat;
    int face;
    friend bool operator==(const Roll&, const Roll&) = default;
  };

  explicit Player(GameFixture& fixture) : f_(fixture) {
    f_.headless.setPresentHook([this](const machine::Console& console) { onPresent(console); });
  }
  ~Player() { f_.headless.setPresentHook(nullptr); }
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // The face of the next die; the run stops when it gives 0.
  std::function<int()> nextFace;
  // Whether this player types for a seat; the computer types for the others.
  std::function<bool(int seat)> typesFor = [](int) { return true; };
  // How many times to press the space bar before Enter.
  std::function<int()> spaces = [] { return 0; };
  // Called when a roll prompt shows, that is between two moves.
  std::function<void()> betweenMoves;
  // Called when the quit question shows; the default stops the run.
  std::function<void()> atQuitQuestion = [] { throw StopRun{}; };
  // Called first at every present, for a test's own records.
  std::function<void(const machine::Console&)> everyPresent;
  std::vector<std::string> names = {"ANN", "BOB", "CY", "DEE"};
  int playerCount = 4;

  std::vector<Roll> rolls;  // every roll made, in order
  int noMoveMessages = 0;

 private:
  void onPresent(const machine::Console& console) {
    if (everyPresent) everyPresent(console);
    const PromptInView shown = readPrompt(console);
    const GameState& s = f_.game.state;

    if (risingEdge(rollPrompt_, shown.kind == Prompt::RollOff || shown.kind == Prompt::Die)) {
      if (betweenMoves) betweenMoves();
    }
    if (rollPrompt_ && !rollAnswered_ && typesFor(shown.seat)) {
      rollAnswered_ = true;
      const int face = nextFace();
      if (face == 0) throw StopRun{};
      pendingSeat_ = shown.seat;
      f_.rolls({face});
      f_.headless.press(machine::Key::ordinary('r'));
    }
    if (!rollPrompt_) rollAnswered_ = false;
    // The first present after the die key was read belongs to the pass that
    // stopped the die: its value is the roll.
    if (pendingSeat_ != 0 && f_.headless.keysLeft() == 0) {
      rolls.push_back({pendingSeat_, s.dieValue});
      pendingSeat_ = 0;
    }
    if (risingEdge(choice_, shown.kind == Prompt::Choice) && typesFor(shown.seat)) {
      for (int i = spaces(); i > 0; --i) f_.headless.press(machine::Key::ordinary(' '));
      f_.headless.press(machine::Key::ordinary('\r'));
    }
    if (risingEdge(noMove_, shown.kind == Prompt::NoMove)) ++noMoveMessages;
    if (risingEdge(quit_, shown.kind == Prompt::AfterGameQuestion)) atQuitQuestion();
    if (risingEdge(count_, shown.kind == Prompt::PlayerCount)) {
      f_.headless.press(machine::Key::ordinary(static_cast<std::uint8_t>('0' + playerCount)));
    }
    const int asked = shown.kind == Prompt::Name ? shown.player : 0;
    if (asked != nameAsked_ && asked != 0) {
      f_.headless.type(names[static_cast<std::size_t>(asked - 1)]);
      f_.headless.press(machine::Key::ordinary('\r'));
    }
    nameAsked_ = asked;
  }

  GameFixture& f_;
  bool rollPrompt_ = false;
  bool rollAnswered_ = false;
  bool choice_ = false;
  bool noMove_ = false;
  bool quit_ = false;
  bool count_ = false;
  int nameAsked_ = 0;
  int pendingSeat_ = 0;
};

// Faces from a list, then 0 (stop).
inline std::function<int()> faces(std::vector<int> list) {
  auto next = std::make_shared<std::size_t>(0);
  return [list = std::move(list), next] { return *next < list.size() ? list[(*next)++] : 0; };
}

}  // namespace quendarilo::testing

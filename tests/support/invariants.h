// The invariants of a game in progress, one set for every test that plays
// whole games (the scenario tests, the soak, the fuzzer): where each marble
// may stand and who may be finished, which pages play may show, and which key
// traps are on with each of them. Each check returns its faults as text, empty
// when all hold, so a test can print them and the fuzzer can stop on them.
//
// Between moves means: some function key is on, or a handler's page is up.
// The game switches every key off while it carries out a move, and only there
// may two marbles meet on a cell (a capture in progress).
#pragma once

#include <string>
#include <vector>

#include "machine/console.h"
#include "machine/cp437.h"
#include "machine/machine.h"
#include "state/game_state.h"

namespace quendarilo::testing {

// Key states as keysOn() writes them.
inline constexpr const char* kAllKeys = "1111111..1";
inline constexpr const char* kNoKeys = "..........";

// Which of F1..F10 have their traps on, as a ten-letter string ("1" on, "." off).
inline std::string keysOn(const machine::Machine& machine) {
  std::string keys;
  for (int n = 1; n <= 10; ++n) keys += machine.functionKeyIsOn(n) ? '1' : '.';
  return keys;
}

// Where each marble stands (its own base cell, the track, its own home), that
// a seat out of play never leaves its base, who may be finished, and (between
// moves) that no two marbles share a cell.
inline std::vector<std::string> positionFaults(const GameState& s, bool betweenMoves = true) {
  std::vector<std::string> faults;
  std::vector<int> holders(kCells + 1, 0);
  for (int seat = 1; seat <= kSeats; ++seat) {
    int home = 0;
    for (int marble = 1; marble <= kMarbles; ++marble) {
      const int cell = s.marblePos[seat][marble];
      const std::string who = "seat " + std::to_string(seat) + " marble " + std::to_string(marble);
      const bool onOwnBase = cell == s.baseCell[seat][marble];
      const bool onTrack = cell >= 1 && cell <= kTrackCells;
      const bool onOwnHome = cell >= s.homeCell[seat][1] && cell <= s.homeCell[seat][kMarbles];
      if (!onOwnBase && !onTrack && !onOwnHome) faults.push_back(who + " stands on cell " + std::to_string(cell));
      // Before the count is given no seat is in play, and every marble is in its base.
      if (!seatInPlay(s.playerCount, seat) && !onOwnBase) faults.push_back(who + " is not in play but left its base");
      if (cell >= 1 && cell <= kCells && ++holders[static_cast<std::size_t>(cell)] == 2 && betweenMoves) {
        faults.push_back("two marbles on cell " + std::to_string(cell) + " between moves");
      }
      if (onOwnHome) ++home;
    }
    const int finished = s.seatFinished[seat];
    if (finished != 0 && (finished != 1 || home != kMarbles || !seatInPlay(s.playerCount, seat))) {
      faults.push_back("seat " + std::to_string(seat) + " is finished (" + std::to_string(finished) + ") with " +
                       std::to_string(home) + " marbles home");
    }
  }
  return faults;
}

// The active and the visual page exist in the current width.
inline std::vector<std::string> pageFaults(const machine::Console& c) {
  std::vector<std::string> faults;
  if (c.visualPage() < 0 || c.visualPage() >= c.pageCount()) faults.push_back("visual page " + std::to_string(c.visualPage()));
  if (c.activePage() < 0 || c.activePage() >= c.pageCount()) faults.push_back("active page " + std::to_string(c.activePage()));
  return faults;
}

// Whether the visual page shows the text on any row.
inline bool pageShows(const machine::Console& c, const std::string& text) {
  for (int row = 1; row <= machine::kRows; ++row) {
    if (c.rowText(c.visualPage(), row).find(text) != std::string::npos) return true;
  }
  return false;
}

// The pages, the border and the key traps of a game in play (the help page
// built and the board shown since), where the game waits, not halfway through
// a drawing: only the pages play shows, each with the keys it needs.
inline std::vector<std::string> playFaults(const GameState& s, const machine::Machine& machine) {
  std::vector<std::string> faults;
  const machine::Console& c = machine.console();
  const int page = c.visualPage();
  const std::string keys = keysOn(machine);
  const bool soundOff = s.soundDisabled == 1;
  const bool instructions = page >= firstInstructionPage && page < firstInstructionPage + 3;
  const auto fault = [&](const std::string& what) {
    faults.push_back(what + " (page " + std::to_string(page) + ", active " + std::to_string(c.activePage()) +
                     ", keys " + keys + ", help " + std::to_string(s.helpShowing) + ", sound off " +
                     std::to_string(s.soundDisabled) + ")");
  };
  if (keys[7] != '.' || keys[8] != '.') fault("F8 or F9 is on");
  if (c.border() != (instructions ? 1 : 0)) fault("border colour " + std::to_string(c.border()));
  // F1 is live only while the game waits on the board.
  if (keys[0] == '1' && (page != boardPage || c.activePage() != boardPage)) fault("F1 live off the board");
  if (page == boardPage) {
    if (s.helpShowing != 0) fault("board shown with the help flag set");
    if (c.cell(boardPage, 1, 1).code != machine::kLineTopLeft) fault("board shown without the board");
    // Every key, none, or (with the sound off, until the game next switches
    // all keys on) every key but the three sound options.
    if (keys != kAllKeys && keys != kNoKeys && !(soundOff && keys == "111...1..1")) fault("keys on the board");
  } else if (page == helpPage) {
    if (s.helpShowing != 1) fault("help page shown without the help flag");
    if (keys != "..11111..." && !(soundOff && keys == "..1...1...")) fault("keys on the help page");
  } else if (page == dialogPage) {
    if (keys != kNoKeys) fault("keys live under a question");
    if (!pageShows(c, "(Y/N)?")) fault("question page without a question");
  } else if (instructions) {
    if (keys != kNoKeys) fault("keys live on an instruction page");
  } else {
    fault("a page play never shows");
  }
  if (s.helpShowing == 1 && page != helpPage && !instructions) fault("help flag set with the help page away");
  return faults;
}

// Follows one program present by present and checks what holds there: the
// pages always, the position once the board tables are loaded, and the pages
// and keys of play (on the 40-column screen, where the game waits) once play
// has begun. Play begins when the board shows after the help page is built,
// and ends with the next restart.
class InvariantWatch {
 public:
  std::vector<std::string> check(const GameState& s, const machine::Machine& machine) {
    const machine::Console& c = machine.console();
    std::vector<std::string> faults = pageFaults(c);
    if (!faults.empty()) return faults;
    if (s.helpBuilt == 0) inPlay_ = false;
    if (s.helpBuilt == 1 && c.visualPage() == boardPage && c.width() == 40) inPlay_ = true;
    const bool tablesLoaded = s.seatCount == kSeats && s.lastMarble[1] != 0;
    if (!tablesLoaded) return faults;
    const int page = c.visualPage();
    const bool handlerPage = inPlay_ && c.width() == 40 && page >= helpPage && page <= firstInstructionPage + 2;
    const bool betweenMoves = keysOn(machine) != kNoKeys || handlerPage;
    if (betweenMoves) ++checksBetweenMoves_;
    faults = positionFaults(s, betweenMoves);
    // Halfway through a drawing the traps may be half switched: the page
    // invariants hold where the game waits.
    if (inPlay_ && c.width() == 40 && !machine.midDrawing()) {
      for (std::string& fault : playFaults(s, machine)) faults.push_back(std::move(fault));
    }
    return faults;
  }

  bool inPlay() const { return inPlay_; }
  long checksBetweenMoves() const { return checksBetweenMoves_; }

 private:
  bool inPlay_ = false;
  long checksBetweenMoves_ = 0;
};

}  // namespace quendarilo::testing

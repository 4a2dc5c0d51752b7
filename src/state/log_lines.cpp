/*
 * Turns game events into sentences for the log, changing nothing and keeping no state between
 * calls. The simpler functions join the names and numbers they are given; offered and moved look
 * up the current seat and marble in GameState and get the distance from squaresToHome. Those two
 * describe the state as it stands, so the moment they are called decides what they say.
 */
#include "state/log_lines.h"

namespace quendarilo::log_lines {

namespace {

std::string squares(int count) { return std::to_string(count) + (count == 1 ? " square" : " squares"); }

std::string colourName(int colour) {
  switch (colour) {
    case Blue:
      return "blue";
    case Green:
      return "green";
    case Red:
      return "red";
    case Magenta:
      return "magenta";
    default:
      return "colour " + std::to_string(colour);
  }
}

// Ends in "by" without a space; moved adds the space and the count of squares.
std::string marbleOf(std::string_view name, int marble) {
  return std::string(name) + " moves marble " + std::to_string(marble) + " by";
}

}  // namespace

// Meant for track cells. The + 1 counts the step off the entry square into the home, so a marble
// on its entry square is 1 away. Adding kTrackCells first keeps the remainder from going negative:
// with an entry square of 14, cell 20 gives (14 - 20 + 56) % 56 + 1 = 51.
int squaresToHome(const GameState& state, int seat, int cell) {
  return (state.entrySquare[seat] - cell + kTrackCells) % kTrackCells + 1;
}

std::string placeName(int place) {
  // Entry 0 serves any place outside 1..4, which keeps the index inside the table.
  static constexpr const char* kSuffix[] = {"th", "st", "nd", "rd", "th"};
  return std::to_string(place) + kSuffix[place >= 1 && place <= 4 ? place : 0];
}

std::string newGame() { return "A new game begins."; }

std::string players(const GameState& state) {
  std::string text = "Playing:";
  bool first = true;
  // Goes by seat, not player number: a game of two lists seats 1 and 3.
  for (int seat = 1; seat <= kSeats; ++seat) {
    if (!seatInPlay(state.playerCount, seat)) continue;
    text.append(first ? " " : ", ").append(state.seatName[seat]).append(" (");
    text.append(colourName(state.seatColour[seat])).append(")");
    first = false;
  }
  return text + ".";
}

std::string rollOffRoll(std::string_view name, int value) {
  return std::string(name) + " rolls a " + std::to_string(value) + " to see who goes first.";
}

std::string goesFirst(std::string_view name) { return std::string(name) + " goes first."; }

std::string rolled(std::string_view name, int value) {
  return std::string(name) + " rolls a " + std::to_string(value) + ".";
}

std::string noMove(std::string_view name) { return std::string(name) + " has no possible move."; }

std::string offered(const GameState& state) {
  const int seat = state.curSeat;
  const int marble = state.curMarble;
  const int cell = state.marblePos[seat][marble];
  std::string where;
  // Base and home are ruled out before the distance is taken, because squaresToHome would return a
  // plausible number for those cells too.
  if (cell == state.baseCell[seat][marble]) {
    where = "in the base";
  } else if (inHome(state, seat, cell)) {
    where = "in the home";
  } else {
    where = squares(squaresToHome(state, seat, cell)) + " from home";
  }
  return state.seatName[seat] + " can move marble " + std::to_string(marble) + " (" + where + ").";
}

// Needs the marble already on its new cell, with marbleMoveKind and dieValue still those of the
// move. The count on entering the home therefore includes the marble that has just arrived.
std::string moved(const GameState& state) {
  const int seat = state.curSeat;
  const int marble = state.curMarble;
  const std::string& name = state.seatName[seat];
  const int cell = state.marblePos[seat][marble];
  switch (state.marbleMoveKind[marble]) {
    case LeaveBase:
      return name + " brings marble " + std::to_string(marble) + " out of the base, " +
             squares(squaresToHome(state, seat, cell)) + " from home.";
    case TrackMove:
      return marbleOf(name, marble) + " " + squares(state.dieValue) + ", " +
             squares(squaresToHome(state, seat, cell)) + " from home.";
    case EnterHome:
      return marbleOf(name, marble) + " " + squares(state.dieValue) + " into the home: " +
             std::to_string(marblesInHome(state, seat)) + " of 4 home.";
    case HomeMove:
      return marbleOf(name, marble) + " " + squares(state.dieValue) + " on inside the home.";
    // NoMove ends here and gives an empty string.
    default:
      return {};
  }
}

std::string captured(std::string_view name, std::string_view ownerName, int marble) {
  return std::string(name) + " captures " + std::string(ownerName) + "'s marble " + std::to_string(marble) +
         ": it goes back to its base.";
}

std::string finished(std::string_view name, int place) {
  return std::string(name) + " has all four marbles home and finishes " + placeName(place) + ".";
}

std::string lastPlace(std::string_view name, int place) {
  return std::string(name) + " is " + placeName(place) + ". The game is over.";
}

std::string soundSwitched(std::string_view what, bool on) {
  return std::string(what) + (on ? " on." : " off.");
}

std::string playedByComputer(std::string_view name) {
  return "The computer plays for " + std::string(name) + " while they are away.";
}

std::string back(std::string_view name) { return std::string(name) + " is back and plays again."; }

}  // namespace quendarilo::log_lines

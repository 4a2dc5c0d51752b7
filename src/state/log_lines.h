// The game's account of what happened, for the machine's log: one short plain
// sentence a line, naming seats as the board does. Every sentence is made
// here, so the game and its tests word it alike.
#pragma once

#include <string>
#include <string_view>

#include "state/game_state.h"

namespace quendarilo::log_lines {

// Squares a marble on track cell `cell` still has to go to step into its
// seat's home (the first home cell is the last of them).
int squaresToHome(const GameState& state, int seat, int cell);
// "1st", "2nd", "3rd", "4th".
std::string placeName(int place);

std::string newGame();
// Who plays which colour, in seat order.
std::string players(const GameState& state);
std::string rollOffRoll(std::string_view name, int value);
std::string goesFirst(std::string_view name);
std::string rolled(std::string_view name, int value);
std::string noMove(std::string_view name);
// The marble the current seat is offered in the marble choice (the one that
// blinks), and where it stands: told at every offer, so a player who cannot
// see the blink knows what Enter would move.
std::string offered(const GameState& state);
// The move the current seat's current marble has just made (by its kind).
std::string moved(const GameState& state);
std::string captured(std::string_view name, std::string_view ownerName, int marble);
std::string finished(std::string_view name, int place);
std::string lastPlace(std::string_view name, int place);
// "Sound", "Dice sound", ... switched on or off.
std::string soundSwitched(std::string_view what, bool on);
// A remote player's seat taken over by the computer while they are away, and
// theirs again.
std::string playedByComputer(std::string_view name);
std::string back(std::string_view name);

}  // namespace quendarilo::log_lines

// What the game waits for, read off the screen as a player reads it: the
// shown page, its prompt lines, and the colour a seat's name is written in.
// It reads the console only, so whatever types for a player (the computer's
// hands, a test's or a benchmark's scripted player) asks this one function
// instead of keeping its own copy of the game's texts and rows.
#pragma once

#include "machine/console.h"

namespace quendarilo {

enum class Prompt {
  None,               // nothing asked: the title, a move being carried out, a pause
  PlayerCount,        // how many players, on the setup page
  Name,               // the name of player `player` (seat `seat`), while the line is typed
  RollOff,            // seat `seat` rolls for the first turn: a key stops its die
  Die,                // seat `seat` has the turn: a key stops its die
  Choice,             // seat `seat` picks its marble: space passes the blink on, Enter moves
  NoMove,             // seat `seat` rolled and nothing can move; play goes on by itself
  Help,               // the help page (after the roll-off it shows for a moment; from F1 it waits)
  Instructions,       // one of the instruction pages
  NewGameQuestion,    // F2's yes/no question
  QuitQuestion,       // F10's yes/no question during play
  AfterGameQuestion,  // the quit question under the standings once a game is over
  ClosingNotice,      // the wide notice at the very end: any key ends the program
};

struct PromptInView {
  Prompt kind = Prompt::None;
  int seat = 0;    // 1..4 where the prompt belongs to a seat, else 0
  int player = 0;  // 1..4 for a name, else 0
  friend bool operator==(const PromptInView&, const PromptInView&) = default;
};

// The prompt on the console's visible page.
PromptInView readPrompt(const machine::Console& console);

// The prompt's name, for messages.
const char* promptName(Prompt kind);

}  // namespace quendarilo

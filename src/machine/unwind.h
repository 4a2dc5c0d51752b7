// The exceptions that leave running code for good, from a safe point to the
// one place that expects them: the program's end and a stop signal unwind to
// main, a confirmed new game to the restart loop, a skipped title to setup.
// They are not faults, so they share no base with std::exception: code that
// handles errors never takes one for a fault, and code that must let every
// one of them pass catches Unwind. The game's own kinds derive from it too,
// so the family is one without the machine knowing the game.
#pragma once

namespace quendarilo::machine {

struct Unwind {};

}  // namespace quendarilo::machine

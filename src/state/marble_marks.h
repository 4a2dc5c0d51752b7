// How a host may tell the seats' marbles apart without their colours: each
// seat's marbles on the board field get a shape of their own, a card suit
// (blue diamond, green club, red heart, magenta spade), or the colour's
// initial where the host cannot draw the suit. Only the board field of the
// board page in 40 columns: a marble's character elsewhere (a typed name, a
// dialog) is a character, not a marble.
#pragma once

#include "machine/marks.h"

namespace quendarilo {

machine::MarkRules marbleMarks();

}  // namespace quendarilo

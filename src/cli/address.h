// The same options given as the parameters of a web address
// (?computer=1&level=easy&log=0&marks=1&palette=readable&speed=2), read
// through the command line's own parsing so both take and refuse the same
// values.
//
// Rules:
// - Each parameter is the option of its name with the value given; computer=0
//   and marks=0 ask for nothing, marks=1 is --marks. resume=1 is --resume
//   and, like it, takes no other parameter but log (resume=0 asks for nothing).
// - The log is shown unless log=0 asks otherwise (log=1 is --log): a page has
//   room for it beside the screen.
// - A parameter of another name, or a bad value, is refused in one line that
//   names the parameter and the values it takes, in the address's words
//   (no "--", no "try --help"). Later parameters of one name win, as on the
//   command line.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "cli/arguments.h"

namespace quendarilo::cli {

using AddressParameters = std::vector<std::pair<std::string, std::string>>;

// The parameters (already decoded) as a Command: Play with its settings, or
// Refuse with the line to show.
Command parseAddress(const AddressParameters& parameters);

}  // namespace quendarilo::cli

// Checks the terminal before anything is sent to it. Kept apart because
// <term.h> defines macros with everyday names (lines, columns, ...).
#include "hosts/terminal/terminal_host.h"

// Must stand before <curses.h>, which reads it to decide whether the wide-character functions are
// declared.
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <langinfo.h>
#include <term.h>
#include <unistd.h>

#include <cstring>

namespace quendarilo::terminal {

namespace {

// tigetstr fails in two ways: null when the capability is absent, (char*)-1 when the name is no
// string capability. It reads cur_term, so setupterm must have succeeded first.
bool hasString(const char* capability) {
  const char* value = tigetstr(capability);
  return value != nullptr && value != reinterpret_cast<const char*>(-1) && *value != '\0';
}

}  // namespace

std::optional<std::string> terminalProblem(int inputFd, int outputFd, const char* term) {
  if (isatty(inputFd) == 0 || isatty(outputFd) == 0) {
    return std::string("needs a terminal: standard input and output must both be a terminal");
  }
  if (term == nullptr || *term == '\0') return std::string("the TERM environment variable is not set");

  int error = 0;
  // setupterm replaces cur_term; the old one is put back after the check, so a terminal already
  // set up keeps its own description.
  TERMINAL* const previous = cur_term;
  // Given &error, setupterm returns its failure; given null it would print a message and exit.
  if (setupterm(term, outputFd, &error) != OK) {
    if (error == -1) return std::string("no terminal description (terminfo) can be found");
    if (error == 1) return "the terminal type '" + std::string(term) + "' is a printing terminal";
    return "unknown terminal type '" + std::string(term) + "'";
  }
  const bool addressable = hasString("cup") && tigetflag("gn") <= 0 && tigetflag("hc") <= 0;
  // set_curterm returns the description it replaces, so only the one loaded here is freed.
  TERMINAL* const checked = set_curterm(previous);
  del_curterm(checked);
  if (!addressable) return "the terminal type '" + std::string(term) + "' cannot place the cursor";
  return std::nullopt;
}

bool localeIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

}  // namespace quendarilo::terminal

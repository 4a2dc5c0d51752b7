// Running a program of the machine on the real terminal, with every way out
// leading back here: the program's own end, a stop signal, an error.
#pragma once

#include <functional>
#include <string>

#include "machine/host.h"
#include "machine/machine.h"
#include "hosts/terminal/frame.h"
#include "hosts/terminal/palette.h"

namespace quendarilo::terminal {

// Exit statuses besides 0.
inline constexpr int kExitError = 1;
inline constexpr int kExitUsage = 2;

// How a run on the terminal ended: an exit status, or the stop signal that
// ended it (SIGINT, SIGTERM, SIGHUP, SIGQUIT; SIGHUP also when the terminal
// went away). The terminal has been given back either way.
struct RunEnd {
  int status = 0;
  int signal = 0;  // 0 unless a stop signal ended the run
};

// Ends the program as the run ended: returns the exit status, or dies of the
// run's stop signal. Call it last, after any closing lines on the terminal.
int finishRun(const RunEnd& end);

// Checks the terminal (stdin, stdout, TERM) and sets the character locale.
// Prints one line on stderr and returns false when the program cannot run;
// nothing is sent to the terminal then.
bool terminalUsable(const std::string& programName);

// How the machine runs and looks on the terminal.
struct RunSettings {
  machine::Nanos pacingUnit{0};  // at speed 1
  int speed = 1;
  Palette palette = Palette::kExact;
  // What the game would have marked, and whether the player asked for it.
  machine::MarkRules marks;
  bool showMarks = false;
  bool showLog = false;                  // the log beside the screen
  machine::LogSink* logFile = nullptr;   // every log line kept here too
  // A game shared with other devices: each frame shown on the terminal is
  // shown to them too; a wait also ends when wakeFd has news for the game
  // (see TerminalHost::Options); and the host's own business with a key of
  // the keyboard comes first (hostKey true: the key was taken for it).
  machine::Display* alsoShow = nullptr;
  int wakeFd = -1;
  std::function<bool()> onWake;
  std::function<bool(const machine::Key&)> hostKey;
};

// Starts the terminal on stdin and stdout, runs `program` on a machine over it
// and gives the terminal back. The status is 0 when the program ends
// (machine::ProgramEnd or returning), 1 with the message on stderr when an
// exception escapes, 2 when the terminal cannot be used; a stop signal is
// returned as the signal. Call terminalUsable first.
RunEnd runOnTerminal(const std::string& programName, machine::ToneSink& tones, const RunSettings& settings,
                  const std::function<void(machine::Machine&)>& program);

class TerminalHost;

// Starts the terminal as runOnTerminal does and runs `program` on it without
// a machine: for a device that shows a screen made elsewhere. Ends the same
// ways, with the same statuses.
RunEnd runOnTerminalAlone(const std::string& programName, const RunSettings& settings,
                          const std::function<void(TerminalHost&)>& program);

}  // namespace quendarilo::terminal

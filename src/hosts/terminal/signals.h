// Signals while the game owns the terminal.
//
// Rules:
// - SIGINT, SIGTERM, SIGHUP and SIGQUIT only record that the program must
//   stop, and wake whoever polls wakeFd(); the host's waits then throw
//   Interrupted, which unwinds the game cleanly to main. One of them that
//   is ignored when the program starts stays ignored, as the shell and
//   curses leave it.
// - SIGWINCH only records the resize and wakes the poll.
// - A crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) puts back the saved
//   terminal mode with async-signal-safe calls only, then dies of the same
//   signal with its default action.
#pragma once

#include <termios.h>

#include <string_view>

#include "machine/unwind.h"

namespace quendarilo::terminal {

// Thrown out of the host's waits when a stop signal came.
struct Interrupted : machine::Unwind {
  explicit Interrupted(int received) : signal(received) {}
  int signal = 0;
  int exitStatus() const { return 128 + signal; }
};

// Installs the handlers once for the whole process. Call it before ncurses
// starts, so ncurses leaves these signals to us.
void installSignalHandlers();
// Readable after any recorded signal; -1 before installSignalHandlers.
int signalWakeFd();
// Empties the wake pipe.
void drainSignalWake();
// The stop signal received, or 0.
int pendingStopSignal();
// True once for every batch of resizes.
bool takeResize();

// What a crash writes back to the terminal: its mode, and the bytes that
// leave the program's screen. Kept in static storage for the handler.
void armCrashRestore(int fd, const termios& modes, std::string_view bytes);
void disarmCrashRestore();

}  // namespace quendarilo::terminal

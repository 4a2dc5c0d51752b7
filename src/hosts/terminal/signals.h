// Signals while the game owns the terminal.
//
// Rules:
// - SIGINT, SIGTERM, SIGHUP and SIGQUIT only record that the program must
//   stop, and wake whoever polls wakeFd(); the host's waits then throw
//   Interrupted, which unwinds the game cleanly to main. One of them that
//   is ignored when the program starts stays ignored, as the shell and
//   curses leave it.
// - SIGTSTP only records the request and wakes the poll; the host gives the
//   terminal back, stops and redraws at its next safe point, and only where a
//   shell could continue it (see shellCouldContinue). Ignored at start, it
//   stays ignored.
// - SIGCONT only records that the process was stopped and goes on, however
//   it was stopped: the host then draws the whole screen again.
// - SIGWINCH only records the resize and wakes the poll.
// - A crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) puts back the saved
//   terminal mode with async-signal-safe calls only, then dies of the same
//   signal with its default action. In a build with a sanitizer, a crash
//   signal the sanitizer's runtime already handles keeps its handler, so its
//   report is never lost.
// - The process ends by the stop signal it received (endBySignal), once the
//   terminal is given back, so whoever started it sees how it ended.
#pragma once

#include <termios.h>

#include <string_view>

#include "machine/unwind.h"

namespace quendarilo::terminal {

// Thrown out of the host's waits when a stop signal came.
struct Interrupted : machine::Unwind {
  explicit Interrupted(int received) : signal(received) {}
  int signal = 0;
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
// True once for every batch of SIGTSTP.
bool takeSuspend();
// True once for every batch of SIGCONT.
bool takeContinue();

// Whether stopping now could ever be undone by a shell: false when the
// process group is orphaned (no process of it has a parent in another group
// of the same session), as it is when the game is the session's leader
// (started as the terminal's own command, by tmux or ssh -t). The kernel
// ignores a terminal stop for such a group, and so does the game.
bool shellCouldContinue();

// Ends the process by `signal` with its default action, as if the signal had
// never been caught; a quit asked for by SIGQUIT leaves no core file. Call it
// after the terminal has been given back.
[[noreturn]] void endBySignal(int signal);

// What a crash writes back to the terminal: its mode, and the bytes that
// leave the program's screen. Kept in static storage for the handler.
void armCrashRestore(int fd, const termios& modes, std::string_view bytes);
void disarmCrashRestore();

}  // namespace quendarilo::terminal

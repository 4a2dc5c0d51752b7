// The real terminal under the machine: ncursesw draws the visible page, the
// key decoder reads the keyboard, and the waits sleep in poll().
//
// Rules:
// - Output happens only in present(), and only for cells that changed since
//   the last frame shown (one doupdate a frame). A resize repaints all.
// - Blinking is drawn here, about two blinks a second from the monotonic
//   clock; a wait wakes at each phase change only while something blinks, so
//   an idle game sleeps.
// - The cursor shows only while the console asks for it (a line is typed).
// - waitUntil and nextKey throw Interrupted once a stop signal came.
// - A terminal stop (Ctrl-Z, SIGTSTP) is acted on at the same safe points:
//   the terminal is given back, the process stops, and once continued the
//   whole screen is drawn again. Where no shell could continue the game (its
//   process group orphaned, as when it is the session's leader) the stop is
//   ignored and the game plays on, as the kernel itself would.
// - Output flow control (Ctrl-S, Ctrl-Q) is off while the host runs, so a
//   stray Ctrl-S never freezes the screen; the bytes are no keys of the game.
//   Ctrl-C, Ctrl-\ and Ctrl-Z still signal, but never flush what the game
//   has drawn and the terminal has not yet read.
// - close() (or the destructor) gives the terminal back as it was found,
//   flow control included.
// - Marble marks are drawn where the options ask for them, and wherever the
//   terminal has no colours at all.
// - The host keeps a pointer to the console it was last shown, to redraw
//   blinking and resizes while waiting; the machine owns that console for the
//   host's whole life.
#pragma once

#include <termios.h>

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>

#include "machine/host.h"
#include "machine/real_clock.h"
#include "hosts/terminal/frame.h"
#include "hosts/terminal/glyphs.h"
#include "hosts/terminal/key_decoder.h"
#include "hosts/terminal/palette.h"

struct screen;

namespace quendarilo::terminal {

struct TerminalError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Why the game cannot run on these descriptors with this terminal type, or
// nothing. Reads the terminal description only; writes nothing anywhere.
std::optional<std::string> terminalProblem(int inputFd, int outputFd, const char* term);

// Whether the locale's character set is UTF-8 (call setlocale first).
bool localeIsUtf8();

// Half a blink: the time a blinking cell stays shown, and then hidden.
inline constexpr Nanos kBlinkHalfPeriod = std::chrono::milliseconds(250);
constexpr bool blinkOn(Nanos time) { return (time / kBlinkHalfPeriod) % 2 == 0; }

class TerminalHost final : public machine::Display, public machine::KeySource, public machine::TimeSource {
 public:
  struct Options {
    std::FILE* input = stdin;
    std::FILE* output = stdout;
    std::string term;
    bool unicode = true;
    Palette palette = Palette::kExact;
    MarbleMarks marks;
  };

  explicit TerminalHost(const Options& options);
  TerminalHost(const TerminalHost&) = delete;
  TerminalHost& operator=(const TerminalHost&) = delete;
  ~TerminalHost() override;

  // Restores the terminal; safe to call more than once.
  void close();

  void present(const machine::Console& console) override;
  std::optional<Key> nextKey() override;
  Nanos now() override;
  void waitUntil(Nanos deadline) override;
  void holdUntil(Nanos deadline) override;
  int secondsOfDay() override;

 private:
  void startColours(Palette palette);
  void setKeyModes();
  void loadKeySequences(KeyDecoder::Options& options) const;
  // Acts on the signals recorded since the last safe point: throws on a
  // stop signal, suspends on a terminal stop.
  void checkSignals();
  void suspend();
  // Puts the program's modes back and draws the whole screen again.
  void redrawAll();
  void applyResize();
  // Reads what the keyboard sent; waits up to `timeout` for it (zero: never;
  // Nanos::max(): until input or a signal).
  void readInput(Nanos timeout);
  bool keyWaiting(Nanos time);
  void draw(const Composed& composed);
  void writeRun(const Frame& frame, const Run& run);

  machine::RealClock clock_;  // the same clock as the speaker's
  screen* screen_ = nullptr;
  int inputFd_ = -1;
  int outputFd_ = -1;
  termios shellModes_{};  // as the terminal was found
  bool haveShellModes_ = false;
  int rows_ = 0;
  int columns_ = 0;
  ColourDepth depth_ = ColourDepth::kNone;
  MarbleMarks marks_;
  std::optional<ColourPairs> pairs_;
  GlyphTable glyphs_;
  KeyDecoder decoder_;
  std::optional<Key> waitingKey_;

  // What the terminal shows now.
  const machine::Console* console_ = nullptr;
  Frame shown_;
  bool repaint_ = true;
  bool checkSize_ = false;  // the size may have changed unseen (while stopped)
  bool blinks_ = false;
  bool shownPhase_ = true;
  std::uint64_t shownChanges_ = 0;
  bool shownCursorVisible_ = false;
  int shownCursorRow_ = 0;
  int shownCursorColumn_ = 0;
  bool cursorShown_ = false;
};

}  // namespace quendarilo::terminal

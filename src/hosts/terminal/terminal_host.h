// The real terminal under the machine: ncursesw draws the visible page, the
// key decoder reads the keyboard, and the waits sleep in poll().
//
// Rules:
// - Output happens only in present(), and only for cells that changed since
//   the last frame shown (one doupdate a frame). A resize repaints all.
// - On a terminal whose description says it draws frames whole (the Sync
//   capability giving synchronized output, DEC private mode 2026), each
//   frame's output is bracketed by that mode's set and reset, so it is never
//   seen half drawn. Any other terminal gets not a byte of it.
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
// - The marks described in the options are drawn when the options ask for
//   them, and always on a terminal without colours, where they are what
//   tells the seats' marbles apart.
// - With the log shown, the game's latest log lines stand beside the screen
//   where the terminal has room (log_panel.h); a new line is drawn at the
//   next present.
// - The host keeps a pointer to the console it was last shown, to redraw
//   blinking and resizes while waiting; the machine owns that console for the
//   host's whole life.
#pragma once

#include <termios.h>

#include <cstdio>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "machine/colours.h"
#include "machine/host.h"
#include "machine/real_clock.h"
#include "hosts/terminal/frame.h"
#include "hosts/terminal/glyphs.h"
#include "hosts/terminal/key_decoder.h"
#include "hosts/terminal/log_panel.h"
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

// The set and reset of synchronized output, which bracket a frame.
inline constexpr std::string_view kFrameBegin = "\x1b[?2026h";
inline constexpr std::string_view kFrameEnd = "\x1b[?2026l";
// Whether a terminal description's Sync capability (nullptr when absent, or
// curses' "not a string" mark) starts and ends a frame with kFrameBegin and
// kFrameEnd, given 1 and 2 as it is meant to be. Reads the string only.
bool syncBracketsFrames(const char* sync);

// Half a blink: the time a blinking cell stays shown, and then hidden.
inline constexpr Nanos kBlinkHalfPeriod = machine::kBlinkHalfPeriod;
constexpr bool blinkOn(Nanos time) { return (time / kBlinkHalfPeriod) % 2 == 0; }

class TerminalHost final : public machine::Display,
                           public machine::KeySource,
                           public machine::TimeSource,
                           public machine::LogSink {
 public:
  struct Options {
    std::FILE* input = stdin;
    std::FILE* output = stdout;
    std::string term;
    bool unicode = true;
    Palette palette = Palette::kExact;
    machine::MarkRules marks;
    bool showMarks = false;
    bool showLog = false;
    // Readable when something other than the keyboard has news for the game
    // (a network's messages). A wait then calls onWake, on the game's
    // thread, and ends as it does for a key when onWake says there is
    // something for the game (always, without an onWake).
    int wakeFd = -1;
    std::function<bool()> onWake;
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
  // Kept for the panel beside the screen when the log is shown, else dropped.
  void line(std::string_view text) override;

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
  // Nanos::max(): until input or a signal). True when the wake descriptor
  // became readable meanwhile.
  bool readInput(Nanos timeout);
  bool keyWaiting(Nanos time);
  void draw(const Composed& composed);
  void writeRun(const Frame& frame, const Run& run);

  machine::RealClock clock_;  // the same clock as the speaker's
  screen* screen_ = nullptr;
  int inputFd_ = -1;
  int outputFd_ = -1;
  int wakeFd_ = -1;
  std::function<bool()> onWake_;
  termios shellModes_{};  // as the terminal was found
  bool haveShellModes_ = false;
  int rows_ = 0;
  int columns_ = 0;
  ColourDepth depth_ = ColourDepth::kNone;
  Palette palette_ = Palette::kExact;
  bool synchronized_ = false;  // frames bracketed by kFrameBegin and kFrameEnd
  machine::MarkRules marks_;   // as drawn here
  bool showMarks_ = false;
  std::optional<ColourPairs> pairs_;
  GlyphTable glyphs_;
  KeyDecoder decoder_;
  std::optional<Key> waitingKey_;
  bool showLog_ = false;
  std::deque<std::string> logLines_;
  std::uint64_t logChanges_ = 0;
  std::uint64_t shownLogChanges_ = 0;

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

// Our headers first: curses.h defines macros with everyday names.
#include "hosts/terminal/terminal_host.h"

#include "hosts/terminal/signals.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
// A curses macro with the name of Console::border(); this file draws no window borders.
#undef border
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <thread>
#include <vector>

namespace quendarilo::terminal {

namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;

constexpr int kDefaultEscapeDelayMs = 25;
// How long the terminal is given to read the bytes that leave the program's
// screen before the shell's modes, with their signal keys, come back.
constexpr Nanos kHandOverPause = milliseconds(50);

bool validString(const char* value) { return value != nullptr && value != reinterpret_cast<const char*>(-1); }

// A terminfo string without its padding marks ($<5> and the like).
std::string withoutPadding(const char* value) {
  std::string text;
  if (!validString(value)) return text;
  for (const char* p = value; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end != nullptr) {
        p = end;
        continue;
      }
    }
    text += *p;
  }
  return text;
}

// Writes all of it, however the descriptor takes it; gives up on an error
// (the terminal has gone, which the next read finds out).
void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

timespec toTimespec(Nanos duration) {
  if (duration < Nanos::zero()) duration = Nanos::zero();
  const auto seconds = duration_cast<std::chrono::seconds>(duration);
  return timespec{static_cast<time_t>(seconds.count()), static_cast<long>((duration - seconds).count())};
}

}  // namespace

bool syncBracketsFrames(const char* sync) {
  if (!validString(sync)) return false;
  // tiparm keeps its result in one buffer: each expansion is copied at once.
  const std::string begin = withoutPadding(tiparm(sync, 1));
  const std::string end = withoutPadding(tiparm(sync, 2));
  return begin == kFrameBegin && end == kFrameEnd;
}

TerminalHost::TerminalHost(const Options& options)
    : inputFd_(fileno(options.input)),
      outputFd_(fileno(options.output)),
      wakeFd_(options.wakeFd),
      onWake_(options.onWake),
      showMarks_(options.showMarks),
      decoder_(KeyDecoder::Options{}),
      showLog_(options.showLog) {
  haveShellModes_ = tcgetattr(outputFd_, &shellModes_) == 0;

  screen_ = newterm(options.term.c_str(), options.output, options.input);
  if (screen_ == nullptr) throw TerminalError("cannot start the terminal '" + options.term + "'");
  set_term(screen_);
  cbreak();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);  // sends the keypad-transmit mode the terminfo key strings assume
  // Updates are never cut short by typed keys: a frame is always shown whole.
  typeahead(-1);
  if (std::getenv("ESCDELAY") == nullptr) set_escdelay(kDefaultEscapeDelayMs);
  leaveok(stdscr, TRUE);
  curs_set(0);
  getmaxyx(stdscr, rows_, columns_);
  setKeyModes();

  palette_ = options.palette;
  startColours(options.palette);
  synchronized_ = syncBracketsFrames(tigetstr("Sync"));
  // Without colours every marble would look like an empty hole.
  if (depth_ == ColourDepth::kNone) showMarks_ = true;
  const auto drawable = [](char32_t glyph) { return wcwidth(static_cast<wchar_t>(glyph)) == 1; };
  glyphs_ = makeGlyphTable(options.unicode, drawable);
  marks_ = drawableMarks(options.marks, options.unicode, drawable);

  KeyDecoder::Options decoding;
  decoding.escapeDelay = milliseconds(get_escdelay());
  decoding.utf8 = options.unicode;
  loadKeySequences(decoding);
  decoder_ = KeyDecoder(std::move(decoding));

  if (haveShellModes_) {
    // The cursor is shown again after leaving the program's screen: some
    // terminals restore the visibility saved with the cursor (DECSC) there.
    // A crash in the middle of a frame must not leave the terminal holding it back.
    const std::string leave = std::string(synchronized_ ? kFrameEnd : "") + withoutPadding(tigetstr("sgr0")) +
                              withoutPadding(tigetstr("rmkx")) + withoutPadding(tigetstr("rmcup")) +
                              withoutPadding(tigetstr("cnorm")) + "\r\n";
    terminal::armCrashRestore(outputFd_, shellModes_, leave);
  }
}

TerminalHost::~TerminalHost() { close(); }

void TerminalHost::close() {
  if (screen_ == nullptr) return;
  disarmCrashRestore();
  set_term(screen_);
  // While the terminal is given back, typed keys neither signal nor flush:
  // a pasted Ctrl-C would make the kernel throw away the bytes that leave the
  // program's screen before the terminal has read them. endwin leaves the
  // terminal in this mode; the shell's own follows once they are read.
  termios quiet{};
  bool quieted = false;
  if (haveShellModes_ && tcgetattr(outputFd_, &quiet) == 0) {
    quiet.c_lflag &= ~static_cast<tcflag_t>(ISIG);
    quieted = tcsetattr(outputFd_, TCSANOW, &quiet) == 0 && def_shell_mode() == OK;
  }
  keypad(stdscr, FALSE);
  curs_set(1);
  endwin();
  // endwin shows the cursor before it leaves the program's screen, and a
  // terminal that keeps the cursor's visibility with the cursor saved by
  // DECSC (libvterm does; ncurses saves the cursor around scroll regions)
  // hides it again there. Showing it once more is harmless everywhere.
  const std::string showCursor = withoutPadding(tigetstr("cnorm"));
  if (!showCursor.empty()) [[maybe_unused]]
    const auto written = write(outputFd_, showCursor.data(), showCursor.size());
  delscreen(screen_);
  screen_ = nullptr;
  if (quieted) {
    // The terminal is given a moment to read those bytes before a Ctrl-C
    // still on its way (a paste) could flush them. Whether keys are arriving
    // cannot be told reliably from here: the game may have just read them all.
    std::this_thread::sleep_for(kHandOverPause);
    tcsetattr(outputFd_, TCSANOW, &shellModes_);
  }
}

void TerminalHost::setKeyModes() {
  // endwin puts back the modes ncurses saved at newterm, IXON as it was; the
  // program mode is saved again so a resume after Ctrl-Z keeps it off. A
  // Ctrl-C or Ctrl-Z typed meanwhile leaves what the game drew in flight
  // alone (NOFLSH): a frame cut off midway would show its codes as text.
  termios modes{};
  if (tcgetattr(outputFd_, &modes) != 0) return;
  modes.c_iflag &= ~static_cast<tcflag_t>(IXON);
  modes.c_lflag |= NOFLSH;
  if (tcsetattr(outputFd_, TCSANOW, &modes) == 0) def_prog_mode();
}

void TerminalHost::startColours(Palette palette) {
  if (!has_colors() || start_color() != OK) return;
  // Every cell has a pair of its own; pair 0 stays the terminal's own colours,
  // which also keeps ncurses' reset after each update short.
  use_default_colors();
  depth_ = paletteDepth(colourDepth(COLORS, tigetflag("RGB") > 0), palette);
  if (depth_ == ColourDepth::kNone) return;
  pairs_.emplace(COLOR_PAIRS, [](int pair, int foreground, int background) {
    return init_extended_pair(pair, foreground, background) == OK;
  });
}

void TerminalHost::loadKeySequences(KeyDecoder::Options& options) const {
  using machine::functionKey;
  namespace scan = machine::scan;
  const std::array<std::pair<const char*, Key>, 20> capabilities = {{
      {"kf1", functionKey(1)},
      {"kf2", functionKey(2)},
      {"kf3", functionKey(3)},
      {"kf4", functionKey(4)},
      {"kf5", functionKey(5)},
      {"kf6", functionKey(6)},
      {"kf7", functionKey(7)},
      {"kf8", functionKey(8)},
      {"kf9", functionKey(9)},
      {"kf10", functionKey(10)},
      {"kcuu1", Key::extended(scan::kUp)},
      {"kcud1", Key::extended(scan::kDown)},
      {"kcub1", Key::extended(scan::kLeft)},
      {"kcuf1", Key::extended(scan::kRight)},
      {"khome", Key::extended(scan::kHome)},
      {"kend", Key::extended(scan::kEnd)},
      {"kpp", Key::extended(scan::kPageUp)},
      {"knp", Key::extended(scan::kPageDown)},
      {"kich1", Key::extended(scan::kInsert)},
      {"kdch1", Key::extended(scan::kDelete)},
  }};
  for (const auto& [name, key] : capabilities) {
    const char* value = tigetstr(name);
    // Only escape sequences: single bytes are read the same on every terminal.
    if (validString(value) && value[0] == '\x1b' && value[1] != '\0') options.sequences.emplace_back(value, key);
  }
}

Nanos TerminalHost::now() { return clock_.now(); }

int TerminalHost::secondsOfDay() { return clock_.secondsOfDay(); }

void TerminalHost::checkSignals() {
  if (const int signal = pendingStopSignal(); signal != 0) throw Interrupted{signal};
  if (takeSuspend()) suspend();
  // Stopped from outside (SIGSTOP): whatever ran meanwhile may have drawn
  // over the screen or changed the modes.
  if (takeContinue() && screen_ != nullptr) redrawAll();
}

void TerminalHost::redrawAll() {
  set_term(screen_);
  reset_prog_mode();
  checkSize_ = true;
  clearok(curscr, TRUE);
  repaint_ = true;
  if (console_ != nullptr) present(*console_);
}

void TerminalHost::suspend() {
  if (screen_ == nullptr || !shellCouldContinue()) return;
  set_term(screen_);
  // Given back as close() does, with the screen kept for the return.
  endwin();
  const std::string showCursor = withoutPadding(tigetstr("cnorm"));
  if (!showCursor.empty()) [[maybe_unused]]
    const auto written = write(outputFd_, showCursor.data(), showCursor.size());
  raise(SIGSTOP);
  // Continued. Stops asked for while stopping were this same stop; a stop
  // signal that came meanwhile ends the game without drawing it again.
  takeSuspend();
  takeContinue();
  if (pendingStopSignal() != 0) return;
  // The terminal may have changed size and has shown other things meanwhile.
  redrawAll();
}

void TerminalHost::applyResize() {
  const bool resized = takeResize();
  if ((!resized && !checkSize_) || screen_ == nullptr) return;
  checkSize_ = false;
  winsize size{};
  if (ioctl(outputFd_, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return;
  resizeterm(size.ws_row, size.ws_col);
  getmaxyx(stdscr, rows_, columns_);
  // The terminal may have reflowed what it showed: draw everything again.
  clearok(curscr, TRUE);
  repaint_ = true;
}

bool TerminalHost::readInput(Nanos timeout) {
  std::array<pollfd, 3> fds{{{inputFd_, POLLIN, 0}, {signalWakeFd(), POLLIN, 0}, {wakeFd_, POLLIN, 0}}};
  const timespec wait = toTimespec(timeout);
  // Nanos::max() waits for input or a signal alone. A descriptor of -1 is
  // left out by poll itself.
  if (ppoll(fds.data(), fds.size(), timeout == Nanos::max() ? nullptr : &wait, nullptr) <= 0) return false;  // timed out, or woken by a signal
  if (fds[1].fd >= 0 && fds[1].revents != 0) drainSignalWake();
  const bool woken = fds[2].fd >= 0 && fds[2].revents != 0 && (!onWake_ || onWake_());
  if ((fds[0].revents & POLLIN) != 0) {
    std::array<char, 4096> buffer{};
    const ssize_t got = read(inputFd_, buffer.data(), buffer.size());
    if (got > 0) {
      decoder_.feed(std::string_view(buffer.data(), static_cast<std::size_t>(got)), now());
      return woken;
    }
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return woken;
  } else if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) == 0) {
    return woken;
  }
  // The terminal has gone away: stop as on a hangup.
  throw Interrupted{SIGHUP};
}

bool TerminalHost::keyWaiting(Nanos time) {
  if (!waitingKey_) waitingKey_ = decoder_.next(time);
  return waitingKey_.has_value();
}

std::optional<Key> TerminalHost::nextKey() {
  checkSignals();
  applyResize();
  readInput(Nanos::zero());
  if (!keyWaiting(now())) return std::nullopt;
  const Key key = *waitingKey_;
  waitingKey_.reset();
  return key;
}

void TerminalHost::waitUntil(Nanos deadline) {
  for (;;) {
    checkSignals();
    // Cheap when nothing changed; shows blink phases and resizes while the game sleeps.
    if (console_ != nullptr) present(*console_);
    const Nanos time = now();
    if (keyWaiting(time) || time >= deadline) return;
    Nanos wake = deadline;
    if (blinks_) wake = std::min(wake, (time / kBlinkHalfPeriod + 1) * kBlinkHalfPeriod);
    if (const auto decide = decoder_.decisionTime()) wake = std::min(wake, *decide);
    if (readInput(wake == Nanos::max() ? wake : wake - time)) return;
  }
}

void TerminalHost::holdUntil(Nanos deadline) {
  for (;;) {
    checkSignals();
    const Nanos time = now();
    if (time >= deadline) return;
    // Only the signal pipe is watched: typed keys stay in the terminal until
    // the next look, and a resize is drawn at the next present.
    pollfd wake{signalWakeFd(), POLLIN, 0};
    const timespec wait = toTimespec(deadline - time);
    if (ppoll(&wake, wake.fd >= 0 ? 1 : 0, &wait, nullptr) > 0) drainSignalWake();
  }
}

void TerminalHost::present(const machine::Console& console) {
  console_ = &console;
  if (screen_ == nullptr) return;
  applyResize();
  const Nanos time = now();
  const bool phase = blinkOn(time);
  const bool unchanged = !repaint_ && console.changes() == shownChanges_ && logChanges_ == shownLogChanges_ &&
                         (!blinks_ || phase == shownPhase_) &&
                         console.cursorVisible() == shownCursorVisible_ &&
                         (!shownCursorVisible_ ||
                          (console.cursorRow() == shownCursorRow_ && console.cursorColumn() == shownCursorColumn_));
  if (unchanged) return;
  const std::span<const machine::MarkRule> marks =
      showMarks_ ? std::span<const machine::MarkRule>(marks_) : std::span<const machine::MarkRule>();
  draw(showLog_ ? composeWithLog(console, rows_, columns_, phase, glyphs_, marks, logLines_)
                : composeFrame(console, rows_, columns_, phase, glyphs_, marks));
  shownLogChanges_ = logChanges_;
  shownPhase_ = phase;
  shownChanges_ = console.changes();
  shownCursorVisible_ = console.cursorVisible();
  shownCursorRow_ = console.cursorRow();
  shownCursorColumn_ = console.cursorColumn();
}

void TerminalHost::line(std::string_view text) {
  if (!showLog_) return;
  logLines_.emplace_back(text);
  if (logLines_.size() > kLogLinesKept) logLines_.pop_front();
  ++logChanges_;
}

void TerminalHost::writeRun(const Frame& frame, const Run& run) {
  std::vector<cchar_t> cells(static_cast<std::size_t>(run.length) + 1);
  for (int i = 0; i < run.length; ++i) {
    const FrameCell& cell = frame.at(run.row, run.column + i);
    wchar_t text[2] = {static_cast<wchar_t>(cell.glyph), L'\0'};
    attr_t attributes = A_NORMAL;
    int pair = 0;
    if (pairs_) {
      // A readable palette lifts what is drawn; the grounds it stands on stay.
      TerminalColour foreground = terminalColour(cell.foreground, depth_, palette_);
      const TerminalColour background = terminalColour(cell.background, depth_);
      if (foreground.number == background.number && !foreground.bold) {
        // Nothing of the glyph would show: a blank, in a pair that is likely in use already.
        text[0] = L' ';
        foreground = terminalColour(cell.background == 0 ? 7 : 0, depth_);
        foreground.bold = false;
      }
      if (foreground.bold) attributes |= A_BOLD;
      pair = pairs_->pairFor(foreground.number, background.number);
    } else {
      if (cell.background != 0 && cell.background != cell.foreground) attributes |= A_REVERSE;
      if (cell.foreground >= 8) attributes |= A_BOLD;
    }
    setcchar(&cells[static_cast<std::size_t>(i)], text, attributes, 0, &pair);
  }
  mvwadd_wchnstr(stdscr, run.row, run.column, cells.data(), run.length);
}

void TerminalHost::draw(const Composed& composed) {
  if (repaint_) shown_ = Frame{};
  const std::vector<Run> runs = diffFrames(shown_, composed.frame);
  // A frame that changes no cell and shows no cursor sends nothing to bracket.
  const bool sends = !runs.empty() || composed.cursor || cursorShown_;
  // curses has sent everything of the frame before (each update and each
  // cursor switch ends by flushing), so the bracket holds this frame whole.
  if (synchronized_ && sends) writeAll(outputFd_, kFrameBegin);
  for (const Run& run : runs) writeRun(composed.frame, run);
  if (composed.cursor) {
    leaveok(stdscr, FALSE);
    wmove(stdscr, composed.cursor->first, composed.cursor->second);
    if (!cursorShown_) curs_set(1);
    cursorShown_ = true;
  } else {
    leaveok(stdscr, TRUE);
    if (cursorShown_) curs_set(0);
    cursorShown_ = false;
  }
  wnoutrefresh(stdscr);
  doupdate();
  if (synchronized_ && sends) writeAll(outputFd_, kFrameEnd);
  shown_ = composed.frame;
  blinks_ = composed.blinks;
  repaint_ = false;
}

}  // namespace quendarilo::terminal

/*
 * Runs a program on a pseudo-terminal and keeps, through libvterm, the screen it would show, so
 * that tests can type, wait for text and read cells, modes and the exit status. The constructor
 * opens the terminal, starts the program and sets up the screen. Nothing is read in the
 * background: output reaches the screen when a waiting method calls feed(), while keys and the
 * terminal's answers travel back through onOutput(). reap() notes the program's end in exit_,
 * which the other methods consult. runWithoutTerminal() stands apart and runs a command on plain
 * pipes.
 */
#include "pty/pty_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "machine/cp437.h"

extern char** environ;

namespace quendarilo::pty {

namespace {

using Clock = std::chrono::steady_clock;

// write() may take only part of the bytes, so the rest is offered again until none is left. A
// signal that interrupts it is no error; any other failure throws.
void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(std::string("writing to the terminal: ") + std::strerror(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// The flag tells how to read the number: an exit code when true, a signal when false. A program
// that calls exit(3) gives {true, 3}, and one ended by SIGKILL gives {false, 9}.
ExitStatus decodeStatus(int status) {
  if (WIFEXITED(status)) return ExitStatus{true, WEXITSTATUS(status)};
  return ExitStatus{false, WTERMSIG(status)};
}

// Packs as 0xRRGGBB, so red 255, green 128, blue 0 gives 0xFF8000. The colour must have been
// converted to RGB first, because an indexed colour uses the same memory for its index.
std::uint32_t packRgb(const VTermColor& colour) {
  return (static_cast<std::uint32_t>(colour.rgb.red) << 16) | (static_cast<std::uint32_t>(colour.rgb.green) << 8) |
         colour.rgb.blue;
}

}  // namespace

// Compares field by field, since the bytes of the structure may include padding that differs
// between equal modes. The line discipline is not compared.
bool sameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc)) && cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b);
}

std::string describeModes(const termios& modes) {
  char text[160];
  std::snprintf(text, sizeof text, "iflag=%#x oflag=%#x cflag=%#x lflag=%#x vmin=%d vtime=%d",
                static_cast<unsigned>(modes.c_iflag), static_cast<unsigned>(modes.c_oflag),
                static_cast<unsigned>(modes.c_cflag), static_cast<unsigned>(modes.c_lflag), modes.c_cc[VMIN],
                modes.c_cc[VTIME]);
  return text;
}

PtyTerminal::PtyTerminal(const std::vector<std::string>& command, const Options& options)
    : rows_(options.rows), columns_(options.columns) {
  winsize size{};
  // The size is given to openpty(), so the program finds it right from its first look and needs no
  // later resize.
  size.ws_row = static_cast<unsigned short>(rows_);
  size.ws_col = static_cast<unsigned short>(columns_);
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
  }
  // With these flags the program does not inherit the original descriptors across execve(). The
  // copies that dup2() makes for its standard streams do not carry the flag and stay open.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  // Taken before the program starts, so that a test can compare the modes it leaves behind with
  // those it found.
  tcgetattr(slave_, &modesBefore_);

  int errorPipe[2] = {-1, -1};
  if (options.separateStderr && pipe2(errorPipe, O_CLOEXEC) != 0) {
    throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  }

  // Everything the child needs is built before fork.
  std::vector<std::string> environment;
  // Tells which inherited entries to leave out: those about the runner's own terminal and state
  // folder, and every name the options set. Leaving them out here means the values added below do
  // not end up beside an older entry of the same name.
  auto overridden = [&](std::string_view entry) {
    const std::string_view name = entry.substr(0, entry.find('='));
    if (name == "TERM" || name == "ESCDELAY" || name == "COLUMNS" || name == "LINES" || name == "XDG_STATE_HOME") {
      return true;
    }
    return std::any_of(options.environment.begin(), options.environment.end(),
                       [&](const auto& pair) { return pair.first == name; });
  };
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!overridden(*entry)) environment.emplace_back(*entry);
  }
  // With an empty term the program gets no TERM from here, and the inherited one is gone as well,
  // so a test can run it with the variable unset.
  if (!options.term.empty()) environment.push_back("TERM=" + options.term);
  for (const auto& [name, value] : options.environment) environment.push_back(name + "=" + value);
  // A game keeps what it saves in a folder of this run, never in the state
  // folder of whoever runs the tests.
  if (std::none_of(options.environment.begin(), options.environment.end(),
                   [](const auto& pair) { return pair.first == "XDG_STATE_HOME"; })) {
    // mkdtemp() writes the name it chose over the X's, so it needs a string of its own that it may
    // change.
    std::string pattern = (std::filesystem::temp_directory_path() / "quendarilo-state-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
    stateFolder_ = pattern;
    environment.push_back("XDG_STATE_HOME=" + stateFolder_);
  }
  std::vector<char*> envp;
  // These pointers lead into the strings of `environment`, so nothing may be added to it from here
  // on: growing could move the strings and leave the pointers stale.
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> arguments = command;
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid_ == 0) {
    // A new session starts without a controlling terminal, and only its leader can take one. The
    // next line depends on this; it makes the terminal the program's own, so that Ctrl-C and
    // hang-ups reach it as signals.
    setsid();
    ioctl(slave_, TIOCSCTTY, 0);
    dup2(slave_, STDIN_FILENO);
    dup2(slave_, STDOUT_FILENO);
    dup2(options.separateStderr ? errorPipe[1] : slave_, STDERR_FILENO);
    // The test runner's dispositions must not reach the program.
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGWINCH, SIGCHLD}) ::signal(signal, SIG_DFL);
    // execve() keeps the signal mask, so a signal blocked in the runner would stay blocked in the
    // program.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Does not search PATH, so the command's first word has to be a path to the program.
    execve(argv[0], argv.data(), envp.data());
    // Reached only when execve() fails. _exit() skips the exit handlers and buffered output copied
    // from the runner, which would otherwise run or be written twice; 127 is the shell's code for
    // a command that was not found.
    _exit(127);
  }
  if (options.separateStderr) {
    // Only the program should hold the writing end, or the pipe would never report its end to
    // errorOutput().
    close(errorPipe[1]);
    errorPipe_ = errorPipe[0];
  }

  vterm_ = vterm_new(rows_, columns_);
  vterm_set_utf8(vterm_, 1);
  vterm_output_set_callback(vterm_, &PtyTerminal::onOutput, this);
  screen_ = vterm_obtain_screen(vterm_);
  callbacks_.settermprop = &PtyTerminal::onTermProp;
  vterm_screen_set_callbacks(screen_, &callbacks_, this);
  // Without this libvterm keeps no second screen, and a full-screen program would draw over what
  // the ordinary screen held.
  vterm_screen_enable_altscreen(screen_, 1);
  // The reset comes after the callbacks are in place, so property changes it makes reach
  // onTermProp().
  vterm_screen_reset(screen_, 1);
}

PtyTerminal::~PtyTerminal() {
  // Once exit_ is set the process has been collected and its number may belong to another, so it
  // must not be signalled. Otherwise the program is killed and then waited for, so that no zombie
  // remains.
  if (!exit_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  for (int fd : {master_, slave_, errorPipe_}) {
    if (fd >= 0) close(fd);
  }
  if (vterm_ != nullptr) vterm_free(vterm_);
  if (!stateFolder_.empty()) {
    // With an error code remove_all() reports failure there and does not throw, which a destructor
    // must not do. The program has ended by now and writes nothing more into the folder.
    std::error_code ignored;
    std::filesystem::remove_all(stateFolder_, ignored);
  }
}

int PtyTerminal::onTermProp(VTermProp prop, VTermValue* value, void* user) {
  auto* self = static_cast<PtyTerminal*>(user);
  if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible_ = value->boolean != 0;
  if (prop == VTERM_PROP_ALTSCREEN) self->altScreen_ = value->boolean != 0;
  return 1;
}

void PtyTerminal::onOutput(const char* bytes, std::size_t length, void* user) {
  // The terminal's answers and keys go to the program.
  writeAll(static_cast<PtyTerminal*>(user)->master_, std::string_view(bytes, length));
}

// The one place where output is read. It waits up to `timeout` for the first bytes and makes a
// single read of at most 8192, so longer output takes several calls. A timeout or a failed read
// leaves everything as it was.
void PtyTerminal::feed(Millis timeout) {
  pollfd fds[1] = {{master_, POLLIN, 0}};
  if (poll(fds, 1, static_cast<int>(timeout.count())) <= 0) return;
  char buffer[8192];
  const ssize_t got = read(master_, buffer, sizeof buffer);
  if (got <= 0) return;
  bytesReceived_ += static_cast<std::size_t>(got);
  vterm_input_write(vterm_, buffer, static_cast<std::size_t>(got));
  // Called after vterm has taken the bytes in, so a listener that looks at the screen sees their
  // effect.
  if (outputListener_) outputListener_(std::string_view(buffer, static_cast<std::size_t>(got)));
}

bool PtyTerminal::waitFor(const std::function<bool()>& condition, Millis timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // timeout of zero, and output from the last feed() still counts.
    if (condition()) return true;
    const auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now());
    if (left <= Millis::zero()) return false;
    // Waits in slices of 100 ms at most, so a condition that depends on something other than
    // output is also looked at again in time.
    feed(std::min(left, Millis(100)));
  }
}

bool PtyTerminal::waitForText(std::string_view text, Millis timeout) {
  return waitFor([&] { return showsText(text); }, timeout);
}

// Returns once nothing has arrived for `quiet`. That is the length of the pause it looks for, not
// a limit on the whole call: each new piece of output starts the wait again.
void PtyTerminal::drain(Millis quiet) {
  for (;;) {
    const std::size_t seen = bytesReceived_;
    feed(quiet);
    if (bytesReceived_ == seen) return;
  }
}

ScreenCell PtyTerminal::cell(int row, int column) const {
  VTermScreenCell raw{};
  vterm_screen_get_cell(screen_, VTermPos{row, column}, &raw);
  ScreenCell cell;
  // A cell can hold a base character with combining marks. The list ends at the first zero, so an
  // empty cell leaves the text empty.
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && raw.chars[i] != 0; ++i)
    cell.text += static_cast<char32_t>(raw.chars[i]);
  // The palette index is set only for a colour the program chose by number. For a default or
  // direct RGB colour the field keeps its initial value, while the RGB fields below are filled in
  // for every cell.
  if (!VTERM_COLOR_IS_DEFAULT_FG(&raw.fg) && VTERM_COLOR_IS_INDEXED(&raw.fg)) cell.foreground = raw.fg.indexed.idx;
  if (!VTERM_COLOR_IS_DEFAULT_BG(&raw.bg) && VTERM_COLOR_IS_INDEXED(&raw.bg)) cell.background = raw.bg.indexed.idx;
  // Works on copies, because the conversion replaces the colour in place.
  VTermColor foreground = raw.fg;
  VTermColor background = raw.bg;
  vterm_screen_convert_color_to_rgb(screen_, &foreground);
  vterm_screen_convert_color_to_rgb(screen_, &background);
  cell.foregroundRgb = packRgb(foreground);
  cell.backgroundRgb = packRgb(background);
  cell.bold = raw.attrs.bold != 0;
  cell.blink = raw.attrs.blink != 0;
  cell.reverse = raw.attrs.reverse != 0;
  return cell;
}

std::string PtyTerminal::rowText(int row) const {
  std::string text;
  // Each column adds its glyph, so blanks are kept. Characters outside ASCII take several bytes,
  // so a byte position in the result is not a column number.
  for (int column = 0; column < columns_; ++column) text += machine::utf8(cell(row, column).glyph());
  return text;
}

std::string PtyTerminal::screenText() const {
  std::string text;
  for (int row = 0; row < rows_; ++row) text += rowText(row) + "\n";
  return text;
}

// Searches one row at a time, so text that wraps from one row into the next is not found.
bool PtyTerminal::showsText(std::string_view text) const {
  for (int row = 0; row < rows_; ++row) {
    if (rowText(row).find(text) != std::string::npos) return true;
  }
  return false;
}

std::pair<int, int> PtyTerminal::cursor() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
  return {position.row, position.col};
}

void PtyTerminal::type(std::string_view bytes) { writeAll(master_, bytes); }

std::size_t PtyTerminal::paste(std::string_view bytes, Millis timeout) {
  const auto deadline = Clock::now() + timeout;
  const int flags = fcntl(master_, F_GETFL);
  // A full terminal would block an ordinary write, and this thread is also the one that reads. If
  // both sides waited for the other to read, neither would go on.
  fcntl(master_, F_SETFL, flags | O_NONBLOCK);
  std::size_t typed = 0;
  // Ends when all is typed, the time is up or the program has exited, so the result may be less
  // than the size of `bytes`; the caller can compare the two.
  while (typed < bytes.size() && Clock::now() < deadline && !reap()) {
    pollfd fds[1] = {{master_, POLLIN | POLLOUT, 0}};
    if (poll(fds, 1, 10) <= 0) continue;
    // Output first: a terminal that stops reading while it pastes could hold the program up.
    if ((fds[0].revents & POLLIN) != 0) feed(Millis::zero());
    if ((fds[0].revents & POLLOUT) == 0) continue;
    const std::size_t chunk = std::min<std::size_t>(bytes.size() - typed, 512);
    const ssize_t written = write(master_, bytes.data() + typed, chunk);
    // A write that fails, for instance because the terminal has filled up again, adds nothing, and
    // the same bytes are offered on the next round.
    if (written > 0) typed += static_cast<std::size_t>(written);
  }
  // Puts back the blocking mode, which writeAll() relies on: it treats a full non-blocking
  // descriptor as an error.
  fcntl(master_, F_SETFL, flags);
  // As waitForExit does: what the program wrote last is on the screen.
  if (exit_) drain(Millis(20));
  return typed;
}

// A process can be collected once only, so its status is kept in exit_ and later calls answer from
// there. While the program runs, waitpid() returns 0, which is not pid_.
bool PtyTerminal::reap() {
  if (exit_) return true;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
  exit_ = decodeStatus(status);
  return true;
}

// libvterm picks the bytes for the key according to the modes the program has set, such as
// application cursor keys, and sends them through onOutput(). type() sends its bytes as they are.
void PtyTerminal::pressKey(VTermKey key, VTermModifier modifier) { vterm_keyboard_key(vterm_, key, modifier); }

void PtyTerminal::pressChar(char32_t character, VTermModifier modifier) {
  vterm_keyboard_unichar(vterm_, character, modifier);
}

void PtyTerminal::resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  // The screen changes size before the program is told, so what it redraws in answer lands on a
  // screen of the new size.
  vterm_set_size(vterm_, rows, columns);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(master_, TIOCSWINSZ, &size);  // the kernel sends SIGWINCH
}

void PtyTerminal::sendSignal(int signal) { kill(pid_, signal); }

std::optional<ExitStatus> PtyTerminal::waitForExit(Millis timeout) {
  if (exit_) return exit_;
  const auto deadline = Clock::now() + timeout;
  // A descriptor that turns readable when the child ends, where the kernel has it.
  const int pidFd = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  for (;;) {
    if (reap()) break;
    const auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now());
    if (left <= Millis::zero()) break;
    // Keep reading, so a program writing to a full terminal can go on.
    pollfd fds[2] = {{master_, POLLIN, 0}, {pidFd, POLLIN, 0}};
    // With 3000 ms left the wait is up to 3000 ms when the descriptor exists and 10 ms when it
    // does not.
    const int step = static_cast<int>(std::min(left, pidFd >= 0 ? left : Millis(10)).count());
    // Only the terminal is read here. The other descriptor just ends the wait, and reap() at the
    // top of the loop collects the status.
    if (poll(fds, pidFd >= 0 ? 2 : 1, step) > 0 && (fds[0].revents & POLLIN) != 0) feed(Millis::zero());
  }
  if (pidFd >= 0) close(pidFd);
  // The program may have written its last output just before it ended, so that is brought to the
  // screen before the caller looks.
  if (exit_) drain(Millis(20));
  return exit_;
}

// Asks through the slave side that the constructor keeps open, so the modes can still be read
// after the program has ended.
termios PtyTerminal::modesNow() const {
  termios modes{};
  tcgetattr(slave_, &modes);
  return modes;
}

void PtyTerminal::setModes(const termios& modes) { tcsetattr(slave_, TCSANOW, &modes); }

// Takes what is in the pipe now without waiting, and returns everything collected since the start,
// not just the new part. Without a separate error pipe the text stays empty, and errors appear on
// the screen.
std::string PtyTerminal::errorOutput() {
  if (errorPipe_ < 0) return errorText_;
  char buffer[4096];
  for (;;) {
    pollfd fds[1] = {{errorPipe_, POLLIN, 0}};
    if (poll(fds, 1, 0) <= 0) break;
    const ssize_t got = read(errorPipe_, buffer, sizeof buffer);
    if (got <= 0) break;
    errorText_.append(buffer, static_cast<std::size_t>(got));
  }
  return errorText_;
}

PlainRun runWithoutTerminal(const std::vector<std::string>& command,
                            const std::vector<std::pair<std::string, std::string>>& environment, Millis timeout) {
  int output[2];
  int errors[2];
  if (pipe2(output, O_CLOEXEC) != 0 || pipe2(errors, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  std::vector<std::string> arguments = command;
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
  for (const auto& [name, value] : environment) entries.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (auto& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Standard input is at its end from the start, so a program that reads it is not left waiting
    // for the runner's keyboard.
    const int nothing = open("/dev/null", O_RDONLY);
    dup2(nothing, STDIN_FILENO);
    dup2(output[1], STDOUT_FILENO);
    dup2(errors[1], STDERR_FILENO);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  // While the runner held the writing ends, the reads below would never see the end of either
  // stream.
  close(output[1]);
  close(errors[1]);
  PlainRun run;
  const auto deadline = Clock::now() + timeout;
  std::array<std::pair<int, std::string*>, 2> streams = {{{output[0], &run.output}, {errors[0], &run.errors}}};
  int open = 2;
  while (open > 0) {
    const auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now());
    if (left <= Millis::zero()) break;
    // Both streams are watched together, because a program that filled one pipe while the runner
    // waited on the other would stop. A finished stream has descriptor -1, which poll() skips.
    pollfd fds[2] = {{streams[0].first, POLLIN, 0}, {streams[1].first, POLLIN, 0}};
    if (poll(fds, 2, static_cast<int>(left.count())) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].revents == 0 || streams[static_cast<std::size_t>(i)].first < 0) continue;
      char buffer[4096];
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        streams[static_cast<std::size_t>(i)].second->append(buffer, static_cast<std::size_t>(got));
      } else {
        // A read of 0 means the writing end is closed, and an error is treated the same way: the
        // stream is done and one fewer is open.
        close(fds[i].fd);
        streams[static_cast<std::size_t>(i)].first = -1;
        --open;
      }
    }
  }
  for (const auto& stream : streams) {
    if (stream.first >= 0) close(stream.first);
  }
  int status = 0;
  // A stream still open here means that the time ran out, so the program is killed; unless it had
  // just ended by itself, the status then shows signal 9.
  if (open > 0) kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  run.status = decodeStatus(status);
  return run;
}

}  // namespace quendarilo::pty

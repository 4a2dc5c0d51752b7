// A program running in a pseudo-terminal of a chosen size, its screen read by
// libvterm: glyphs, colours and attributes of every cell, the cursor, the
// terminal modes before and after. Keys are typed as xterm sends them.
//
// Every wait polls the program's output against a condition until a timeout;
// nothing sleeps for a fixed time.
#pragma once

#include <sys/types.h>
#include <termios.h>
#include <vterm.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quendarilo::pty {

using Millis = std::chrono::milliseconds;
inline constexpr Millis kDefaultTimeout{5000};

struct Options {
  int rows = 25;
  int columns = 80;
  // TERM of the program; empty leaves TERM unset.
  std::string term = "xterm-256color";
  // Further environment (name, value); the rest of ours is passed on.
  std::vector<std::pair<std::string, std::string>> environment = {{"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"}};
  // Stderr to a pipe (read with errorOutput) instead of the terminal.
  bool separateStderr = false;
  // Without XDG_STATE_HOME in `environment` the program gets a fresh
  // temporary one, removed with the terminal.

};

// One cell of the screen. Colours are palette numbers (0..255), or -1 for
// the terminal's default colour; rgb holds the colour as shown.
struct ScreenCell {
  std::u32string text;  // empty for a blank never written
  int foreground = -1;
  int background = -1;
  std::uint32_t foregroundRgb = 0;
  std::uint32_t backgroundRgb = 0;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  // The glyph shown, a space for a blank.
  char32_t glyph() const { return text.empty() ? U' ' : text[0]; }
};

struct ExitStatus {
  bool exited = false;  // else killed by a signal
  int code = 0;         // exit code, or the signal
  friend bool operator==(const ExitStatus&, const ExitStatus&) = default;
};

// Whether two terminal modes are the same in every flag and control character.
bool sameModes(const termios& a, const termios& b);
std::string describeModes(const termios& modes);

// A program run with no terminal at all: stdin from /dev/null, stdout and
// stderr into pipes.
struct PlainRun {
  ExitStatus status;
  std::string output;
  std::string errors;
};
PlainRun runWithoutTerminal(const std::vector<std::string>& command,
                            const std::vector<std::pair<std::string, std::string>>& environment = {},
                            Millis timeout = kDefaultTimeout);

class PtyTerminal {
 public:
  PtyTerminal(const std::vector<std::string>& command, const Options& options = {});
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;
  ~PtyTerminal();

  // Reads what the program printed until the condition holds (true) or the
  // timeout passes (false).
  bool waitFor(const std::function<bool()>& condition, Millis timeout = kDefaultTimeout);
  bool waitForText(std::string_view text, Millis timeout = kDefaultTimeout);
  // Reads whatever arrives within this time.
  void drain(Millis quiet);

  // The screen, rows and columns from 0.
  int rows() const { return rows_; }
  int columns() const { return columns_; }
  ScreenCell cell(int row, int column) const;
  std::string rowText(int row) const;  // UTF-8, blanks as spaces
  std::string screenText() const;      // every row, one line each
  bool showsText(std::string_view text) const;
  bool cursorVisible() const { return cursorVisible_; }
  std::pair<int, int> cursor() const;
  bool altScreen() const { return altScreen_; }

  // Input.
  void type(std::string_view bytes);
  // Types the bytes as a terminal pastes them: as fast as the program's side
  // takes them, reading its output all the while, and no more once the
  // program has ended. Returns how many bytes were typed.
  std::size_t paste(std::string_view bytes, Millis timeout = kDefaultTimeout);
  void pressKey(VTermKey key, VTermModifier modifier = VTERM_MOD_NONE);
  void pressChar(char32_t character, VTermModifier modifier = VTERM_MOD_NONE);
  void resize(int rows, int columns);
  void sendSignal(int signal);

  // The program's end.
  std::optional<ExitStatus> waitForExit(Millis timeout = kDefaultTimeout);
  pid_t pid() const { return pid_; }
  termios modesBefore() const { return modesBefore_; }
  termios modesNow() const;
  // Sets the terminal's modes, as a shell does while the program is stopped.
  void setModes(const termios& modes);
  // Bytes the program wrote to the terminal so far.
  std::size_t bytesReceived() const { return bytesReceived_; }
  // Called with every piece of output as it is read, after the screen has taken it.
  void setOutputListener(std::function<void(std::string_view)> listener) { outputListener_ = std::move(listener); }
  std::string errorOutput();

 private:
  void feed(Millis timeout);
  bool reap();
  static int onTermProp(VTermProp prop, VTermValue* value, void* user);
  static void onOutput(const char* bytes, std::size_t length, void* user);

  int rows_;
  int columns_;
  int master_ = -1;
  int slave_ = -1;
  int errorPipe_ = -1;
  pid_t pid_ = -1;
  std::optional<ExitStatus> exit_;
  termios modesBefore_{};
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermScreenCallbacks callbacks_{};
  bool cursorVisible_ = true;
  bool altScreen_ = false;
  std::size_t bytesReceived_ = 0;
  std::function<void(std::string_view)> outputListener_;
  std::string errorText_;
  std::string stateFolder_;  // the temporary XDG_STATE_HOME, if one was made
};

}  // namespace quendarilo::pty

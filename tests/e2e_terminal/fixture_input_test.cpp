// Keys typed as terminals send them, and every way the program can end.
#include <gtest/gtest.h>
#include <signal.h>

#include <functional>
#include <string>

#include "pty/pty_terminal.h"

namespace quendarilo::pty {
namespace {

// Feeds keystrokes, signals and unusable terminal settings to the fixture program and checks what
// it shows, how it ends and what state it leaves behind. The tables hold closures that take the
// terminal as an argument, so a case can be described before a terminal exists. The key test runs
// its whole table against one fixture process, so the running key count carries over from case to
// case. The tests for ending and for refusing to start launch a new process per case, since each
// case finishes the one it uses.
struct KeyCase {
  const char* name;
  std::function<void(PtyTerminal&)> send;
  const char* codes;  // as the fixture echoes them: code and scan code
};

// Captures by value, because the closure is stored in the case table and runs long after this call
// has returned.
std::function<void(PtyTerminal&)> key(VTermKey k, VTermModifier modifier = VTERM_MOD_NONE) {
  return [=](PtyTerminal& terminal) { terminal.pressKey(k, modifier); };
}
// The macro adds to an enumerator and so yields an int, which C++ does not turn back into the enum
// without the cast.
std::function<void(PtyTerminal&)> functionKey(int n) { return key(static_cast<VTermKey>(VTERM_KEY_FUNCTION(n))); }
std::function<void(PtyTerminal&)> character(char32_t c, VTermModifier modifier = VTERM_MOD_NONE) {
  return [=](PtyTerminal& terminal) { terminal.pressChar(c, modifier); };
}
// Sends the sequence as given instead of naming a key, which lets the table cover spellings that
// other terminals use for the same key.
std::function<void(PtyTerminal&)> bytes(std::string text) {
  return [=](PtyTerminal& terminal) { terminal.type(text); };
}

// Built on the first call and kept for the whole run, so the returned reference stays valid. Keys
// with a character code expect that code and scan code 0; the others expect 0 and a scan code.
// Alt+1 therefore shares "0 59" with F1, and é expects 130, its code page 437 value.
const std::vector<KeyCase>& keyCases() {
  static const std::vector<KeyCase> cases = {
      {"letter", character('a'), "97 0"},
      {"capital", character('Z'), "90 0"},
      {"digit", character('7'), "55 0"},
      {"space", character(' '), "32 0"},
      {"Enter", key(VTERM_KEY_ENTER), "13 0"},
      {"Backspace as DEL", key(VTERM_KEY_BACKSPACE), "8 0"},
      {"Backspace as ^H", bytes("\x08"), "8 0"},
      {"Tab", key(VTERM_KEY_TAB), "9 0"},
      {"Escape", key(VTERM_KEY_ESCAPE), "27 0"},
      {"F1", functionKey(1), "0 59"},
      {"F2", functionKey(2), "0 60"},
      {"F3", functionKey(3), "0 61"},
      {"F4", functionKey(4), "0 62"},
      {"F5", functionKey(5), "0 63"},
      {"F6", functionKey(6), "0 64"},
      {"F7", functionKey(7), "0 65"},
      {"F8", functionKey(8), "0 66"},
      {"F9", functionKey(9), "0 67"},
      {"F10", functionKey(10), "0 68"},
      {"Up", key(VTERM_KEY_UP), "0 72"},
      {"Down", key(VTERM_KEY_DOWN), "0 80"},
      {"Left", key(VTERM_KEY_LEFT), "0 75"},
      {"Right", key(VTERM_KEY_RIGHT), "0 77"},
      {"Home", key(VTERM_KEY_HOME), "0 71"},
      {"End", key(VTERM_KEY_END), "0 79"},
      {"PgUp", key(VTERM_KEY_PAGEUP), "0 73"},
      {"PgDn", key(VTERM_KEY_PAGEDOWN), "0 81"},
      {"Ins", key(VTERM_KEY_INS), "0 82"},
      {"Del", key(VTERM_KEY_DEL), "0 83"},
      {"Alt+1", character('1', VTERM_MOD_ALT), "0 59"},
      {"Alt+9", character('9', VTERM_MOD_ALT), "0 67"},
      {"Alt+0", character('0', VTERM_MOD_ALT), "0 68"},
      {"e acute", character(U'é'), "130 0"},
      {"u umlaut", character(U'ü'), "129 0"},
      {"n tilde", character(U'ñ'), "164 0"},
      {"F1 Linux console", bytes("\x1b[[A"), "0 59"},
      {"F5 Linux console", bytes("\x1b[[E"), "0 63"},
      {"F1 rxvt", bytes("\x1b[11~"), "0 59"},
      {"F2 CSI", bytes("\x1b[12~"), "0 60"},
      {"Home tmux", bytes("\x1b[1~"), "0 71"},
      {"End rxvt", bytes("\x1b[8~"), "0 79"},
  };
  return cases;
}

TEST(FixtureInput, EveryKeyDecodesToItsPcCode) {
  PtyTerminal terminal({TERMINAL_FIXTURE, "--columns", "80"}, {25, 80});
  // The count below starts at 0, which holds only while the fixture has seen no key.
  ASSERT_TRUE(terminal.waitForText("Keys: none yet")) << terminal.screenText();
  int count = 0;
  for (const KeyCase& c : keyCases()) {
    c.send(terminal);
    ++count;
    // The number tells equal neighbours apart: both Backspace cases echo "8 0", but as key 6 and
    // key 7. The closing space ends the scan code, so a "0 7" could not pass for "0 72".
    const std::string expected = "Key " + std::to_string(count) + ": " + c.codes + " ";
    if (!terminal.waitForText(expected, Millis(3000))) {
      ADD_FAILURE() << c.name << ": expected \"" << expected << "\", the screen shows:\n" << terminal.rowText(23);
      // Resynchronise on whatever count the fixture reached.
      for (int seen = count + 3; seen > 0; --seen) {
        // Searches downwards so that the newest number wins. If the four bytes of case 36,
        // "\x1b[[A", were read as four keys, the fixture would stand at 39, which is count + 3. If
        // a key were dropped, 35 would be found and the next case would expect 36 again.
        if (terminal.showsText("Key " + std::to_string(seen) + ":")) {
          count = seen;
          break;
        }
      }
    }
  }
}

// In expected, true comes with an exit code and false with the number of the signal that ended the
// process.
struct EndCase {
  const char* name;
  std::function<void(PtyTerminal&)> stop;
  ExitStatus expected;
};

TEST(FixtureInput, EveryEndGivesTheTerminalBackAsItWas) {
  const EndCase cases[] = {
      {"typing QUIT", bytes("QUIT"), {true, 0}},
      // A stop signal ends the program by itself, as its default action would.
      {"Ctrl-C", bytes("\x03"), {false, SIGINT}},
      {"Ctrl-\\", bytes("\x1c"), {false, SIGQUIT}},
      {"SIGTERM", [](PtyTerminal& t) { t.sendSignal(SIGTERM); }, {false, SIGTERM}},
      {"SIGHUP", [](PtyTerminal& t) { t.sendSignal(SIGHUP); }, {false, SIGHUP}},
      {"SIGQUIT", [](PtyTerminal& t) { t.sendSignal(SIGQUIT); }, {false, SIGQUIT}},
      {"a crash", [](PtyTerminal& t) { t.sendSignal(SIGSEGV); }, {false, SIGSEGV}},
  };
  for (const EndCase& c : cases) {
    PtyTerminal terminal({TERMINAL_FIXTURE}, {25, 80});
    // The page has to be up before the stop, otherwise the checks below could pass on a terminal
    // the program had not yet changed.
    ASSERT_TRUE(terminal.waitForText("B l i n k !")) << c.name;
    c.stop(terminal);
    const auto status = terminal.waitForExit();
    // Must stay fatal, as the next line dereferences status.
    ASSERT_TRUE(status) << c.name << ": still running";
    EXPECT_EQ(*status, c.expected) << c.name << ": exited " << status->exited << " with " << status->code;
    EXPECT_TRUE(sameModes(terminal.modesBefore(), terminal.modesNow()))
        << c.name << "\nbefore: " << describeModes(terminal.modesBefore())
        << "\nafter:  " << describeModes(terminal.modesNow());
    EXPECT_FALSE(terminal.altScreen()) << c.name << ": the program's screen is left";
    EXPECT_TRUE(terminal.cursorVisible()) << c.name;
  }
}

TEST(FixtureInput, RefusesToStartWithoutAUsableTerminal) {
  struct Case {
    const char* name;
    std::string term;
    const char* says;
  };
  const Case cases[] = {
      {"dumb terminal", "dumb", "cannot place the cursor"},
      {"unknown terminal", "no-such-terminal-type", "unknown terminal type"},
      {"no TERM", "", "TERM"},
  };
  for (const Case& c : cases) {
    Options options;
    options.term = c.term;
    // Keeps the error text apart from the terminal's own bytes, so the message can be checked
    // while bytesReceived is still expected to be 0.
    options.separateStderr = true;
    PtyTerminal terminal({TERMINAL_FIXTURE}, options);
    const auto status = terminal.waitForExit();
    ASSERT_TRUE(status) << c.name;
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(*status, (ExitStatus{true, 2})) << c.name;
    const std::string errors = terminal.errorOutput();
    EXPECT_NE(errors.find(c.says), std::string::npos) << c.name << ": " << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << c.name << ": " << errors;
    EXPECT_EQ(terminal.bytesReceived(), 0U) << c.name << ": the terminal was written to";
    EXPECT_TRUE(sameModes(terminal.modesBefore(), terminal.modesNow())) << c.name;
  }

  // TERM names a usable type here, so the refusal has to come from the lack of a terminal and not
  // from its description.
  const PlainRun plain = runWithoutTerminal({TERMINAL_FIXTURE}, {{"TERM", "xterm-256color"}});
  EXPECT_EQ(plain.status, (ExitStatus{true, 2}));
  EXPECT_NE(plain.errors.find("needs a terminal"), std::string::npos) << plain.errors;
  EXPECT_EQ(std::count(plain.errors.begin(), plain.errors.end(), '\n'), 1) << plain.errors;
  EXPECT_EQ(plain.output, "");
}

}  // namespace
}  // namespace quendarilo::pty

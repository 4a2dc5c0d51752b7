// Saved games on a real terminal: a game ended by a hang-up in the middle of
// a turn, by SIGTERM at the marble choice or by F10 and "y" goes on under
// --resume with the same board, names, turn and roll; a game played to its
// end leaves nothing; bad save files are refused one line each and left as
// they were; two games at once never share the file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e_driver/screen.h"
#include "e2e_driver/session.h"
#include "pty/pty_terminal.h"

namespace quendarilo::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using pty::ExitStatus;
using pty::PtyTerminal;

constexpr const char* kHint = "Your game is saved: 'quendarilo --resume' goes on with it.";

// An XDG_STATE_HOME of the test's own, shared by the runs of one test.
struct StateFolder {
  StateFolder() {
    std::string pattern = (fs::temp_directory_path() / "quendarilo-resume-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root = pattern;
  }
  ~StateFolder() {
    std::error_code ignored;
    fs::permissions(saveFile(), fs::perms::owner_all, ignored);
    fs::remove_all(root, ignored);
  }
  fs::path folder() const { return root / "quendarilo"; }
  fs::path saveFile() const { return folder() / "game"; }
  fs::path root;
};

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Saves are written beside the game, not in its way: a file's state shows
// a moment after the screen that asked for it.
bool eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + 3s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

pty::Options withState(const StateFolder& state, bool separateStderr = false) {
  pty::Options options;
  options.environment.emplace_back("XDG_STATE_HOME", state.root.string());
  options.environment.emplace_back("ALSA_CONFIG_PATH", "/dev/null");
  options.separateStderr = separateStderr;
  return options;
}

std::vector<std::string> command(std::vector<std::string> arguments = {}) {
  arguments.insert(arguments.begin(), QUENDARILO_FAST);
  return arguments;
}

ConsoleView board(const PtyTerminal& terminal) { return ConsoleView(terminal, 40); }
bool onBoard(const ConsoleView& view) { return view.rowHas(2, "F1-HELP  F10-QUIT"); }
bool atRollPrompt(const ConsoleView& view) {
  return onBoard(view) && view.rowHas(21, "Roll!") && view.rowHas(23, "<Press any key>");
}
bool atChoice(const ConsoleView& view) { return onBoard(view) && view.rowHas(23, "to move>"); }

void waitFor(PtyTerminal& terminal, const std::function<bool()>& condition, const std::string& what) {
  if (!terminal.waitFor(condition, kScreenTimeout)) throw std::runtime_error("no " + what + "\n" + terminal.screenText());
}

// Skips the title, seats ANN and BOB, and plays the roll-off up to the
// board's first roll prompt.
void startGame(PtyTerminal& terminal) {
  waitFor(terminal, [&] { return terminal.bytesReceived() > 0; }, "title");
  terminal.type("x");
  waitFor(terminal, [&] { return countQuestionShown(board(terminal)); }, "count question");
  terminal.type("2");
  for (const char* name : {"ann\r", "bob\r"}) {
    waitFor(terminal, [&] { return terminal.cursorVisible(); }, "name prompt");
    terminal.type(name);
    terminal.waitFor([&] { return !terminal.cursorVisible(); }, 1000ms);
  }
  for (;;) {
    waitFor(terminal, [&] { return board(terminal).rowHas(23, "<Press any key>"); }, "die prompt");
    if (onBoard(board(terminal))) break;
    terminal.type(" ");
    terminal.waitFor([&] { return !board(terminal).rowHas(23, "<Press any key>"); }, 2000ms);
  }
  // The dice sound off (F4), so a roll does not wait for it; the board stays.
  terminal.pressKey(static_cast<VTermKey>(VTERM_KEY_FUNCTION(4)));
}

// Answers prompts until `answers` were given and the game waits at a roll
// prompt (or at a marble choice when `choice` is set).
void playOn(PtyTerminal& terminal, int answers, bool choice) {
  for (int given = 0;; ++given) {
    waitFor(terminal, [&] { return atRollPrompt(board(terminal)) || atChoice(board(terminal)); }, "prompt");
    const bool die = atRollPrompt(board(terminal));
    if (given >= answers && die != choice) return;
    terminal.type(die ? " " : "\r");
    terminal.waitFor([&] { return die ? !atRollPrompt(board(terminal)) : !atChoice(board(terminal)); }, 2000ms);
  }
}

// The 40-column screen, rows 1 to 24, as a player sees it. The blinking
// marble of a choice may be caught in either phase: a cell that shows the
// marble on one screen and nothing on the other counts as the same, once.
std::string screenDifference(const TerminalScreen& before, const TerminalScreen& after) {
  int blinkCells = 0;
  for (std::size_t row = 0; row < 24; ++row) {
    for (std::size_t column = 0; column < 80; ++column) {
      const char32_t a = before.glyphs[row][column];
      const char32_t b = after.glyphs[row][column];
      // A blank shows no foreground: a line blanked in a seat's colour looks as one blanked in grey.
      const bool same = a == b && before.backgrounds[row][column] == after.backgrounds[row][column] &&
                        (a == U' ' || before.foregrounds[row][column] == after.foregrounds[row][column]);
      if (same) continue;
      const bool blinkPhase = (a == U'■' && b == U' ') || (a == U' ' && b == U'■');
      if (blinkPhase && ++blinkCells <= 1) continue;
      return "row " + std::to_string(row + 1) + ", column " + std::to_string(column + 1) + ":\n" +
             encodeUtf8(before.glyphs[row]) + "\nbecame\n" + encodeUtf8(after.glyphs[row]);
    }
  }
  return "";
}

// A stop signal ends the game with 128 + the signal, or by the signal itself.
bool endedBy(const std::optional<ExitStatus>& status, int signal) {
  return status == ExitStatus{true, 128 + signal} || status == ExitStatus{false, signal};
}

// Goes on with the saved game and returns its screen once it waits where
// the saved one did.
TerminalScreen resumedScreen(PtyTerminal& resumed, bool choice) {
  waitFor(resumed, [&] { return choice ? atChoice(board(resumed)) : atRollPrompt(board(resumed)); }, "resumed prompt");
  resumed.drain(50ms);
  return captureScreen(resumed);
}

struct Ending {
  const char* what;
  int answers;  // prompts answered before the end
  bool atChoice;
  std::function<void(PtyTerminal&)> end;
  std::function<bool(const std::optional<ExitStatus>&)> expectedStatus;
  bool hint;  // the terminal is still there to tell the player
};

TEST(ResumeOnATerminal, AnInterruptedGameGoesOnWithTheSameBoardNamesTurnAndRoll) {
  const Ending endings[] = {
      {"SIGHUP while a marble walks", 9, true,
       [](PtyTerminal& terminal) {
         terminal.type("\r");
         terminal.waitFor([&] { return !atChoice(board(terminal)); }, 2000ms);
         terminal.sendSignal(SIGHUP);
       },
       [](const auto& status) { return endedBy(status, SIGHUP); }, false},
      {"SIGTERM at the marble choice", 6, true, [](PtyTerminal& terminal) { terminal.sendSignal(SIGTERM); },
       [](const auto& status) { return endedBy(status, SIGTERM); }, true},
      {"F10 and yes at the roll prompt", 8, false,
       [](PtyTerminal& terminal) {
         terminal.pressKey(static_cast<VTermKey>(VTERM_KEY_FUNCTION(10)));
         waitFor(terminal, [&] { return board(terminal).rowHas(13, "Quit  (Y/N)?"); }, "quit question");
         terminal.type("y");
         waitFor(terminal, [&] { return terminal.showsText("<< Press any key >>"); }, "closing notice");
         terminal.type("x");
       },
       [](const auto& status) { return status == ExitStatus{true, 0}; }, true},
  };
  for (const Ending& ending : endings) {
    StateFolder state;
    TerminalScreen saved;
    {
      PtyTerminal first(command(), withState(state));
      startGame(first);
      playOn(first, ending.answers, ending.atChoice);
      first.drain(50ms);
      saved = captureScreen(first);
      ending.end(first);
      const auto status = first.waitForExit();
      EXPECT_TRUE(ending.expectedStatus(status)) << ending.what;
      if (ending.hint) {
        EXPECT_TRUE(first.waitForText(kHint, 1000ms)) << ending.what << "\n" << first.screenText();
      }
    }
    ASSERT_TRUE(fs::exists(state.saveFile())) << ending.what;
    EXPECT_EQ(fs::status(state.folder()).permissions() & fs::perms::all, fs::perms::owner_all) << ending.what;
    EXPECT_EQ(fs::status(state.saveFile()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write)
        << ending.what;

    PtyTerminal resumed(command({"--resume"}), withState(state));
    const TerminalScreen back = resumedScreen(resumed, ending.atChoice);
    EXPECT_EQ(screenDifference(saved, back), "") << ending.what;
    // The roll line (names, whose turn, the roll) as it was, to the letter.
    EXPECT_EQ(back.glyphs[20], saved.glyphs[20]) << ending.what;
    resumed.sendSignal(SIGTERM);
    EXPECT_TRUE(endedBy(resumed.waitForExit(), SIGTERM)) << ending.what;
  }
}

TEST(ResumeOnATerminal, AGamePlayedToItsEndLeavesNothingToGoOnWith) {
  StateFolder state;
  // The computer plays both seats, four times the pace.
  PtyTerminal terminal(command({"--computer", "2", "--speed", "4"}), withState(state));
  waitFor(terminal, [&] { return terminal.bytesReceived() > 0; }, "title");
  terminal.type("x");
  waitFor(terminal, [&] { return countQuestionShown(board(terminal)); }, "count question");
  terminal.type("2");
  waitFor(terminal, [&] { return atRollPrompt(board(terminal)); }, "board");
  EXPECT_TRUE(eventually([&] { return fs::exists(state.saveFile()); })) << "a game in progress is not saved";
  // All sound off (F3): the tunes would hold the game for minutes.
  terminal.pressKey(static_cast<VTermKey>(VTERM_KEY_FUNCTION(3)));
  ASSERT_TRUE(terminal.waitFor([&] { return quitQuestionOnBoard(board(terminal)); }, 5min)) << terminal.screenText();
  EXPECT_TRUE(eventually([&] { return !fs::exists(state.saveFile()); })) << "the finished game left its save";
  terminal.type("y");
  waitFor(terminal, [&] { return terminal.showsText("<< Press any key >>"); }, "closing notice");
  terminal.type("x");
  EXPECT_EQ(terminal.waitForExit(), (ExitStatus{true, 0}));
  EXPECT_FALSE(terminal.showsText("--resume")) << terminal.screenText();

  PtyTerminal nothing(command({"--resume"}), withState(state, true));
  EXPECT_EQ(nothing.waitForExit(), (ExitStatus{true, 1}));
  EXPECT_EQ(nothing.errorOutput(), "quendarilo: " + state.folder().string() + " holds no saved game to go on with\n");
  EXPECT_EQ(nothing.bytesReceived(), 0U);
}

// One line naming the file and what is wrong, status 1, nothing sent to
// the terminal, and the file as it was.
TEST(ResumeOnATerminal, BadSaveFilesAreRefusedAndLeftAsTheyWere) {
  StateFolder state;
  {
    PtyTerminal first(command(), withState(state));
    startGame(first);
    first.sendSignal(SIGTERM);
    ASSERT_TRUE(first.waitForExit().has_value());
  }
  const std::string good = contents(state.saveFile());
  ASSERT_EQ(good.rfind("QUENDARILO-SAVE 2 ", 0), 0U) << good;
  fs::remove(state.saveFile());
  const fs::path elsewhere = state.root / "elsewhere";
  std::ofstream(elsewhere, std::ios::binary) << good;

  std::string flipped = good;
  flipped[flipped.size() / 2] ^= 0x04;
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    std::string problem;
  };
  const auto write = [](std::string bytes) {
    return [bytes](const fs::path& path) { std::ofstream(path, std::ios::binary) << bytes; };
  };
  std::vector<Case> cases = {
      {"empty", write(""), "is empty"},
      {"cut short", write(good.substr(0, good.size() - 40)), "is cut short ("},
      {"corrupted", write(flipped), "is damaged (its checksum does not match)"},
      {"foreign", write("#!/bin/sh\nrm -rf ~\n"), "is not a saved game of quendarilo"},
      {"from a future version", write("QUENDARILO-SAVE 3 5 00000000\nhello"),
       "was saved by a newer quendarilo (format 3; this one reads format 2)"},
      {"oversized", write(std::string(100000, 'Q')), "is too large to be a saved game (100000 bytes)"},
      {"a symbolic link to a good save",
       [&](const fs::path& path) { fs::create_symlink(elsewhere, path); },
       "is a symbolic link, and a saved game is never read through one"},
      {"a folder", [](const fs::path& path) { fs::create_directory(path); }, "is not a plain file"},
      {"a pipe nobody writes", [](const fs::path& path) { mkfifo(path.c_str(), 0600); }, "is not a plain file"},
  };
  // Root reads whatever the permissions say.
  if (geteuid() != 0) {
    cases.push_back({"unreadable",
                     [&](const fs::path& path) {
                       write(good)(path);
                       fs::permissions(path, fs::perms::none);
                     },
                     "cannot be read (Permission denied)"});
  }
  for (const Case& c : cases) {
    std::error_code ignored;
    fs::remove_all(state.saveFile(), ignored);
    c.make(state.saveFile());
    const auto before = fs::symlink_status(state.saveFile());
    const std::string bytes = fs::is_regular_file(before) ? contents(state.saveFile()) : "";

    PtyTerminal run(command({"--resume"}), withState(state, true));
    const auto status = run.waitForExit();
    ASSERT_TRUE(status.has_value()) << c.what << ": still running\n" << run.screenText();
    EXPECT_EQ(*status, (ExitStatus{true, 1})) << c.what;
    const std::string errors = run.errorOutput();
    const std::string start = "quendarilo: " + state.saveFile().string() + " " + c.problem;
    EXPECT_EQ(errors.rfind(start, 0), 0U) << c.what << ": " << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << c.what << ": " << errors;
    EXPECT_EQ(run.bytesReceived(), 0U) << c.what << ": " << run.screenText();
    const auto after = fs::symlink_status(state.saveFile());
    EXPECT_EQ(after.type(), before.type()) << c.what;
    if (fs::is_regular_file(after)) {
      EXPECT_EQ(contents(state.saveFile()), bytes) << c.what;
    }
  }
  EXPECT_EQ(contents(elsewhere), good) << "the link's target changed";
}

TEST(ResumeOnATerminal, TwoGamesAtOnceNeverShareTheFile) {
  StateFolder state;
  PtyTerminal first(command(), withState(state));
  startGame(first);
  // Its last save has the dice sound off (F4 at its start).
  ASSERT_TRUE(eventually([&] { return contents(state.saveFile()).find("\ndice-sound off\n") != std::string::npos; }));
  const std::string firstSave = contents(state.saveFile());
  ASSERT_FALSE(firstSave.empty());

  // The saved game is not taken twice while its game runs.
  PtyTerminal again(command({"--resume"}), withState(state, true));
  EXPECT_EQ(again.waitForExit(), (ExitStatus{true, 1}));
  EXPECT_EQ(again.errorOutput(), "quendarilo: " + state.folder().string() + " is in use by another quendarilo\n");

  // A second game plays on without saving and says so when it ends.
  PtyTerminal second(command(), withState(state, true));
  startGame(second);
  playOn(second, 3, false);
  second.drain(100ms);
  EXPECT_EQ(contents(state.saveFile()), firstSave) << "the second game wrote the first one's file";
  second.pressKey(static_cast<VTermKey>(VTERM_KEY_FUNCTION(10)));
  waitFor(second, [&] { return board(second).rowHas(13, "Quit  (Y/N)?"); }, "quit question");
  second.type("y");
  waitFor(second, [&] { return second.showsText("<< Press any key >>"); }, "closing notice");
  second.type("x");
  EXPECT_EQ(second.waitForExit(), (ExitStatus{true, 0}));
  EXPECT_EQ(second.errorOutput(), "quendarilo: this game was not saved: " + state.folder().string() +
                                      " is in use by another quendarilo\n");
  EXPECT_FALSE(second.showsText("--resume")) << second.screenText();

  first.sendSignal(SIGTERM);
  EXPECT_TRUE(endedBy(first.waitForExit(), SIGTERM));
  PtyTerminal resumed(command({"--resume"}), withState(state));
  EXPECT_NO_THROW(resumedScreen(resumed, false));
}

}  // namespace
}  // namespace quendarilo::e2e

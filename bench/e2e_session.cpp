// The real game (1.5 ms pacing unit) on a terminal, measured where a player
// meets it: the CPU it takes while it waits at each kind of prompt, the time
// from a key to the changed screen, the bytes a marble step costs against the
// least a terminal needs for it, and the peak memory of the process.
//
//   bench_e2e_session [seconds] [keys]   (10 s at each prompt, 200 keys)
//
// Runs in an 80x25 pty read by libvterm, played through the end-to-end test
// driver, which checks the board at every turn as the tests do. Prints rows
// of the table in bench/README.md on stdout; progress goes to stderr.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_driver/session.h"
#include "goal_table.h"

namespace {

using namespace quendarilo::e2e;
using Clock = std::chrono::steady_clock;

// CPU time the whole process has used (all its threads, the speaker's too),
// in nanoseconds on a CPU from each thread's /proc/<pid>/task/<tid>/schedstat.
// utime and stime count whole clock ticks (10 ms) sampled at the tick, which
// charges a program waking on tick boundaries far more than it runs.
double cpuSeconds(pid_t pid) {
  double nanoseconds = 0;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream schedstat(task.path() / "schedstat");
    double onCpu = 0;
    if (schedstat >> onCpu) nanoseconds += onCpu;
  }
  return nanoseconds / 1e9;
}

long peakKilobytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

// Percent of a core the program uses while the terminal keeps reading it.
double idleCpuPercent(GameSession& session, int seconds) {
  const pid_t pid = session.terminal().pid();
  const double before = cpuSeconds(pid);
  const auto start = Clock::now();
  session.terminal().waitFor([] { return false; }, std::chrono::seconds(seconds));
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  return 100 * (cpuSeconds(pid) - before) / elapsed;
}

void idleRow(const std::string& prompt, double percent) {
  row("CPU at rest: " + prompt, "at most 0.1% of a core", format("%.3f%% of a core", percent), percent <= 0.1);
}

// Marble steps as the terminal receives them: each step is two frames of one
// changed cell each, the hole it leaves and the hole it fills.
class StepCounter {
 public:
  explicit StepCounter(quendarilo::pty::PtyTerminal& terminal) : terminal_(terminal) {
    shown_ = captureScreen(terminal);
    terminal.setOutputListener([this](std::string_view bytes) { take(bytes.size()); });
  }
  ~StepCounter() { terminal_.setOutputListener(nullptr); }

  int frames() const { return frames_; }
  std::size_t bytes() const { return bytes_; }
  std::size_t least() const { return least_; }

 private:
  void take(std::size_t bytes) {
    const TerminalScreen now = captureScreen(terminal_);
    std::vector<std::pair<int, int>> changed;  // terminal row and column
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < 80; ++c) {
        const auto ur = static_cast<std::size_t>(r);
        const auto uc = static_cast<std::size_t>(c);
        if (now.glyphs[ur][uc] != shown_.glyphs[ur][uc] || now.foregrounds[ur][uc] != shown_.foregrounds[ur][uc] ||
            now.backgrounds[ur][uc] != shown_.backgrounds[ur][uc]) {
          changed.emplace_back(r, c);
        }
      }
    }
    if (isStep(now, changed)) {
      ++frames_;
      bytes_ += bytes;
      least_ += leastBytes(now, changed);
    }
    shown_ = now;
  }

  // One board cell, a glyph before and after: not a blink (which shows and
  // hides a marble) and not a base cell emptied or refilled.
  bool isStep(const TerminalScreen& now, const std::vector<std::pair<int, int>>& changed) const {
    if (changed.empty()) return false;
    const int row = changed.front().first;
    const int column = changed.front().second / 2;
    for (const auto& [r, c] : changed) {
      if (r != row || c / 2 != column) return false;
    }
    bool onBoard = false;
    for (int cell = 1; cell <= kCellCount; ++cell) {
      onBoard = onBoard || cellPlace(cell) == std::pair{row + 1, column + 1};
    }
    const auto r = static_cast<std::size_t>(row);
    const auto c = static_cast<std::size_t>(2 * column);
    return onBoard && shown_.glyphs[r][c] != U' ' && now.glyphs[r][c] != U' ';
  }

  // A cursor move, one colour change and the glyphs, for each run of changed columns.
  static std::size_t leastBytes(const TerminalScreen& now, const std::vector<std::pair<int, int>>& changed) {
    std::size_t total = 0;
    for (std::size_t at = 0; at < changed.size(); ++at) {
      const auto [r, c] = changed[at];
      const auto ur = static_cast<std::size_t>(r);
      const auto uc = static_cast<std::size_t>(c);
      const bool runStarts = at == 0 || changed[at - 1] != std::pair{r, c - 1};
      if (runStarts) {
        total += ("\x1b[" + std::to_string(r + 1) + ";" + std::to_string(c + 1) + "H").size();
        total += ("\x1b[38;5;" + std::to_string(now.foregrounds[ur][uc]) + ";48;5;" +
                  std::to_string(now.backgrounds[ur][uc]) + "m")
                     .size();
      }
      total += encodeUtf8(std::u32string(1, now.glyphs[ur][uc])).size();
    }
    return total;
  }

  quendarilo::pty::PtyTerminal& terminal_;
  TerminalScreen shown_;
  int frames_ = 0;
  std::size_t bytes_ = 0;
  std::size_t least_ = 0;
};

bool helpShown(const GameSession& session) {
  const ConsoleView view = session.view();
  return view.text(3, 16, 11) == "{ H E L P }" && view.glyph(23, 2) == U'\u255A' && view.glyph(24, 1) == U' ';
}

bool boardShown(const GameSession& session) {
  const ConsoleView view = session.view();
  return view.glyph(24, 1) == U'\u255A' && view.glyph(1, 1) == U'\u250C' && view.glyph(3, 16) != U'{' &&
         session.promptedSeat() != 0;
}

double at(const std::vector<double>& sorted, double quantile) {
  return sorted[static_cast<std::size_t>(quantile * static_cast<double>(sorted.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
  const int keys = argc > 2 ? std::atoi(argv[2]) : 200;
  try {
    {
      std::fprintf(stderr, "a name being typed...\n");
      GameSession naming(QUENDARILO_REAL, 1);
      naming.skipTitle();
      naming.waitUntil([&] { return naming.countQuestionShown(); }, "the player count question");
      naming.type("2");
      naming.waitUntil([&] { return naming.view().glyph(14, 9) == U'>'; }, "the name prompt");
      naming.type("an");
      naming.waitUntil([&] { return naming.view().text(14, 10, 2) == "an"; }, "the typed letters");
      idleRow("a name being typed", idleCpuPercent(naming, seconds));
    }

    std::fprintf(stderr, "setting up a game...\n");
    GameSession session(QUENDARILO_REAL, 7);
    session.skipTitle();
    session.startGame({"ann", "bob"});
    std::fprintf(stderr, "the spinning die...\n");
    idleRow("the spinning die", idleCpuPercent(session, seconds));

    std::fprintf(stderr, "key to screen...\n");
    std::vector<double> latencies;
    for (int key = 0; key < keys; key += 2) {
      auto start = Clock::now();
      session.pressFunctionKey(1);
      session.waitUntil([&] { return helpShown(session); }, "the help page");
      latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      // A key that beats the help page's emptying of the keyboard is lost: press again, uncounted.
      for (int press = 0;; ++press) {
        start = Clock::now();
        session.type("x");
        if (session.terminal().waitFor([&] { return boardShown(session); }, Millis(1000))) break;
        if (press == 3) session.fail("the help page does not close");
      }
      latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(latencies.begin(), latencies.end());
    row("key to changed screen (F1 opens the help page, a key closes it)", "median under 20 ms",
        format("median %.2f ms", at(latencies, 0.5)) + format(", worst %.2f ms", latencies.back()) +
            format(" (%.0f keys)", static_cast<double>(latencies.size())),
        at(latencies, 0.5) < 20);

    session.pressFunctionKey(1);
    session.waitUntil([&] { return helpShown(session); }, "the help page");
    std::fprintf(stderr, "the help page...\n");
    idleRow("the help page", idleCpuPercent(session, seconds));
    session.type("x");
    session.waitUntil([&] { return boardShown(session); }, "the board");

    // The steps keep their pauses with the sound off; only the tunes go.
    session.pressFunctionKey(3);
    std::fprintf(stderr, "playing turns...\n");
    bool choiceMeasured = false;
    {
      StepCounter steps(session.terminal());
      while (steps.frames() < 40 || !choiceMeasured) {
        session.awaitRollPrompt();
        const int roll = session.rollDie();
        if (!choiceMeasured && roll != 0 && session.model().board().movableCount(session.seat(), roll) > 0) {
          std::fprintf(stderr, "the marble choice...\n");
          idleRow("the marble choice (a marble blinking)", idleCpuPercent(session, seconds));
          choiceMeasured = true;
        }
        if (!session.finishTurn()) break;
      }
      const double stepsSeen = steps.frames() / 2.0;
      const double perStep = static_cast<double>(steps.bytes()) / stepsSeen;
      const double least = static_cast<double>(steps.least()) / stepsSeen;
      row("bytes per marble step (two cells change)", "within 2x the least",
          format("%.1f bytes", perStep) + format(", least %.1f", least) + format(" (%.2fx,", perStep / least) +
              format(" %.0f steps)", stepsSeen),
          perStep <= 2 * least);
    }

    session.awaitRollPrompt();
    session.pressFunctionKey(10);
    session.waitUntil([&] { return session.view().text(13, 15, 12) == "Quit  (Y/N)?"; }, "the quit question");
    std::fprintf(stderr, "the quit question...\n");
    idleRow("the quit question", idleCpuPercent(session, seconds));

    const long peak = peakKilobytes(session.terminal().pid());
    row("peak memory (VmHWM)", "under 16 MiB", format("%.1f MiB", static_cast<double>(peak) / 1024.0),
        peak >= 0 && peak < 16 * 1024);
    session.type("y");
    session.waitUntil([&] { return session.view(80).text(23, 30, 21) == " << Press any key >> "; },
                      "the closing notice");
    session.type("x");
    const auto status = session.terminal().waitForExit();
    if (!status || !status->exited || status->code != 0) session.fail("the game did not end with status 0");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}

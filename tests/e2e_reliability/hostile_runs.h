// Hostile runs of the game on a real terminal, shared by the suite's short
// runs and the long runs in bench/: bursts of terminal stops, a pasted flood
// of random bytes, and a sound output that stalls or goes away. Each run
// starts the game as its session's leader, as `tmux new-session quendarilo`
// or `ssh -t host quendarilo` do, where no shell could continue a stopped
// game; each reports what it left on the terminal.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <thread>

#include "e2e_reliability/reliability_support.h"

namespace quendarilo::pty {

inline constexpr const char* kQuitKey = "\x1b[21~";  // F10, as xterm sends it

// What a run left on the terminal.
struct RunOutcome {
  std::optional<ExitStatus> status;  // nothing: the game had not ended within the guard
  bool modesRestored = false;
  bool screenLeft = false;  // out of the game's alternate screen
  bool cursorShown = false;
  bool escapesShown = false;  // pieces of control sequences drawn as text while it ran
  bool everStopped = false;   // the process was seen stopped
  std::string screen;         // the game's screen at the moment it was checked
  std::string lastOutput;     // the last bytes the game wrote, control bytes escaped

  bool restored() const { return status.has_value() && modesRestored && screenLeft && cursorShown; }
  std::string describe() const {
    std::string text = status ? (status->exited ? "exit " : "signal ") + std::to_string(status->code) : "still running";
    if (!modesRestored) text += ", modes not restored";
    if (!screenLeft) text += ", still on the game's screen";
    if (!cursorShown) text += ", cursor hidden";
    if (escapesShown) text += ", escape codes drawn";
    if (everStopped) text += ", stopped";
    return text + "\nlast output: " + lastOutput + "\n" + screen;
  }
};

// Pieces of control sequences that reached the screen as text, such as
// "[?1049h" or "[38;5;19m".
inline bool showsEscapeText(const std::string& screen) {
  static const std::regex sequence(R"(\[[0-9;?]+[A-Za-z])");
  return std::regex_search(screen, sequence);
}

// The one-letter state of a process in /proc ('T' when stopped), or 0.
inline char processState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) return 0;
  const std::size_t at = line.rfind(')') + 2;
  return at < line.size() ? line[at] : 0;
}

// Keeps the last bytes the game writes, for a run's description.
inline void recordOutput(PtyTerminal& terminal, RunOutcome& outcome) {
  terminal.setOutputListener([&outcome](std::string_view bytes) {
    for (const char c : bytes) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte >= 0x20 && byte < 0x7F) {
        outcome.lastOutput += c;
      } else {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
        outcome.lastOutput += escaped;
      }
    }
    if (outcome.lastOutput.size() > 400) outcome.lastOutput.erase(0, outcome.lastOutput.size() - 400);
  });
}

inline void finishOutcome(PtyTerminal& terminal, RunOutcome& outcome) {
  if (!outcome.status) outcome.status = terminal.waitForExit();
  terminal.setOutputListener(nullptr);
  outcome.modesRestored = sameModes(terminal.modesNow(), terminal.modesBefore());
  outcome.screenLeft = !terminal.altScreen();
  outcome.cursorShown = terminal.cursorVisible();
}

// Quits from play: F10 (again while a move keeps it off), yes, and a key for
// the closing notice. False when the game never got there.
inline bool quitFromPlay(PtyTerminal& terminal) {
  for (int tries = 0; tries < 10 && !terminal.showsText("Q u i t"); ++tries) {
    terminal.type(kQuitKey);
    terminal.waitForText("Q u i t", Millis(1000));
  }
  if (!terminal.showsText("Q u i t")) return false;
  terminal.type("y");
  if (!terminal.waitForText("Press any key", Millis(10000))) return false;
  terminal.type("x");
  return true;
}

inline Options withoutSound() {
  Options options;
  options.environment.emplace_back("ALSA_CONFIG_PATH", "/dev/null");
  return options;
}

// A game played into play, then `before` SIGTSTP back to back; then either a
// clean quit, or SIGINT followed at once by `after` more SIGTSTP.
inline RunOutcome stopBurstRun(const std::string& program, std::mt19937& random, int before, bool interrupt,
                               int after) {
  PtyTerminal terminal({program}, withoutSound());
  RunOutcome outcome;
  recordOutput(terminal, outcome);
  playSteps(terminal, std::uniform_int_distribution<int>(7, 10)(random), random);
  terminal.drain(Millis(std::uniform_int_distribution<int>(0, 40)(random)));
  for (int i = 0; i < before; ++i) terminal.sendSignal(SIGTSTP);
  if (interrupt) {
    terminal.sendSignal(SIGINT);
    for (int i = 0; i < after; ++i) terminal.sendSignal(SIGTSTP);
    outcome.everStopped = processState(terminal.pid()) == 'T';
  } else {
    terminal.drain(Millis(50));
    outcome.everStopped = processState(terminal.pid()) == 'T';
    outcome.screen = terminal.screenText();
    outcome.escapesShown = showsEscapeText(outcome.screen);
    if (!quitFromPlay(terminal)) outcome.screen = terminal.screenText();
  }
  finishOutcome(terminal, outcome);
  return outcome;
}

enum class PastePrompt { kName, kRoll };

// A pasted flood of random bytes (with its thousands of Ctrl-C, Ctrl-\ and
// Ctrl-Z) at the name prompt or at the roll prompt in play.
inline RunOutcome pasteRun(const std::string& program, PastePrompt prompt, std::mt19937& random,
                           std::size_t bytes = std::size_t{1} << 20) {
  PtyTerminal terminal({program}, withoutSound());
  RunOutcome outcome;
  recordOutput(terminal, outcome);
  if (prompt == PastePrompt::kName) {
    playSteps(terminal, 2, random);
    terminal.waitFor([&] { return terminal.cursorVisible(); });
  } else {
    playSteps(terminal, std::uniform_int_distribution<int>(7, 10)(random), random);
    terminal.waitForText(kDiePrompt);
  }
  outcome.screen = terminal.screenText();
  std::string flood(bytes, '\0');
  for (char& byte : flood) byte = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random));
  terminal.paste(flood);
  finishOutcome(terminal, outcome);
  return outcome;
}

// ALSA's file plugin writing the game's sound into a pipe whose reader
// misbehaves.
enum class SoundReader { kNeverOpens, kStopsReading, kGoesAway };

struct SoundRun {
  RunOutcome outcome;
  double firstScreenSeconds = 0;  // start to the first byte on the terminal
  double quitSeconds = 0;         // the last key to the end of the process
  bool played = false;            // the game answered its keys through play
};

inline SoundRun soundOutputRun(const std::string& program, SoundReader reader, std::mt19937& random) {
  using Clock = std::chrono::steady_clock;
  const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
  std::string pattern = (std::filesystem::temp_directory_path() / "quendarilo-sound-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  const std::filesystem::path dir = pattern;
  const std::string fifo = (dir / "out.wav").string();
  const std::string config = (dir / "asound.conf").string();
  if (mkfifo(fifo.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
  std::ofstream(config) << "pcm.!default {\n  type file\n  slave { pcm { type null } }\n  file \"" << fifo
                        << "\"\n  format \"wav\"\n}\n";
  int readEnd = reader == SoundReader::kNeverOpens ? -1 : open(fifo.c_str(), O_RDONLY | O_NONBLOCK);

  SoundRun run;
  {
    Options options;
    options.environment.emplace_back("ALSA_CONFIG_PATH", config);
    const auto started = Clock::now();
    PtyTerminal terminal({program}, options);
    terminal.waitFor([&] { return terminal.bytesReceived() > 0; });
    run.firstScreenSeconds = seconds(Clock::now() - started);
    std::thread leaving;
    if (reader == SoundReader::kGoesAway) {
      // Takes the sound of the first moments, then goes away in the middle of the game.
      leaving = std::thread([&readEnd] {
        const auto until = Clock::now() + std::chrono::milliseconds(700);
        char buffer[4096];
        while (Clock::now() < until) {
          pollfd wait{readEnd, POLLIN, 0};
          if (poll(&wait, 1, 10) > 0 && read(readEnd, buffer, sizeof buffer) <= 0) std::this_thread::sleep_for(Millis(5));
        }
        close(readEnd);
        readEnd = -1;
      });
    }
    run.played = playSteps(terminal, 10, random) == 10;
    if (leaving.joinable()) leaving.join();
    run.played = quitFromPlay(terminal) && run.played;
    const auto lastKey = Clock::now();
    run.outcome.status = terminal.waitForExit();
    run.quitSeconds = seconds(Clock::now() - lastKey);
    finishOutcome(terminal, run.outcome);
  }
  if (readEnd >= 0) close(readEnd);
  std::filesystem::remove_all(dir);
  return run;
}

}  // namespace quendarilo::pty

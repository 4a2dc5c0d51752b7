// Helpers for the reliability tests on a real terminal: the game played a few
// steps through the pty, the processes a run left behind, runs with odd
// standard descriptors, and counts that the long runs raise through the
// environment (see bench/README.md).
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pty/pty_terminal.h"

namespace quendarilo::pty {

// A whole number from the environment, or the default.
inline long fromEnvironment(const char* name, long fallback) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return fallback;
  return std::strtol(value, nullptr, 10);
}

// Processes still alive in the session a pty run started (its child is the
// session leader), the leader itself included unless it has been reaped.
inline std::vector<int> sessionProcesses(pid_t session) {
  std::vector<int> found;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return found;
  while (const dirent* entry = readdir(proc)) {
    const int pid = std::atoi(entry->d_name);
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // pid (name) state ppid pgrp session ...; the name may hold spaces.
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::string state;
    long parent = 0;
    long group = 0;
    long sessionId = 0;
    rest >> state >> parent >> group >> sessionId;
    if (sessionId == session) found.push_back(pid);
  }
  closedir(proc);
  return found;
}

// Every cell of the screen as glyph, foreground and background.
inline std::vector<std::tuple<std::u32string, int, int>> screenCells(const PtyTerminal& terminal) {
  std::vector<std::tuple<std::u32string, int, int>> cells;
  for (int row = 0; row < terminal.rows(); ++row) {
    for (int column = 0; column < terminal.columns(); ++column) {
      const ScreenCell cell = terminal.cell(row, column);
      cells.emplace_back(cell.text.empty() ? U" " : cell.text, cell.foreground, cell.background);
    }
  }
  return cells;
}

// The game's prompts, as they read on an 80-column terminal (two columns a cell).
inline constexpr const char* kCountPrompt = "H o w   m a n y   P L A Y E R S";
inline constexpr const char* kNamePrompt = "E n t e r   n a m e";
inline constexpr const char* kDiePrompt = "< P r e s s   a n y   k e y >";
inline constexpr const char* kChoicePrompt = "t o   m o v e >";

// Answers the game's prompts from its start for up to `steps` answers: the
// title skipped, two players named, then dice (with the dice sound switched
// off once play begins) and marble choices. Returns the answers given.
inline int playSteps(PtyTerminal& terminal, int steps, std::mt19937& random) {
  int given = 0;
  const auto pause = [&] { terminal.drain(Millis(std::uniform_int_distribution<int>(0, 40)(random))); };
  if (given >= steps) return given;
  // Any key skips the title once something shows.
  if (!terminal.waitFor([&] { return terminal.bytesReceived() > 0; })) return given;
  pause();
  terminal.type("x");
  ++given;
  if (given >= steps || !terminal.waitForText(kCountPrompt)) return given;
  terminal.type("2");
  ++given;
  for (const char* name : {"ann\r", "bob\r"}) {
    if (given >= steps || !terminal.waitFor([&] { return terminal.cursorVisible(); })) return given;
    terminal.type(name);
    ++given;
    terminal.waitFor([&] { return !terminal.cursorVisible(); }, Millis(1000));
  }
  int dice = 0;
  while (given < steps) {
    if (!terminal.waitFor([&] { return terminal.showsText(kDiePrompt) || terminal.showsText(kChoicePrompt); })) {
      return given;
    }
    pause();
    const bool die = terminal.showsText(kDiePrompt);
    // The third die is the first in play, where F4 is live: the dice sound
    // goes off, so later rolls do not wait for it.
    if (die && ++dice == 3) terminal.type("\x1bOS");
    terminal.type(die ? " " : "\r");
    ++given;
    // The die sound plays before the prompt goes.
    terminal.waitFor([&] { return !terminal.showsText(kDiePrompt) && !terminal.showsText(kChoicePrompt); },
                     Millis(2000));
  }
  return given;
}

// A run whose standard input is closed, standard output a fresh terminal (or
// a pipe) and standard error a pipe.
struct ClosedInputRun {
  ExitStatus status;
  std::string errors;
  std::size_t terminalBytes = 0;
  bool finished = false;
};

inline ClosedInputRun runWithClosedInput(const std::string& program, bool outputToTerminal,
                                         Millis timeout = kDefaultTimeout) {
  int master = -1;
  int slave = -1;
  int output[2] = {-1, -1};
  if (outputToTerminal) {
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
  } else if (pipe(output) != 0) {
    throw std::runtime_error("pipe failed");
  } else {
    master = output[0];
    slave = output[1];
  }
  int errors[2];
  if (pipe(errors) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    setsid();
    dup2(slave, STDOUT_FILENO);
    dup2(errors[1], STDERR_FILENO);
    close(STDIN_FILENO);
    for (int fd : {master, slave, errors[0], errors[1]}) {
      if (fd > STDERR_FILENO) close(fd);
    }
    setenv("TERM", "xterm-256color", 1);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(slave);
  close(errors[1]);
  ClosedInputRun run;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd fds[2] = {{master, POLLIN, 0}, {errors[0], POLLIN, 0}};
    poll(fds, 2, 10);
    char buffer[4096];
    if ((fds[0].revents & POLLIN) != 0) {
      const ssize_t got = read(master, buffer, sizeof buffer);
      if (got > 0) run.terminalBytes += static_cast<std::size_t>(got);
    }
    if ((fds[1].revents & POLLIN) != 0) {
      const ssize_t got = read(errors[0], buffer, sizeof buffer);
      if (got > 0) run.errors.append(buffer, static_cast<std::size_t>(got));
    }
    if (waitpid(pid, &status, WNOHANG) == pid) {
      run.finished = true;
      break;
    }
  }
  if (!run.finished) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  char buffer[4096];
  for (ssize_t got; (got = read(errors[0], buffer, sizeof buffer)) > 0;) {
    run.errors.append(buffer, static_cast<std::size_t>(got));
  }
  close(master);
  close(errors[0]);
  run.status = WIFEXITED(status) ? ExitStatus{true, WEXITSTATUS(status)} : ExitStatus{false, WTERMSIG(status)};
  return run;
}

}  // namespace quendarilo::pty

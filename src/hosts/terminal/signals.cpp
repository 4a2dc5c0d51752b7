#include "hosts/terminal/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

namespace quendarilo::terminal {

namespace {

volatile std::sig_atomic_t stopSignal = 0;
volatile std::sig_atomic_t resized = 0;
std::array<int, 2> wakePipe = {-1, -1};

// Crash restore, read by the handler only while armed.
volatile std::sig_atomic_t crashArmed = 0;
int crashFd = -1;
termios crashModes{};
std::array<char, 512> crashBytes{};
std::size_t crashLength = 0;

constexpr std::array kStopSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr std::array kCrashSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void wake() {
  const int savedErrno = errno;
  const char byte = 1;
  if (wakePipe[1] >= 0) [[maybe_unused]]
    const auto written = write(wakePipe[1], &byte, 1);
  errno = savedErrno;
}

extern "C" void onStopSignal(int signal) {
  if (stopSignal == 0) stopSignal = signal;
  wake();
}

extern "C" void onResize(int) {
  resized = 1;
  wake();
}

extern "C" void onCrash(int signal) {
  if (crashArmed) {
    crashArmed = 0;
    tcsetattr(crashFd, TCSANOW, &crashModes);
    std::size_t done = 0;
    while (done < crashLength) {
      const ssize_t written = write(crashFd, crashBytes.data() + done, crashLength - done);
      if (written <= 0) break;
      done += static_cast<std::size_t>(written);
    }
  }
  // SA_RESETHAND has put back the default action; SA_NODEFER lets it act now.
  raise(signal);
}

// A signal ignored when the program started (nohup's hang-up, a script's
// interrupt) was ignored on purpose by whoever started us: it stays ignored.
bool ignoredAtStart(int signal) {
  struct sigaction current {};
  return sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

void setHandler(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signal, &action, nullptr);
}

}  // namespace

void installSignalHandlers() {
  if (wakePipe[0] >= 0) return;
  if (pipe(wakePipe.data()) != 0) {
    wakePipe = {-1, -1};
  } else {
    for (int fd : wakePipe) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
  // Interrupted system calls are retried except the waits, which see the flag.
  for (int signal : kStopSignals) {
    if (!ignoredAtStart(signal)) setHandler(signal, onStopSignal, SA_RESTART);
  }
  setHandler(SIGWINCH, onResize, SA_RESTART);

  // A stack of its own, so a stack overflow can still restore the terminal.
  static std::vector<char> alternateStack(static_cast<std::size_t>(SIGSTKSZ) * 4);
  stack_t stack{};
  stack.ss_sp = alternateStack.data();
  stack.ss_size = alternateStack.size();
  const int stackFlag = sigaltstack(&stack, nullptr) == 0 ? SA_ONSTACK : 0;
  for (int signal : kCrashSignals) setHandler(signal, onCrash, SA_RESETHAND | SA_NODEFER | stackFlag);
}

int signalWakeFd() { return wakePipe[0]; }

void drainSignalWake() {
  if (wakePipe[0] < 0) return;
  std::array<char, 64> buffer{};
  while (read(wakePipe[0], buffer.data(), buffer.size()) > 0) {
  }
}

int pendingStopSignal() { return stopSignal; }

bool takeResize() {
  if (resized == 0) return false;
  resized = 0;
  return true;
}

void armCrashRestore(int fd, const termios& modes, std::string_view bytes) {
  crashArmed = 0;
  crashFd = fd;
  crashModes = modes;
  crashLength = std::min(bytes.size(), crashBytes.size());
  std::memcpy(crashBytes.data(), bytes.data(), crashLength);
  crashArmed = 1;
}

void disarmCrashRestore() { crashArmed = 0; }

}  // namespace quendarilo::terminal

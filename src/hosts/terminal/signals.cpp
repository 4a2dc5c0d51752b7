#include "hosts/terminal/signals.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace quendarilo::terminal {

namespace {

volatile std::sig_atomic_t stopSignal = 0;
volatile std::sig_atomic_t resized = 0;
volatile std::sig_atomic_t suspendAsked = 0;
volatile std::sig_atomic_t continued = 0;
std::array<int, 2> wakePipe = {-1, -1};

// Crash restore, read by the handler only while armed.
volatile std::sig_atomic_t crashArmed = 0;
int crashFd = -1;
termios crashModes{};
std::array<char, 512> crashBytes{};
std::size_t crashLength = 0;

constexpr std::array kStopSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr std::array kCrashSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// A sanitizer's runtime installs its own crash handlers before main, and
// its report is worth more than a tidy terminal.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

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

extern "C" void onSuspend(int) {
  suspendAsked = 1;
  wake();
}

extern "C" void onContinue(int) {
  continued = 1;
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

bool handledAlready(int signal) {
  struct sigaction current {};
  if (sigaction(signal, nullptr, &current) != 0) return false;
  if ((current.sa_flags & SA_SIGINFO) != 0) return current.sa_sigaction != nullptr;
  return current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN;
}

// The parent of a process, from /proc; nothing when it cannot be read.
std::optional<pid_t> parentOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return std::nullopt;
  // pid (name) state ppid ...; the name may hold spaces and parentheses.
  const std::size_t nameEnd = line.rfind(')');
  if (nameEnd == std::string::npos) return std::nullopt;
  char state = 0;
  int parent = 0;
  if (std::sscanf(line.c_str() + nameEnd + 1, " %c %d", &state, &parent) != 2) return std::nullopt;
  return static_cast<pid_t>(parent);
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
  if (!ignoredAtStart(SIGTSTP)) setHandler(SIGTSTP, onSuspend, SA_RESTART);
  setHandler(SIGCONT, onContinue, SA_RESTART);
  setHandler(SIGWINCH, onResize, SA_RESTART);

  // A stack of its own, so a stack overflow can still restore the terminal.
  static std::vector<char> alternateStack(static_cast<std::size_t>(SIGSTKSZ) * 4);
  stack_t stack{};
  stack.ss_sp = alternateStack.data();
  stack.ss_size = alternateStack.size();
  const int stackFlag = sigaltstack(&stack, nullptr) == 0 ? SA_ONSTACK : 0;
  for (int signal : kCrashSignals) {
    if (kSanitized && handledAlready(signal)) continue;
    setHandler(signal, onCrash, SA_RESETHAND | SA_NODEFER | stackFlag);
  }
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

bool takeSuspend() {
  if (suspendAsked == 0) return false;
  suspendAsked = 0;
  return true;
}

bool takeContinue() {
  if (continued == 0) return false;
  continued = 0;
  return true;
}

bool shellCouldContinue() {
  const pid_t group = getpgrp();
  const pid_t session = getsid(0);
  // A session leader's group: the leader's parent is outside the session.
  if (group == session) return false;
  // Up through the ancestors of our own group: the first one outside it
  // must be of the same session, as a job-control shell is.
  pid_t parent = getppid();
  for (int depth = 0; depth < 64 && parent > 1; ++depth) {
    const pid_t parentGroup = getpgid(parent);
    if (parentGroup < 0) return false;
    if (parentGroup != group) return getsid(parent) == session;
    const auto next = parentOf(parent);
    if (!next) return false;
    parent = *next;
  }
  return false;
}

void endBySignal(int signal) {
  std::fflush(nullptr);
  if (signal == SIGQUIT) {
    // Asked for from the keyboard, not a crash: nothing worth a core file.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
  }
  setHandler(signal, SIG_DFL, 0);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  // Only a signal whose default is to go on gets here.
  _exit(128 + signal);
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

// The terminal host's signal rules that a pty run cannot see directly: which
// process groups a stop could be undone for, how the program ends by a stop
// signal, and a sanitizer's crash handler kept. Each case that changes
// process-wide state runs in a child of its own.
#include "hosts/terminal/signals.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace quendarilo::terminal {
namespace {

// Runs `body` in a forked child and returns its wait status; the body's
// return value is the child's exit code.
int inChild(const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

constexpr int kYes = 10;
constexpr int kNo = 11;

TEST(TerminalSignals, AStopIsOnlyActedOnWhereAShellCouldContinueIt) {
  struct Case {
    const char* name;
    std::function<int()> body;
    int expected;
  };
  const auto answer = [] { return shellCouldContinue() ? kYes : kNo; };
  const Case cases[] = {
      // A job of a job-control shell: its own group, its parent in another group of the session.
      {"a group of its own under its parent", [&] { return setpgid(0, 0) == 0 ? answer() : 1; }, kYes},
      // The terminal's own command, as under tmux or ssh -t.
      {"the session's leader", [&] { return setsid() >= 0 ? answer() : 1; }, kNo},
      // A child in the leader's group: the group is still orphaned.
      {"in the session leader's group",
       [&] {
         if (setsid() < 0) return 1;
         const int status = inChild(answer);
         return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
       },
       kNo},
      // In its parent's group, which is a job of its own: the grandparent decides.
      {"in a job's group below its first process",
       [&] {
         if (setpgid(0, 0) != 0) return 1;
         const int status = inChild(answer);
         return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
       },
       kYes},
  };
  for (const Case& c : cases) {
    const int status = inChild(c.body);
    ASSERT_TRUE(WIFEXITED(status)) << c.name;
    EXPECT_EQ(WEXITSTATUS(status), c.expected) << c.name;
  }
}

TEST(TerminalSignals, AStopSignalEndsTheProcessByItselfAndAQuitLeavesNoCore) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("quendarilo-end-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    const int status = inChild([&] {
      if (chdir(dir.c_str()) != 0) return 1;
      // Where cores are allowed at all, a quit asked for must still leave none.
      rlimit cores{};
      getrlimit(RLIMIT_CORE, &cores);
      cores.rlim_cur = cores.rlim_max;
      setrlimit(RLIMIT_CORE, &cores);
      installSignalHandlers();  // the game's handlers only record: they must not catch it
      endBySignal(signal);
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << signal << " ended with exit " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_FALSE(WCOREDUMP(status)) << signal;
  }
  std::filesystem::remove_all(dir);
}

bool sanitizerBuild() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
  return __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer);
#else
  return false;
#endif
}

TEST(TerminalSignals, ASanitizersCrashHandlerIsKeptAndOtherwiseTheGameRestoresTheTerminal) {
  const int status = inChild([] {
    struct sigaction before {};
    sigaction(SIGSEGV, nullptr, &before);
    installSignalHandlers();
    struct sigaction after {};
    sigaction(SIGSEGV, nullptr, &after);
    const bool kept = after.sa_handler == before.sa_handler && after.sa_flags == before.sa_flags;
    return kept ? kYes : kNo;
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), sanitizerBuild() ? kYes : kNo);
}

}  // namespace
}  // namespace quendarilo::terminal

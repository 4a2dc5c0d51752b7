// CPU the terminal test page costs while it waits for a key in a pollKey
// loop, with blinking cells on screen, in an 80x25 pty read by libvterm.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "pty/pty_terminal.h"

namespace {

// CPU time the process has used, in seconds: schedstat counts nanoseconds.
double cpuSeconds(pid_t pid) {
  std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
  double nanoseconds = 0;
  if (schedstat >> nanoseconds) return nanoseconds / 1e9;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  double ticks = 0;
  for (int index = 3; fields >> field; ++index) {
    if (index == 14 || index == 15) ticks += std::stod(field);
  }
  return ticks / 100.0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quendarilo::pty;
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
  PtyTerminal terminal({TERMINAL_FIXTURE}, {25, 80});
  if (!terminal.waitForText("K e y s :")) {
    std::fprintf(stderr, "the fixture did not start\n");
    return 1;
  }
  const double before = cpuSeconds(terminal.pid());
  const std::size_t bytesBefore = terminal.bytesReceived();
  const auto start = std::chrono::steady_clock::now();
  // Keep reading the screen (the blink redraws) for the whole time.
  terminal.waitFor([] { return false; }, std::chrono::seconds(seconds));
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double used = cpuSeconds(terminal.pid()) - before;
  const std::size_t bytes = terminal.bytesReceived() - bytesBefore;
  terminal.type("QUIT");
  terminal.waitForExit();
  std::printf("waited %.1f s in a pollKey loop with blinking cells: %.3f ms of CPU = %.3f%% of a core\n", elapsed,
              used * 1000, 100 * used / elapsed);
  std::printf("terminal output meanwhile: %zu bytes (%.0f bytes/s, the blink)\n", bytes, static_cast<double>(bytes) / elapsed);
  std::printf("goal: under 1%% of a core\n");
  return 0;
}

// Time from a key written to the pty to the screen showing its echo, on the
// terminal test page (80 columns, 80x25 pty read by libvterm).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pty/pty_terminal.h"

int main(int argc, char** argv) {
  using namespace quendarilo::pty;
  using Clock = std::chrono::steady_clock;
  const int keys = argc > 1 ? std::atoi(argv[1]) : 200;
  PtyTerminal terminal({TERMINAL_FIXTURE, "--columns", "80"}, {25, 80});
  if (!terminal.waitForText("Keys: none yet")) {
    std::fprintf(stderr, "the fixture did not start\n");
    return 1;
  }
  std::vector<double> latencies;
  for (int count = 1; count <= keys; ++count) {
    // Alternate an ordinary key and a function key (an escape sequence).
    const bool function = count % 2 == 0;
    const std::string expected = "Key " + std::to_string(count) + ": " + (function ? "0 60" : "120 0");
    const auto start = Clock::now();
    terminal.type(function ? "\x1bOQ" : "x");
    if (!terminal.waitForText(expected)) {
      std::fprintf(stderr, "key %d never showed\n", count);
      return 1;
    }
    latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  terminal.type("QUIT");
  terminal.waitForExit();
  std::sort(latencies.begin(), latencies.end());
  auto at = [&](double q) {
    return latencies[static_cast<std::size_t>(q * static_cast<double>(latencies.size() - 1))];
  };
  std::printf("%d keys: median %.2f ms, 90th percentile %.2f ms, worst %.2f ms\n", keys, at(0.5), at(0.9),
              latencies.back());
  std::printf("goal: median under 20 ms\n");
  return 0;
}

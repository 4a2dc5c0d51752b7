// How long a 2000-unit pause really takes on the real clock, against its
// nominal time, and how much CPU it burns while it waits.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "machine/machine.h"
#include "machine/null_hosts.h"
#include "machine/real_clock.h"

namespace {

// User and system time summed over the whole process, all threads included, so a single reading
// means little and main works with the difference of two.
double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quendarilo::machine;
  // An argument that is not a number becomes 0, which prints the heading and no runs.
  const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
  // At 1500 microseconds a unit, 2000 units make a nominal 3 s, so the default three runs take
  // about nine seconds.
  const auto unit = std::chrono::microseconds(1500);
  RealClock clock;
  NoDisplay display;
  NoKeys keys;
  NoTones tones;
  Machine machine(Hosts{display, keys, clock, tones}, unit);

  std::printf("%-6s %12s %12s %10s %10s\n", "run", "nominal s", "real s", "error %", "CPU %");
  for (int run = 1; run <= runs; ++run) {
    const double cpuBefore = cpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    machine.pauseUnits(2000);
    const double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = cpuSeconds() - cpuBefore;
    const double nominal = std::chrono::duration<double>(unit * 2000).count();
    // The error keeps its sign: 3.003 s against 3 s prints 0.100, and a pause that ends early
    // prints a negative figure.
    std::printf("%-6d %12.4f %12.4f %10.3f %10.3f\n", run, nominal, real, 100 * (real - nominal) / nominal,
                100 * cpu / real);
  }
  return 0;
}

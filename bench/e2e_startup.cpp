// Time from starting the real game in a terminal to its first frame: from
// just before the fork until libvterm shows the title's first glyph, over a
// number of starts.
//
//   bench_e2e_startup [starts]   (20 by default)
//
// Prints a row of the table in bench/README.md on stdout.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "pty/pty_terminal.h"

int main(int argc, char** argv) {
  using namespace quendarilo::pty;
  using Clock = std::chrono::steady_clock;
  const int starts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  std::vector<double> times;
  for (int start = 0; start < starts; ++start) {
    const auto begin = Clock::now();
    PtyTerminal terminal({QUENDARILO_REAL}, Options{});
    const bool shown = terminal.waitFor([&] {
      for (int row = 0; row < terminal.rows(); ++row) {
        for (int column = 0; column < terminal.columns(); ++column) {
          if (terminal.cell(row, column).glyph() != U' ') return true;
        }
      }
      return false;
    });
    if (!shown) {
      std::fprintf(stderr, "start %d showed nothing\n", start + 1);
      return 1;
    }
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
  }
  std::sort(times.begin(), times.end());
  const double median = times[times.size() / 2];
  std::printf("| start to first frame | under 50 ms | median %.1f ms, worst %.1f ms (%d starts) | %s |\n", median,
              times.back(), starts, times.back() < 50 ? "met" : "missed");
  return 0;
}

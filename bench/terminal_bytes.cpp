// Bytes the terminal host writes when two cells of a shown page change (a
// marble step: one cell blanked, one drawn), measured on a real pty with
// TERM=xterm-256color. Also a whole first page and a blink phase for scale.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "machine/console.h"
#include "hosts/terminal/terminal_host.h"

namespace {

using quendarilo::machine::Console;

bool showBytes = false;

// Counts what has arrived at the master end. The stream has no mark for the end of a page, so 50
// ms of silence counts as the end; a failed poll or read also ends the count.
std::size_t drain(int master) {
  std::size_t total = 0;
  char buffer[65536];
  for (;;) {
    pollfd fd{master, POLLIN, 0};
    if (poll(&fd, 1, 50) <= 0) return total;
    const ssize_t got = read(master, buffer, sizeof buffer);
    if (got <= 0) return total;
    total += static_cast<std::size_t>(got);
    if (showBytes) {
      for (ssize_t i = 0; i < got; ++i) {
        const auto c = static_cast<unsigned char>(buffer[i]);
        // Printable ASCII is shown as it is and other bytes in hex, so an escape byte appears as
        // \x1b and cannot act on the terminal showing the output.
        if (c >= 0x20 && c < 0x7F)
          std::putchar(c);
        else
          std::printf("\\x%02x", c);
      }
      std::putchar('\n');
    }
  }
}

// A page like the board: a frame, coloured rows and marbles.
void drawBoard(Console& console) {
  console.setColor(7, 0, 0);
  console.clearPage();
  for (int row = 2; row <= 22; ++row) {
    console.locate(row, 2);
    // Odd rows are drawn in colour 2, which is why the step on rows 3 and 19 also uses 2 and so
    // brings in no new colour.
    console.setColor(row % 2 == 0 ? 1 : 2, 0);
    console.printText(std::string(30, static_cast<char>(row % 3 == 0 ? 205 : 254)));
  }
  console.setColor(14, 1);
  console.locate(24, 3);
  // These 16 characters fill columns 3 to 18, so the first step turns the S into a T and the 6
  // into a 5.
  console.printText("Seat 1 rolls a 6");
}

void putCell(Console& console, int row, int column, int code, int foreground, int background) {
  console.locate(row, column);
  console.setColor(foreground, background);
  console.printText(std::string(1, static_cast<char>(code)));
}

}  // namespace

int main(int argc, char** argv) {
  showBytes = argc > 1 && std::string(argv[1]) == "--show";
  // The character type locale governs how wide characters become bytes, so it is fixed here and
  // not taken from the environment.
  std::setlocale(LC_CTYPE, "C.UTF-8");
  unsetenv("LINES");
  unsetenv("COLUMNS");
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  int slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
    std::perror("openpty");
    return 1;
  }
  // The host reads and writes the slave end while this same thread reads the master, so the output
  // of a present waits in the pty until drain runs.
  std::FILE* stream = fdopen(slave, "r+");
  struct Step {
    const char* name;
    int rowA, columnA, codeA, foregroundA;
    int rowB, columnB, codeB, foregroundB;
  };
  // Each step changes two cells of the board drawn before it.
  const Step steps[] = {
      {"same colours, same row (a digit and a letter of a status line)", 24, 3, 'T', 14, 24, 18, '5', 14},
      {"same colours, two rows", 3, 5, 250, 2, 19, 7, 250, 2},
      {"two colours, same row (a marble steps on)", 4, 10, 250, 7, 4, 11, 254, 12},
      {"two colours, two rows (a capture)", 6, 20, 250, 7, 18, 5, 254, 4},
  };
  std::size_t first = 0;
  std::size_t unchanged = 0;
  std::vector<std::size_t> bytes;
  {
    quendarilo::terminal::TerminalHost::Options options;
    options.input = stream;
    options.output = stream;
    options.term = "xterm-256color";
    quendarilo::terminal::TerminalHost host(options);
    Console console;
    drawBoard(console);
    host.present(console);
    // Nothing is drained before this point, so the figure also holds whatever the host wrote while
    // starting up.
    first = drain(master);
    for (const Step& step : steps) {
      // Row 24 has background 1 and the other rows 0, so passing the same value changes only the
      // character and its foreground.
      putCell(console, step.rowA, step.columnA, step.codeA, step.foregroundA, step.rowA == 24 ? 1 : 0);
      putCell(console, step.rowB, step.columnB, step.codeB, step.foregroundB, step.rowB == 24 ? 1 : 0);
      host.present(console);
      // Draining after each present keeps one step's bytes out of the next step's count, and one
      // push per step lets bytes and steps share an index.
      bytes.push_back(drain(master));
    }
    host.present(console);
    unchanged = drain(master);
    host.close();
  }
  std::printf("first page (40 columns on 80x25, xterm-256color): %zu bytes\n", first);
  for (std::size_t i = 0; i < bytes.size(); ++i) std::printf("two cells, %s: %zu bytes\n", steps[i].name, bytes[i]);
  std::printf("present with nothing changed: %zu bytes\n", unchanged);
  std::printf("goal: under 60 bytes for two changed cells\n");
  return 0;
}

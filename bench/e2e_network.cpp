// A game played across two terminals over the network, measured where the
// players meet it: the real game hosting (`--host --computer 2`, 1.5 ms
// pacing unit) in a 120x30 pty, which leaves room for its log beside the
// board, and a second real game joining it as player 2 (`--join`) in an
// 80x25 pty; the host's private broker on loopback, as it starts it.
//
//   bench_e2e_network [keys] [rolls]   (300 keys at the name prompt, 40 rolls)
//
// - Key round trip: at the joiner's own name prompt, each key typed into the
//   joiner's pty until the joiner's screen shows it (a letter, then a
//   backspace that takes it away): the key goes to the host over the broker,
//   the host's game echoes it, and the changed cells come back the same way.
//   And at the joiner's own roll prompts in play, the key until its screen
//   shows the die stopped.
// - Bytes per roll and per move: a watcher of our own (the host's watch link)
//   sums what the host publishes, phase by phase as the host's screen shows
//   them: a roll is from a roll prompt until the die stops, a move from there
//   until the next roll prompt (the marble's walk, or no move and its pause).
//   Beside it, what the host's terminal and the joiner's received over the
//   same phases.
//
// Both terminals are read all the time, so neither program ever waits on its
// terminal. Prints rows of the table in bench/README.md on stdout; progress
// goes to stderr. The host is asked to quit at the end; the joiner then ends
// by itself, and every program left is killed with its terminal (the host's
// broker dies with the host).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "e2e_driver/screen.h"
#include "net/connection.h"
#include "net/link.h"
#include "net/nkey.h"
#include "net/subjects.h"
#include "pty/pty_terminal.h"
#include "wire/wire.h"
#include "goal_table.h"

namespace {

using namespace quendarilo;
using e2e::encodeUtf8;
using pty::Millis;
using pty::PtyTerminal;
using Clock = std::chrono::steady_clock;

constexpr Millis kScreenTimeout{15000};
// The host takes at most ten keys of a player in half a second (computer/
// seats_typist.h); the keys here keep well under that.
constexpr Millis kKeySpacing{60};

double at(const std::vector<double>& sorted, double quantile) {
  return sorted[static_cast<std::size_t>(quantile * static_cast<double>(sorted.size() - 1))];
}

double millisSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

long peakKilobytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

// The 40-column page as a terminal shows it at two columns a cell, from a
// terminal row of its own (the host's 30-row terminal centres the page).
class Page {
 public:
  Page(const PtyTerminal& terminal, int top) : terminal_(terminal), top_(top) {}
  // Rows and columns count from 1, as the game's do.
  // A box's left side stands in the second column of its cell, next to what
  // it encloses (as e2e::ConsoleView reads it).
  char32_t glyph(int row, int column) const {
    const char32_t first = terminal_.cell(top_ + row - 1, 2 * (column - 1)).glyph();
    if (first != U' ') return first;
    const char32_t second = terminal_.cell(top_ + row - 1, 2 * column - 1).glyph();
    return second >= U'\u2500' && second <= U'\u257F' ? second : first;
  }
  std::string text(int row, int column, int length) const {
    std::u32string glyphs;
    for (int c = column; c < column + length && c <= 40; ++c) glyphs += glyph(row, c);
    return encodeUtf8(glyphs);
  }
  bool rowHas(int row, std::string_view text) const { return this->text(row, 1, 40).find(text) != std::string::npos; }

 private:
  const PtyTerminal& terminal_;
  int top_;
};

bool countQuestion(const Page& page) { return page.text(13, 9, 24) == "How many PLAYERS  (2-4)?"; }
bool namePrompt(const Page& page, int player) {
  const std::string prompt = "Enter name of player # " + std::to_string(player);
  return page.text(12, 9, static_cast<int>(prompt.size())) == prompt && page.glyph(14, 9) == U'>';
}
// The status panel: a seat's roll prompt (the die spinning), the roll line
// after the die stopped, and the prompt to move.
bool pressAnyKey(const Page& page) { return page.rowHas(23, "<Press any key>"); }
bool rollPromptOf(const Page& page, const std::string& name) {
  return pressAnyKey(page) && page.rowHas(21, name + "'S ") && page.rowHas(21, "  Roll!");
}
bool anyRollPrompt(const Page& page) { return pressAnyKey(page) && page.rowHas(21, "'S ") && page.rowHas(21, "  Roll!"); }
bool rolledBy(const Page& page, const std::string& name) {
  const std::string line = page.text(21, 2, 37);
  return line.find(name) != std::string::npos && line.find(" Rolled a ") != std::string::npos;
}
bool movePrompt(const Page& page) {
  return page.rowHas(23, "<Enter to move>") || page.rowHas(23, "<Spacebar to choose / Enter to move>");
}

// What the host publishes on its game's screen subject, as a watcher hears it.
class Watcher {
 public:
  explicit Watcher(const std::string& link) {
    auto parsed = net::parseLink(link);
    if (!parsed) throw std::runtime_error("the watch link does not parse: " + parsed.refusal());
    auto key = net::UserKey::fromSeed(parsed.value().seed);
    if (!key) throw std::runtime_error("the watch link's key: " + key.refusal());
    auto opened = net::Connection::open({.servers = parsed.value().serverUrls, .name = "bench watcher"}, key.value());
    if (!opened) throw std::runtime_error("the watcher cannot connect: " + opened.refusal());
    connection_ = std::move(opened.value());
    subject_ = net::screenSubject(parsed.value().game);
    if (const std::string why = connection_->subscribe(subject_); !why.empty()) {
      throw std::runtime_error("the watcher cannot subscribe: " + why);
    }
    connection_->flush(2000);
  }

  // Takes what arrived.
  void take() {
    net::NetEvent event;
    while (connection_->next(event)) {
      if (event.kind != net::NetEvent::Kind::Message || event.data.size() < 2) continue;
      const std::size_t size = event.data.size();
      payload_ += size;
      // What the host's connection writes for it: PUB <subject> <size>\r\n<payload>\r\n
      protocol_ += 4 + subject_.size() + 1 + std::to_string(size).size() + 2 + size + 2;
      ++messages_;
      const auto kind = static_cast<wire::Kind>(event.data[1]);
      if (kind == wire::Kind::kScreen || kind == wire::Kind::kChanges) screenPayload_ += size;
      if (kind == wire::Kind::kTone) tonePayload_ += size;
    }
  }
  std::uint64_t dropped() const { return connection_->dropped(); }

  std::uint64_t payload_ = 0;        // every message's bytes
  std::uint64_t screenPayload_ = 0;  // screens and changes alone (no tones, log lines or notices)
  std::uint64_t tonePayload_ = 0;
  std::uint64_t protocol_ = 0;       // with the protocol's line around each
  std::uint64_t messages_ = 0;

 private:
  std::unique_ptr<net::Connection> connection_;
  std::string subject_;
};

struct Counts {
  std::uint64_t payload = 0, screenPayload = 0, tonePayload = 0, protocol = 0, messages = 0, host = 0, joiner = 0;
  Counts operator-(const Counts& o) const {
    return {payload - o.payload,   screenPayload - o.screenPayload, tonePayload - o.tonePayload,
            protocol - o.protocol, messages - o.messages,           host - o.host,
            joiner - o.joiner};
  }
  Counts& operator+=(const Counts& o) {
    payload += o.payload;
    screenPayload += o.screenPayload;
    tonePayload += o.tonePayload;
    protocol += o.protocol;
    messages += o.messages;
    host += o.host;
    joiner += o.joiner;
    return *this;
  }
};

class Table {
 public:
  Table(PtyTerminal& host, PtyTerminal& joiner) : host_(host), joiner_(joiner) {}

  // Reads both terminals (and the watcher) until the condition holds.
  void waitUntil(const std::function<bool()>& condition, const std::string& what, Millis timeout = kScreenTimeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
      host_.drain(Millis(0));
      joiner_.drain(Millis(0));
      if (watcher_) watcher_->take();
      if (condition()) return;
      if (Clock::now() > deadline) fail("waited " + std::to_string(timeout.count()) + " ms for " + what);
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  }

  void readFor(Millis time) {
    const auto until = Clock::now() + time;
    waitUntil([&] { return Clock::now() >= until; }, "time to pass", time + Millis(1000));
  }

  [[noreturn]] void fail(const std::string& what) const {
    throw std::runtime_error(what + "\nthe host's terminal shows:\n" + host_.screenText() +
                             "the joiner's terminal shows:\n" + joiner_.screenText());
  }

  Counts counts() {
    Counts now;
    if (watcher_) {
      watcher_->take();
      now.payload = watcher_->payload_;
      now.screenPayload = watcher_->screenPayload_;
      now.tonePayload = watcher_->tonePayload_;
      now.protocol = watcher_->protocol_;
      now.messages = watcher_->messages_;
    }
    now.host = host_.bytesReceived();
    now.joiner = joiner_.bytesReceived();
    return now;
  }

  std::optional<Watcher> watcher_;

 private:
  PtyTerminal& host_;
  PtyTerminal& joiner_;
};

// The link after `label` on the host's screen; a link longer than a row
// wraps onto the next ones whole, so the rows are read as one.
std::string linkAfter(const PtyTerminal& terminal, const std::string& label) {
  std::string text;
  for (int r = 0; r < terminal.rows(); ++r) text += terminal.rowText(r);
  const std::size_t start = text.find(label);
  if (start == std::string::npos) return "";
  const std::size_t from = text.find_first_not_of(' ', start + label.size());
  return text.substr(from, text.find(' ', from) - from);
}

std::string percentiles(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return format("median %.2f ms", at(values, 0.5)) + format(", 90th %.2f ms", at(values, 0.9)) +
         format(", 99th %.2f ms", at(values, 0.99)) + format(", worst %.2f ms", values.back()) +
         format(" (%.0f keys)", static_cast<double>(values.size()));
}

}  // namespace

int main(int argc, char** argv) {
  const int keys = argc > 1 ? std::atoi(argv[1]) : 300;
  const int rolls = argc > 2 ? std::atoi(argv[2]) : 40;
  try {
    std::fprintf(stderr, "starting the host...\n");
    pty::Options hostOptions;
    hostOptions.rows = 30;
    hostOptions.columns = 120;
    PtyTerminal host({QUENDARILO_REAL, "--host", "--computer", "2"}, hostOptions);
    if (!host.waitForText("Press Enter to start the game.", Millis(15000))) {
      throw std::runtime_error("the host shows no links:\n" + host.screenText());
    }
    const std::string seatLink = linkAfter(host, "Player 2: ");
    const std::string watchLink = linkAfter(host, "Watch:    ");
    if (seatLink.empty() || watchLink.empty()) throw std::runtime_error("no links on the host's screen");

    std::fprintf(stderr, "joining...\n");
    PtyTerminal joiner({QUENDARILO_REAL, "--join", seatLink});
    Table table(host, joiner);
    table.watcher_.emplace(watchLink);
    table.waitUntil([&] { return joiner.showsText("Waiting for the host's game"); }, "the joiner waiting");
    host.type("\r");

    int hostTop = -1;
    table.waitUntil(
        [&] {
          const std::string screen = host.screenText();
          return std::any_of(screen.begin(), screen.end(), [](char c) { return c != ' ' && c != '\n'; });
        },
        "the host's title");
    // The title waits for a key; then the count question finds the page's row.
    for (int press = 0; hostTop < 0; ++press) {
      if (press == 10) table.fail("no player count question on the host");
      host.type("x");
      table.waitUntil(
          [&] {
            for (int top = 0; top + 25 <= host.rows(); ++top) {
              if (countQuestion(Page(host, top))) hostTop = top;
            }
            return hostTop >= 0;
          },
          "the player count question", Millis(3000));
    }
    const Page hostPage(host, hostTop);
    const Page joinerPage(joiner, 0);
    host.type("4");
    table.waitUntil([&] { return namePrompt(hostPage, 1); }, "the host's name prompt");
    host.type("ann\r");
    table.waitUntil([&] { return namePrompt(joinerPage, 2); }, "the joiner's name prompt");

    std::fprintf(stderr, "key round trips at the name prompt...\n");
    std::vector<double> nameTrips;
    const std::string letters = "abcdefgh";
    auto lastKey = Clock::now() - kKeySpacing;
    for (int key = 0; key < keys; ++key) {
      std::this_thread::sleep_until(lastKey + kKeySpacing);
      host.drain(Millis(0));
      const char letter = letters[static_cast<std::size_t>(key / 2) % letters.size()];
      const bool typing = key % 2 == 0;
      lastKey = Clock::now();
      if (typing) {
        joiner.type(std::string(1, letter));
      } else {
        joiner.pressKey(VTERM_KEY_BACKSPACE);
      }
      const bool shown = joiner.waitFor(
          [&] { return joinerPage.glyph(14, 10) == (typing ? static_cast<char32_t>(letter) : U' '); }, kScreenTimeout);
      if (!shown) table.fail("the joiner's key " + std::to_string(key) + " never showed");
      nameTrips.push_back(millisSince(lastKey));
    }
    row("key round trip, joiner's name prompt (a letter, a backspace)", "median under 20 ms, 99th under 100 ms",
        percentiles(nameTrips),
        [&] {
          std::vector<double> sorted = nameTrips;
          std::sort(sorted.begin(), sorted.end());
          return at(sorted, 0.5) < 20 && at(sorted, 0.99) < 100;
        }());
    // A whole throttle window apart from the measured keys, then one at a time.
    std::this_thread::sleep_for(Millis(600));
    for (const char key : std::string("bob\r")) {
      joiner.type(std::string(1, key));
      table.readFor(kKeySpacing);
    }

    std::fprintf(stderr, "playing %d rolls...\n", rolls);
    std::vector<double> rollTrips;
    std::vector<double> localRollTrips;
    Counts rolling, moving;
    int rollPhases = 0, movePhases = 0;
    int rollsSeen = 0;
    // The phase the host's screen shows: 0 none yet, 1 a roll prompt, 2 after it.
    int phase = 0;
    Counts phaseStart;
    const auto enter = [&](int next) {
      // The counts at the edge: the host's terminal as read; the watcher and
      // the joiner a moment later, for what the same frame brings them.
      const std::uint64_t hostBytes = host.bytesReceived();
      std::this_thread::sleep_for(Millis(3));
      joiner.drain(Millis(0));
      Counts now = table.counts();
      now.host = hostBytes;
      if (phase == 1) {
        rolling += now - phaseStart;
        ++rollPhases;
      } else if (phase == 2) {
        moving += now - phaseStart;
        ++movePhases;
      }
      phase = next;
      phaseStart = now;
    };
    bool inGame = false;  // past the roll-off: the board's first roll prompt
    bool promptShown = false;  // a roll prompt on the host's screen, as last seen
    auto lastProgress = Clock::now();
    for (;;) {
      table.waitUntil(
          [&] {
            return anyRollPrompt(hostPage) != promptShown || rollPromptOf(hostPage, "ANN") ||
                   rollPromptOf(joinerPage, "BOB") || (movePrompt(hostPage) && rolledBy(hostPage, "ANN")) ||
                   (movePrompt(joinerPage) && rolledBy(joinerPage, "BOB"));
          },
          "a prompt", Millis(60000));
      if (anyRollPrompt(hostPage) != promptShown) {
        promptShown = !promptShown;
        // The board (row 1) shows from the first turn on; the roll-off is on the setup page.
        if (promptShown && !inGame && hostPage.glyph(1, 1) == U'\u250C') inGame = true;
        if (promptShown && inGame) {
          if (rollsSeen == rolls) {
            enter(0);
            break;
          }
          enter(1);
          ++rollsSeen;
          lastProgress = Clock::now();
        } else if (!promptShown && phase == 1) {
          enter(2);
        }
      }
      if (Clock::now() - lastProgress > std::chrono::seconds(120)) table.fail("no roll in two minutes");
      // The players' keys: each timed from the write until its own screen shows the die stopped.
      if (rollPromptOf(hostPage, "ANN")) {
        const auto start = Clock::now();
        host.type("r");
        if (!host.waitFor([&] { return !rollPromptOf(hostPage, "ANN"); }, kScreenTimeout)) {
          table.fail("ann's die did not stop");
        }
        if (inGame) localRollTrips.push_back(millisSince(start));
      } else if (rollPromptOf(joinerPage, "BOB")) {
        const auto start = Clock::now();
        joiner.type("r");
        if (!joiner.waitFor([&] { return !rollPromptOf(joinerPage, "BOB"); }, kScreenTimeout)) {
          table.fail("bob's die did not stop");
        }
        if (inGame) rollTrips.push_back(millisSince(start));
      } else if (movePrompt(hostPage) && rolledBy(hostPage, "ANN")) {
        host.type("\r");
        table.waitUntil([&] { return !movePrompt(hostPage); }, "ann's move");
      } else if (movePrompt(joinerPage) && rolledBy(joinerPage, "BOB")) {
        joiner.type("\r");
        table.waitUntil([&] { return !movePrompt(joinerPage); }, "bob's move");
      }
    }

    if (!rollTrips.empty() && !localRollTrips.empty()) {
      std::vector<double> remote = rollTrips;
      std::vector<double> local = localRollTrips;
      std::sort(remote.begin(), remote.end());
      std::sort(local.begin(), local.end());
      const double added = at(remote, 0.5) - at(local, 0.5);
      row("key until the die stops, joiner's roll prompt, less the host's own (the dice sound comes first)",
          "median under 20 ms",
          format("%.2f ms more: ", added) + format("joiner median %.2f ms", at(remote, 0.5)) +
              format(", worst %.2f ms", remote.back()) + format(" (%.0f rolls); ", static_cast<double>(remote.size())) +
              format("host median %.2f ms", at(local, 0.5)) + format(", worst %.2f ms", local.back()) +
              format(" (%.0f rolls)", static_cast<double>(local.size())),
          added < 20);
    }
    // Against the host's terminal, as asked; the joiner's shows the same page
    // without the log beside it, so it is given too.
    const auto bytesRow = [&](const std::string& what, const Counts& total, int count) {
      const double n = count;
      const auto per = [&](std::uint64_t value) { return static_cast<double>(value) / n; };
      const double wire = per(total.protocol);
      const double terminal = per(total.host);
      row("bytes the host publishes per " + what + " (every player's)", "within 2x the host terminal's bytes",
          format("%.0f bytes", wire) + format(" in %.1f messages", per(total.messages)) +
              format(" (%.0f without the protocol's lines:", per(total.payload)) +
              format(" %.0f of screens,", per(total.screenPayload)) + format(" %.0f of tones); ", per(total.tonePayload)) +
              format("host terminal %.0f bytes", terminal) + format(" (%.2fx), ", wire / terminal) +
              format("joiner terminal %.0f bytes", per(total.joiner)) + format(" (%.2fx)", wire / per(total.joiner)) +
              format(" (%.0f ", n) + what + "s)",
          wire <= 2 * terminal);
    };
    bytesRow("roll", rolling, rollPhases);
    bytesRow("move", moving, movePhases);

    std::fprintf(stderr, "quitting...\n");
    table.waitUntil([&] { return rollPromptOf(hostPage, "ANN") || rollPromptOf(joinerPage, "BOB"); },
                    "a human's roll prompt", Millis(60000));
    const long hostPeak = peakKilobytes(host.pid());
    const long joinerPeak = peakKilobytes(joiner.pid());
    row("peak memory (VmHWM), host and joiner", "for scale",
        format("host %.1f MiB", static_cast<double>(hostPeak) / 1024.0) +
            format(", joiner %.1f MiB", static_cast<double>(joinerPeak) / 1024.0),
        true);
    host.pressKey(static_cast<VTermKey>(VTERM_KEY_FUNCTION(10)));
    table.waitUntil([&] { return hostPage.text(13, 15, 12) == "Quit  (Y/N)?"; }, "the quit question");
    host.type("y");
    table.waitUntil([&] { return host.showsText("<< Press any key >>"); }, "the closing notice");
    host.type("x");
    table.waitUntil([&] { return joiner.showsText("The host has ended the game."); }, "the joiner's end");
    const auto hostEnd = host.waitForExit();
    const auto joinerEnd = joiner.waitForExit();
    if (!hostEnd || !hostEnd->exited || hostEnd->code != 0) table.fail("the host did not end with status 0");
    if (!joinerEnd || !joinerEnd->exited || joinerEnd->code != 0) table.fail("the joiner did not end with status 0");
    std::fprintf(stderr, "watcher dropped %llu messages\n", static_cast<unsigned long long>(table.watcher_->dropped()));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}

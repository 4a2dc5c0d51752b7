/*
 * Runs a hosted game as real programs, each on a terminal of its own, and plays it through their
 * screens. A HostedTable starts the host, reads the links it prints and starts a joiner for each
 * link it is given. GameTerminal turns terminal cells into rows and columns of the game's screen,
 * from which readPrompt tells what the host is asking. TablePlay loops over those prompts: it
 * waits until each device shows the host's screen, then types the answer at the terminal of the
 * player asked. Devices must be joined before start(), and all waiting goes through
 * HostedTable::waitFor, which keeps reading each terminal.
 */
#include "e2e_network/hosted_table.h"

#include <algorithm>
#include <csignal>
#include <stdexcept>

#include "e2e_driver/session.h"

namespace quendarilo::e2e {

namespace {

constexpr int kScreenColumns = 80;  // a 40-column screen at two terminal columns a cell

bool isBoxLine(char32_t glyph) { return glyph >= U'\u2500' && glyph <= U'\u257F'; }

std::string trimmed(std::string text) {
  // For a text of nothing but spaces the search gives npos, and npos + 1 wraps to 0, so the whole
  // text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The text after `label` up to the end of its line in what the host printed.
std::string printedAfter(const std::string& printed, const std::string& label) {
  const std::size_t start = printed.find(label);
  if (start == std::string::npos) return "";
  const std::size_t from = start + label.size();
  // With no line end after the label the count is huge, and substr cuts it to the rest of the
  // text.
  return printed.substr(from, printed.find_first_of("\r\n", from) - from);
}

}  // namespace

// The game's rows are taken to stand in the middle of a taller terminal; top_ is the number of
// terminal rows above them.
GameTerminal::GameTerminal(std::string name, const std::vector<std::string>& command, const pty::Options& options)
    : name_(std::move(name)), terminal_(command, options), top_((options.rows - kRows) / 2) {}

// Row and column count from 1 in the 40-column screen, while terminal cells count from 0 with two
// to a column: column 13 is read from terminal columns 24 and 25.
char32_t GameTerminal::glyph(int row, int column) const {
  const int terminalRow = top_ + row - 1;
  const char32_t first = terminal_.cell(terminalRow, 2 * (column - 1)).glyph();
  if (first != U' ') return first;
  // A box's left side stands in the cell's second column.
  const char32_t second = terminal_.cell(terminalRow, 2 * column - 1).glyph();
  return isBoxLine(second) ? second : first;
}

std::string GameTerminal::text(int row, int column, int length) const {
  std::u32string shown;
  for (int at = column; at < column + length; ++at) shown += glyph(row, at);
  return encodeUtf8(shown);
}

bool GameTerminal::rowHas(int row, std::string_view wanted) const {
  return text(row, 1, 40).find(wanted) != std::string::npos;
}

// Takes just the game's own rows and 80 columns, so the host's larger terminal and a joiner's give
// texts that can be compared directly.
std::string GameTerminal::screen() const {
  std::u32string shown;
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) shown += terminal_.cell(top_ + row, column).glyph();
    shown += U'\n';
  }
  return encodeUtf8(shown);
}

// The qualifier is needed: a plain panelLines would find this member instead of the free function.
std::vector<std::string> GameTerminal::panelLines() const { return e2e::panelLines(terminal_); }

void GameTerminal::pressFunctionKey(int number) {
  terminal_.pressKey(static_cast<VTermKey>(VTERM_KEY_FUNCTION(number)));
}

// Tells the prompt from fixed places on the screen. A screen that is half drawn or fits no pattern
// gives Kind::None, so callers poll until a whole prompt stands there.
PromptSeen readPrompt(const GameTerminal& shown) {
  if (shown.text(13, 9, 24) == "How many PLAYERS  (2-4)?") return {PromptSeen::Kind::Count, 0, "", false};
  // The '>' of the input row must be there too, so a page whose question is drawn before its input
  // row does not count yet.
  if (shown.text(12, 9, 23) == "Enter name of player # " && shown.glyph(14, 9) == U'>') {
    const char32_t digit = shown.glyph(12, 32);
    if (digit >= U'1' && digit <= U'4') return {PromptSeen::Kind::Name, static_cast<int>(digit - U'0'), "", false};
  }
  if (shown.text(18, 24, 12) == "Quit  (Y/N)?") return {PromptSeen::Kind::GameOver, 0, "", false};
  // Both texts begin at column 2, so offset n in them is column n + 2.
  const std::string prompt = shown.text(23, 2, 37);
  const std::string rollLine = shown.text(21, 2, 37);
  if (prompt == statusRow({{14, "<Press any key>"}})) {
    // "<NAME>'S  Roll!" from column 13.
    const std::size_t end = rollLine.find("'S");
    // An "'S" before offset 11 cannot end the name, and end - 11 would wrap below zero. For ANN it
    // is found at 14, which gives a name of three letters.
    if (end == std::string::npos || end < 11) return {};
    const std::string name = rollLine.substr(11, end - 11);
    // The row is built again from the name found and compared whole, which rejects a line that is
    // still being written or has other text in it.
    if (rollLine != statusRow({{13, name + "'S"}, {23, "  Roll!"}})) return {};
    return {PromptSeen::Kind::Roll, 0, name, false};
  }
  if (prompt == statusRow({{14, "<Enter to move>"}}) || prompt == statusRow({{3, "<Spacebar to choose / Enter to move>"}})) {
    // "<NAME> Rolled a  <n>" with the name from column 11.
    if (rollLine.substr(17, 11) != " Rolled a  ") return {};
    // The name's field is columns 11 to 18, eight characters, filled with spaces when the name is
    // shorter.
    const std::string name = trimmed(rollLine.substr(9, 8));
    const bool choices = prompt != statusRow({{14, "<Enter to move>"}});
    return name.empty() ? PromptSeen{} : PromptSeen{PromptSeen::Kind::Choice, 0, name, choices};
  }
  return {};
}

std::string describe(const PromptSeen& prompt) {
  switch (prompt.kind) {
    case PromptSeen::Kind::None: return "no prompt";
    case PromptSeen::Kind::Count: return "the player count";
    case PromptSeen::Kind::Name: return "the name of player " + std::to_string(prompt.player);
    case PromptSeen::Kind::Roll: return prompt.name + "'s die";
    case PromptSeen::Kind::Choice: return prompt.name + "'s marble choice";
    case PromptSeen::Kind::GameOver: return "the quit question after the game";
  }
  return "?";
}

HostedTable::HostedTable(const std::vector<std::string>& arguments) {
  std::vector<std::string> command{QUENDARILO_FAST, "--host"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  pty::Options wide;
  wide.rows = 30;
  wide.columns = 120;
  host_ = std::make_unique<GameTerminal>("the host", command, wide);
  // The links are read as printed: on the screen they wrap.
  std::string printed;
  // The listener holds a reference to the local text, so it is taken off again before the
  // constructor returns or fails.
  host_->terminal().setOutputListener([&printed](std::string_view bytes) { printed += bytes; });
  const bool asked = host_->terminal().waitFor(
      [&] { return printed.find("Press Enter to start the game.") != std::string::npos; }, kNetworkTimeout);
  host_->terminal().setOutputListener(nullptr);
  if (!asked) fail("the host's links");
  // Indexed by seat: 0 is the link for watching, 2 to 4 are the players' links, and 1 stays empty,
  // which is why the check below passes over it.
  links_.resize(5);
  links_[0] = printedAfter(printed, "  Watch:    ");
  for (int seat = 2; seat <= 4; ++seat) {
    links_[static_cast<std::size_t>(seat)] = printedAfter(printed, "  Player " + std::to_string(seat) + ": ");
  }
  for (const std::string& link : links_) {
    if (&link != &links_[1] && link.find("key=SU") == std::string::npos) fail("a link without a key in:\n" + printed);
  }
}

const std::string& HostedTable::link(int seat) const { return links_.at(static_cast<std::size_t>(seat)); }

GameTerminal& HostedTable::join(const std::string& name, const std::string& link) {
  // Each device is held by pointer, so the reference returned stays good while more devices join,
  // until kill() removes that device.
  devices_.push_back(std::make_unique<GameTerminal>(name, std::vector<std::string>{QUENDARILO_FAST, "--join", link},
                                                    pty::Options{}));
  return *devices_.back();
}

// Destroys the device once its process has ended. References to it dangle afterwards, so a
// TablePlay that has a person there needs setPerson before it goes on.
void HostedTable::kill(GameTerminal& device) {
  device.terminal().sendSignal(SIGKILL);
  if (!device.terminal().waitForExit(kNetworkTimeout)) fail(device.name() + " outlives SIGKILL");
  std::erase_if(devices_, [&](const std::unique_ptr<GameTerminal>& kept) { return kept.get() == &device; });
}

// The host takes its keys at once. A joiner's keys go one byte at a time, at most
// kKeysPerPacingWindow of them within kPacingWindow, by the times kept in sent_.
void HostedTable::type(GameTerminal& at, std::string_view bytes) {
  if (&at == host_.get()) {
    at.type(bytes);
    return;
  }
  for (const char byte : bytes) {
    auto& sent = at.sent_;
    const auto now = std::chrono::steady_clock::now();
    while (!sent.empty() && now - sent.front() > kPacingWindow) sent.pop_front();
    if (sent.size() >= kKeysPerPacingWindow) {
      const auto due = sent.front() + kPacingWindow;
      // The window is full: wait until its oldest key has left it. Waiting through waitFor keeps
      // all the screens read meanwhile.
      waitFor([&] { return std::chrono::steady_clock::now() > due; }, kPacingWindow);
      sent.pop_front();
    }
    at.type(std::string_view(&byte, 1));
    sent.push_back(std::chrono::steady_clock::now());
  }
}

// Enter is held back until each device joined so far says it is waiting; with no devices that
// holds at once.
void HostedTable::start() {
  waitUntil(
      [&] {
        return std::all_of(devices_.begin(), devices_.end(), [](const std::unique_ptr<GameTerminal>& device) {
          return device->terminal().showsText("Waiting for the host's game...");
        });
      },
      "every device waiting for the game");
  host_->type("\r");
  // The title, once the host has taken its terminal.
  waitUntil(
      [&] {
        const std::string shown = host_->screen();
        return host_->terminal().altScreen() && shown.find_first_not_of(" \n") != std::string::npos;
      },
      "the host's title");
  host_->type("x");
}

// The condition is tested before the deadline, so even a zero timeout tests it once, and what the
// last read brought is still looked at.
bool HostedTable::waitFor(const std::function<bool()>& condition, Millis timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // A condition that never holds makes each terminal read for its full 2 ms. All must be read in
    // turn, because a program whose terminal output nobody reads blocks once the buffer is full. A
    // round with three devices takes about 8 ms, and the timeout can be overrun by that much.
    host_->terminal().waitFor([] { return false; }, Millis(2));
    for (const auto& device : devices_) device->terminal().waitFor([] { return false; }, Millis(2));
  }
}

void HostedTable::waitUntil(const std::function<bool()>& condition, const std::string& what, Millis timeout) {
  if (!waitFor(condition, timeout)) fail("waited " + std::to_string(timeout.count()) + " ms for " + what);
}

void HostedTable::readFor(Millis duration) { waitFor([] { return false; }, duration); }

void HostedTable::fail(const std::string& what) const {
  std::string message = what + "\n" + host_->name() + " shows:\n" + host_->terminal().screenText();
  for (const auto& device : devices_) message += device->name() + " shows:\n" + device->terminal().screenText();
  throw std::runtime_error(message);
}

// Walks the common start of both texts and counts line ends: a first difference after two of them
// is in row 3. An empty result means the screens are equal.
std::string HostedTable::mirrorDifference(const GameTerminal& device) const {
  const std::string want = host_->screen();
  const std::string shown = device.screen();
  if (want == shown) return "";
  std::size_t at = 0;
  int row = 1;
  while (at < want.size() && at < shown.size() && want[at] == shown[at]) row += want[at++] == '\n' ? 1 : 0;
  const auto line = [](const std::string& text, int number) {
    std::size_t from = 0;
    for (int i = 1; i < number; ++i) from = text.find('\n', from) + 1;
    return text.substr(from, text.find('\n', from) - from);
  };
  return device.name() + " differs from the host at row " + std::to_string(row) + ":\n  host:   " + line(want, row) +
         "\n  device: " + line(shown, row);
}

bool HostedTable::allMirror() const {
  return std::all_of(devices_.begin(), devices_.end(),
                     [&](const std::unique_ptr<GameTerminal>& device) { return mirrorDifference(*device).empty(); });
}

TablePlay::TablePlay(HostedTable& table, int playerCount, std::vector<Person> people, unsigned choiceSeed)
    : table_(table), playerCount_(playerCount), people_(std::move(people)), choices_(choiceSeed) {}

// A name prompt is matched by player number, since the name is not typed yet; other prompts by the
// name in capitals, as the screen shows it, so "ann" owns ANN's die. Null means that nobody here
// plays that seat.
const Person* TablePlay::owner(const PromptSeen& prompt) const {
  for (const Person& person : people_) {
    std::string upper = person.name;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (prompt.kind == PromptSeen::Kind::Name ? person.player == prompt.player : upper == prompt.name) return &person;
  }
  return nullptr;
}

// A null terminal means that nobody types for this player, and until() then waits for the game to
// move on by itself.
void TablePlay::setPerson(int player, GameTerminal* at) {
  for (Person& person : people_) {
    if (person.player == player) person.at = at;
  }
}

// Answers prompts until `stop` accepts one or the game is over, and returns that prompt
// unanswered; a later call with another `stop` answers it. `stop` may be asked several times about
// one prompt, so it must not change anything. An empty `stop` plays to the end.
PromptSeen TablePlay::until(const std::function<bool(const PromptSeen&)>& stop) {
  constexpr int kMostPrompts = 4000;
  for (;;) {
    // prompts_ is kept between calls, so the limit holds for the whole play, not for one call.
    if (++prompts_ > kMostPrompts) table_.fail("no end after " + std::to_string(kMostPrompts) + " prompts");
    PromptSeen prompt;
    std::string difference;
    const bool ready = table_.waitFor(
        [&] {
          prompt = readPrompt(table_.host());
          if (prompt.kind == PromptSeen::Kind::None) return false;
          // A prompt that is wanted is returned even when no person owns it, but still not before
          // the devices mirror it.
          const bool wanted = stop && stop(prompt);
          // The computer's seats play without a key.
          if (!wanted && prompt.kind != PromptSeen::Kind::Count && prompt.kind != PromptSeen::Kind::GameOver) {
            const Person* person = owner(prompt);
            if (person == nullptr || person->at == nullptr) return false;
          }
          for (const auto& device : table_.devices()) {
            difference = table_.mirrorDifference(*device);
            if (!difference.empty()) return false;
          }
          return true;
        },
        kNetworkTimeout);
    if (!ready) {
      table_.fail("no prompt for a person with every device showing the host's screen; last seen " +
                  describe(prompt) + (difference.empty() ? "" : "; " + difference));
    }
    // The help text in row 2 shows that the board is up. F3 is sent once for the whole play.
    if (!soundOff_ && table_.host().rowHas(2, "F1-HELP")) {
      table_.host().pressFunctionKey(3);
      soundOff_ = true;
    }
    if (prompt.kind == PromptSeen::Kind::GameOver || (stop && stop(prompt))) return prompt;
    answer(prompt);
  }
}

void TablePlay::answer(const PromptSeen& prompt) {
  const Person* person = owner(prompt);
  const bool count = prompt.kind == PromptSeen::Kind::Count;
  if (!count && (person == nullptr || person->at == nullptr)) table_.fail("nobody to answer " + describe(prompt));
  GameTerminal& at = count ? table_.host() : *person->at;
  switch (prompt.kind) {
    case PromptSeen::Kind::Count:
      table_.type(at, std::to_string(playerCount_));
      break;
    case PromptSeen::Kind::Name:
      table_.type(at, person->name + "\r");
      break;
    case PromptSeen::Kind::Roll:
      table_.type(at, "r");
      break;
    case PromptSeen::Kind::Choice: {
      // A few steps of the blink where there is a choice, then Enter.
      std::uniform_int_distribution<int> spaces(0, prompt.choices ? 2 : 0);
      table_.type(at, std::string(static_cast<std::size_t>(spaces(choices_)), ' ') + "\r");
      break;
    }
    default:
      table_.fail("no answer to " + describe(prompt));
  }
  // Without this wait until() could read the same prompt again and answer it twice. A moment with
  // no prompt on the host's screen counts as a change too.
  table_.waitUntil([&] { return readPrompt(table_.host()) != prompt; }, "the host to take " + at.name() + "'s answer to " + describe(prompt));
}

}  // namespace quendarilo::e2e

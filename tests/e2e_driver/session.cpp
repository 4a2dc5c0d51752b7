/*
 * Plays whole games through a terminal, pressing keys and reading the screen, with a GameModel
 * kept in step beside the program. startGame() creates the model and runs the roll-off, which sets
 * the first seat; after that each turn is awaitRollPrompt(), rollDie() and finishTurn(), in that
 * order. These three pass the turn along in seat_, roll_ and otherSeat_. The chosen marble is
 * played in the model right after the keys are sent, and the next wait demands that the screen
 * catches up with it. A mismatch ends in fail(), which throws with the terminal's text and the
 * model's positions.
 */
#include "e2e_driver/session.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <sstream>
#include <stdexcept>

namespace quendarilo::e2e {

namespace {

constexpr char32_t kBoardCorner = U'\u250C';  // the board frame's top-left corner
constexpr std::array<const char*, 4> kPlaceLabels = {"1st - ", "2nd - ", "3rd - ", "4th - "};

std::string glyphText(char32_t glyph) { return encodeUtf8(std::u32string(1, glyph)); }

// What one console cell should show; `checked` false leaves it to other checks.
struct Want {
  char32_t glyph = U' ';
  int foreground = 7;
  int background = 0;
  bool checked = true;
};

// A 40 by 25 page of wanted cells. It starts as a copy of a stored page, put() then writes over
// the parts that change during a game, and difference() compares the result with the live view.
class Expected {
 public:
  explicit Expected(const PageDump& page) {
    for (int row = 1; row <= kRows; ++row) {
      for (int column = 1; column <= 40; ++column) {
        // The page must be 25 rows of at least 40 columns, since the indexes are not checked here.
        const int attribute = page.attributes[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
        Want& cell = at(row, column);
        cell.glyph = page.glyphs[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
        // An attribute of 0x1E, for example, gives foreground 14 on background 1.
        cell.foreground = attribute & 15;
        cell.background = (attribute >> 4) & 7;
        cell.checked = (attribute & 0x80) == 0;  // blinking cells come and go
      }
    }
  }

  Want& at(int row, int column) { return cells_[static_cast<std::size_t>((row - 1) * 40 + column - 1)]; }

  // Puts text on background 0 and makes its cells checked, even where the stored page blinks. The
  // text has to fit in the row, because a column above 40 would land in the next one.
  void put(int row, int column, std::u32string_view text, int foreground) {
    for (char32_t glyph : text) at(row, column++) = Want{glyph, foreground, 0, true};
  }

  // The first cell of the view that differs, as text; empty when none does.
  std::string difference(const ConsoleView& view) {
    for (int row = 1; row <= kRows; ++row) {
      for (int column = 1; column <= 40; ++column) {
        const pty::ScreenCell shown = view.cell(row, column);
        const pty::ScreenCell right = view.rightHalf(row, column);
        const int background = nearestTextColour(shown.backgroundRgb);
        const std::string place = "row " + std::to_string(row) + ", column " + std::to_string(column);
        // The second column of a cell continues its glyph or stays blank, or
        // holds it alone (a box's left side).
        const char32_t glyph = view.glyph(row, column);
        const char32_t second = right.glyph();
        // Runs before the `checked` test, so cells left to other checks still need a matching
        // second half. Horizontal lines are let through because they can fill the gap beside
        // another glyph, such as a corner.
        if ((second != U' ' && second != glyph && second != U'\u2500' && second != U'\u2550') ||
            nearestTextColour(right.backgroundRgb) != background) {
          return place + ": its second terminal column shows '" + glyphText(second) + "' next to '" +
                 glyphText(shown.glyph()) + "'";
        }
        Want want = at(row, column);
        if (!want.checked) continue;
        // Text in its own background colour cannot be seen, so a blank is wanted there. Only this
        // copy changes, not the stored cell.
        if (want.foreground == want.background) want.glyph = U' ';
        const int foreground = nearestTextColour(shown.foregroundRgb);
        if (glyph != want.glyph || background != want.background ||
            (want.glyph != U' ' && foreground != want.foreground)) {
          return place + ": expected '" + glyphText(want.glyph) + "' in colour " + std::to_string(want.foreground) +
                 " on " + std::to_string(want.background) + ", shows '" + glyphText(glyph) + "' in " +
                 std::to_string(foreground) + " on " + std::to_string(background);
        }
      }
    }
    return "";
  }

 private:
  std::array<Want, 40 * kRows> cells_{};
};

std::u32string repeat(char32_t glyph, int count) { return std::u32string(static_cast<std::size_t>(count), glyph); }

std::string upper(std::string text) {
  // The cast matters: toupper() is undefined for a negative char.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string describeMarbles(const BoardModel& board) {
  std::ostringstream text;
  for (int seat = 1; seat <= 4; ++seat) {
    text << "seat " << seat << ":";
    for (int marble = 1; marble <= 4; ++marble) text << ' ' << board.position(seat, marble);
    const auto census = board.census(seat);
    text << " (track " << census[0] << ", base " << census[1] << ", home " << census[2] << ")\n";
  }
  return text.str();
}

}  // namespace

std::string statusRow(const std::vector<std::pair<int, std::string>>& texts) {
  // The row stands for screen columns 2 to 38, so column 14 is index 12. Later texts overwrite
  // earlier ones: a name placed at 11 is cut after eight characters by a text at 19, which makes
  // the order of the pairs count.
  std::string row(37, ' ');
  for (const auto& [column, text] : texts) row.replace(static_cast<std::size_t>(column - 2), text.size(), text);
  return row;
}

GameSession::GameSession(const std::string& program, unsigned choiceSeed)
    : GameSession(std::vector<std::string>{program}, choiceSeed, pty::Options{}) {}

GameSession::GameSession(const std::vector<std::string>& command, unsigned choiceSeed, const pty::Options& options,
                         bool marks)
    : terminal_(command, options), choices_(choiceSeed), marks_(marks) {
  // Without the golden file the text is empty and parsePageDump() throws, so no session starts
  // without a board to compare with.
  setupBoard_ = parsePageDump(readFile(goldenFile("board")));
}

// Takes a seat's colour, not its number: seats 3 and 4 arrive here as 4 and 5.
char32_t seatMark(int colour) {
  switch (colour) {
    case 1: return U'\u2666';  // ♦
    case 2: return U'\u2663';  // ♣
    case 4: return U'\u2665';  // ♥
    case 5: return U'\u2660';  // ♠
    default: return U'\u25A0';
  }
}

void GameSession::fail(const std::string& what) const {
  std::string message = what + "\nthe terminal shows:\n" + terminal_.screenText();
  // Before startGame() has read the names there is no model to print.
  if (model_) message += "the model has\n" + describeMarbles(model_->board());
  throw std::runtime_error(message);
}

void GameSession::waitUntil(const std::function<bool()>& condition, const std::string& what, Millis timeout) {
  if (!terminal_.waitFor(condition, timeout)) fail("waited " + std::to_string(timeout.count()) + " ms for " + what);
}

void GameSession::pressFunctionKey(int number) {
  terminal_.pressKey(static_cast<VTermKey>(VTERM_KEY_FUNCTION(number)));
}

bool countQuestionShown(const ConsoleView& view) { return view.text(13, 9, 24) == "How many PLAYERS  (2-4)?"; }

// The place has to agree with the quit box that boardDifference() expects once the game has ended.
bool quitQuestionOnBoard(const ConsoleView& view) { return view.text(18, 24, 12) == "Quit  (Y/N)?"; }

// The member hides the free function of the same name, so the call needs its namespace.
bool GameSession::countQuestionShown() const { return e2e::countQuestionShown(view()); }

bool GameSession::quitQuestionOnBoard() const { return e2e::quitQuestionOnBoard(view()); }

void GameSession::skipTitle() {
  waitUntil(
      [&] {
        const std::string screen = terminal_.screenText();
        // Anything drawn at all counts as the title, whatever it says.
        return std::any_of(screen.begin(), screen.end(), [](char c) { return c != ' ' && c != '\n'; });
      },
      "the title");
  type("x");
}

void GameSession::startGame(const std::vector<std::string>& names) {
  waitUntil([&] { return countQuestionShown(); }, "the player count question");
  type(std::to_string(names.size()));
  std::vector<std::string> upperNames;
  for (std::size_t player = 0; player < names.size(); ++player) {
    const std::string prompt = "Enter name of player # " + std::to_string(player + 1);
    // The player number is part of the prompt, so the one just answered cannot pass for the next.
    // Waiting for the '>' as well keeps the name from being typed before its input line is there.
    waitUntil(
        [&] { return view().text(12, 9, static_cast<int>(prompt.size())) == prompt && view().glyph(14, 9) == U'>'; },
        "the prompt \"" + prompt + "\"");
    // Typed in lower case but kept in upper case by the model, so later screens match only if the
    // game shows names in capitals.
    type(lower(names[player]) + "\r");
    upperNames.push_back(upper(names[player]));
  }
  // Has to come before rollOff(), which takes its seats and names from the model.
  model_.emplace(static_cast<int>(names.size()), upperNames);
  rollOff();
}

// Returns 0 while no complete prompt is on screen. Both lines are compared over their full width,
// so leftovers of an earlier text or a half-drawn line do not count.
int GameSession::promptedSeat() const {
  const ConsoleView screen = view();
  if (screen.text(23, 2, 37) != statusRow({{14, "<Press any key>"}})) return 0;
  const std::string rollLine = screen.text(21, 2, 37);
  for (int seat : model_->seats()) {
    if (rollLine == statusRow({{13, model_->name(seat) + "'S"}, {23, "  Roll!"}})) return seat;
  }
  return 0;
}

namespace {

// The value of a roll-off line of this seat on a row, or 0.
int rollOffLine(const ConsoleView& screen, int row, const std::string& name) {
  // The name starts at column 11 and the text fills columns 19 to 30, which leaves the digit at
  // 31.
  if (screen.text(row, 11, static_cast<int>(name.size())) != name || screen.text(row, 19, 12) != " Rolled a   ") {
    return 0;
  }
  const char32_t digit = screen.glyph(row, 31);
  return digit >= U'1' && digit <= U'6' ? static_cast<int>(digit - U'0') : 0;
}

}  // namespace

// Lets the seats roll in order and notes each value, then works out the winner and compares it
// with the seat that opens. The last result may be gone before it is read, since the board
// replaces it; lastSeen records whether it was caught.
void GameSession::rollOff() {
  const std::vector<int>& seats = model_->seats();
  const int count = static_cast<int>(seats.size());
  std::vector<int> values(seats.size(), 0);
  bool lastSeen = false;
  for (int turn = 0; turn < count; ++turn) {
    const int seat = seats[static_cast<std::size_t>(turn)];
    const std::string& name = model_->name(seat);
    waitUntil([&] { return promptedSeat() == seat; }, "the roll-off prompt of " + name);
    if (turn == 0 && view().text(16, 3, 36) != "Roll the DICE to see who goes first!") fail("no roll-off heading");
    if (view().foreground(21, 13) != seatColour(seat)) fail(name + "'s roll-off prompt is not in the seat's colour");
    type("r");
    if (turn + 1 < count) {
      const int next = seats[static_cast<std::size_t>(turn + 1)];
      // Waits for the result and the next prompt together, so the next key is not sent too early.
      waitUntil([&] { return promptedSeat() == next && rollOffLine(view(), 19, name) != 0; },
                name + "'s roll-off result and the next prompt");
      values[static_cast<std::size_t>(turn)] = rollOffLine(view(), 19, name);
      continue;
    }
    waitUntil(
        [&] {
          lastSeen = view().rowHas(23, "will go first!");
          // Either the closing line is caught, or the board is already up with a roll prompt on
          // it.
          return lastSeen || (view().glyph(1, 1) == kBoardCorner && promptedSeat() != 0);
        },
        "the end of the roll-off");
  }

  int best = 0;
  int winner = 0;
  if (lastSeen) {
    // Each roll line has moved up two rows per later roll, one more at the end.
    for (int turn = 0; turn < count; ++turn) {
      const int seat = seats[static_cast<std::size_t>(turn)];
      // With three players the lines are on rows 14, 16 and 18.
      const int value = rollOffLine(view(), 18 - 2 * (count - 1 - turn), model_->name(seat));
      // Earlier values must still read as they did on row 19. The last seat has no earlier reading
      // to compare with.
      if (value == 0 || (turn + 1 < count && value != values[static_cast<std::size_t>(turn)])) {
        fail("the roll-off line of " + model_->name(seat) + " is missing or changed");
      }
      values[static_cast<std::size_t>(turn)] = value;
    }
  }
  for (int turn = 0; turn < count; ++turn) {
    // The strict comparison gives a tie to the seat that rolled first: 5, 5, 2 goes to the first
    // seat. An unseen last roll is still 0 and cannot win.
    if (values[static_cast<std::size_t>(turn)] > best) {
      best = values[static_cast<std::size_t>(turn)];
      winner = seats[static_cast<std::size_t>(turn)];
    }
  }
  if (lastSeen) {
    const std::string& name = model_->name(winner);
    // "Looks like " fills columns 4 to 14, so the name starts at 15 and the rest follows straight
    // after it.
    const int after = 15 + static_cast<int>(name.size());
    if (view().text(23, 4, 11) != "Looks like " || view().text(23, after, 15) != " will go first!") {
      fail("the roll-off does not name " + name);
    }
  }

  waitUntil([&] { return view().glyph(1, 1) == kBoardCorner && promptedSeat() != 0 && boardDifference().empty(); },
            "the board with every marble in its base and the first roll prompt");
  firstSeat_ = promptedSeat();
  seat_ = firstSeat_;
  lastTurn_ = "the roll-off";
  // Without the last roll seen, its seat or the best of the others may open.
  const bool fits = lastSeen ? firstSeat_ == winner : (firstSeat_ == winner || firstSeat_ == seats.back());
  if (!fits)
    fail("the roll-off rolls " + std::to_string(best) + " best, but seat " + std::to_string(firstSeat_) + " opens");
}

// Returns 0 until both the roll line and one of the three known prompts are complete, so a screen
// caught halfway through drawing is not taken for a roll.
int GameSession::rolledValue(int seat) const {
  const ConsoleView screen = view();
  const std::string line = screen.text(21, 2, 37);
  // Index 29 is column 31. The length test comes first because a row holding glyphs of several
  // bytes is not 37 bytes long.
  const char digit = line.size() == 37 ? line[29] : ' ';
  if (digit < '1' || digit > '6') return 0;
  if (line != statusRow({{11, model_->name(seat)}, {19, " Rolled a  "}, {30, std::string(" ") + digit}})) return 0;
  const std::string prompt = screen.text(23, 2, 37);
  for (const std::pair<int, std::string>& known : std::vector<std::pair<int, std::string>>{
           {8, "You have no possible move!"}, {14, "<Enter to move>"}, {3, "<Spacebar to choose / Enter to move>"}}) {
    if (prompt == statusRow({known})) return digit - '0';
  }
  return 0;
}

std::string GameSession::boardDifference(bool gameEnded) const {
  Expected expected(setupBoard_);
  // The roll and prompt lines are checked where a turn reads them.
  for (int column = 2; column <= 38; ++column) {
    // Left out because the texts on these two rows change within a turn.
    expected.at(21, column).checked = false;
    expected.at(23, column).checked = false;
  }
  const BoardModel& board = model_->board();
  for (int cell = 1; cell <= kCellCount; ++cell) {
    const auto [row, column] = cellPlace(cell);
    const CellLook look = board.look(cell);
    // Empty cells use the same square in colour 7, so only a square in another colour is a marble
    // and may become a suit sign.
    const bool marble = look.glyph == U'\u25A0' && look.foreground != 7;
    expected.put(row, column, std::u32string(1, marks_ && marble ? seatMark(look.foreground) : look.glyph),
                 look.foreground);
  }
  const std::vector<int>& places = model_->places();
  // The standings box appears once the first seat has finished.
  if (!places.empty()) {
    expected.put(5, 20, U"\u2554\u2550\u2550", 3);
    expected.put(5, 23, U" {", 3);
    expected.put(5, 25, U" Standings", 15);
    // The pieces of the top edge are 3, 2, 10 and 5 wide, 20 columns from 20 to 39, the same as
    // the rows below.
    expected.put(5, 35, U" } \u2550\u2557", 3);
    for (int row = 6; row <= 14; ++row) {
      expected.put(row, 20, U"\u2551" + repeat(U' ', 18) + U"\u2551", 3);
    }
    expected.put(15, 20, U"\u255A" + repeat(U'\u2550', 18) + U"\u255D", 3);
    for (std::size_t place = 0; place < places.size(); ++place) {
      const std::string line = kPlaceLabels[place] + model_->name(places[place]);
      // Places go on rows 7, 9, 11 and 13, each in its seat's colour.
      expected.put(7 + 2 * static_cast<int>(place), 22, decodeUtf8(line), seatColour(places[place]));
    }
  }
  if (gameEnded) {
    expected.put(17, 20, U"\u2554" + repeat(U'\u2550', 18) + U"\u2557", 3);
    expected.put(18, 20, U"\u2551" + repeat(U' ', 18) + U"\u2551", 3);
    expected.put(18, 24, U"Quit  (Y/N)?", 15);
    expected.put(19, 20, U"\u255A" + repeat(U'\u2550', 18) + U"\u255D", 3);
  }
  return expected.difference(view());
}

// The real check of the previous turn: the prompt must belong to the seat the model named, and the
// whole board must match the model's position.
void GameSession::awaitRollPrompt() {
  std::string difference;
  const bool ready = terminal_.waitFor(
      [&] {
        if (promptedSeat() != seat_) return false;
        // Compared only once the right prompt is up. If it never comes, the text stays empty and
        // the message leaves out the board part.
        difference = boardDifference();
        return difference.empty();
      },
      kScreenTimeout);
  if (!ready) {
    fail("no roll prompt of " + model_->name(seat_) + " with the board as the model has it after " + lastTurn_ +
         (difference.empty() ? "" : "; the board differs at " + difference));
  }
  if (view().foreground(21, 13) != seatColour(seat_)) fail("the roll prompt is not in the seat's colour");
}

int GameSession::rollDie() {
  constexpr int kMostRolls = 5000;
  // Counts over the whole session, so a game that goes round without finishing stops here with a
  // message.
  if (++rolls_ > kMostRolls) fail("no end after " + std::to_string(kMostRolls) + " rolls");
  type("r");
  roll_ = 0;
  otherSeat_ = 0;
  waitUntil(
      [&] {
        roll_ = rolledValue(seat_);
        otherSeat_ = roll_ == 0 ? promptedSeat() : 0;
        // The old prompt may still be on screen after the key, so this seat's own prompt does not
        // count as an answer.
        return roll_ != 0 || (otherSeat_ != 0 && otherSeat_ != seat_);
      },
      model_->name(seat_) + "'s roll");
  if (roll_ == 0) {
    // The next seat's prompt came first: the roll had no possible move.
    ++rollsUnseen_;
    // Which value was rolled is unknown, but any roll without a move does the same to the model:
    // even a 6 passes the turn on. The lowest such value stands in; if there is none, the turn
    // should not have passed.
    for (int value = 1; value <= 6 && roll_ == 0; ++value) {
      if (model_->board().movableCount(seat_, value) == 0) roll_ = value;
    }
    if (roll_ == 0) fail("the turn passed on although every roll could move a marble of seat " + std::to_string(seat_));
    // Tells the caller that the roll was not seen, although roll_ now holds a value for
    // finishTurn().
    return 0;
  }
  const int movable = model_->board().movableCount(seat_, roll_);
  const std::string prompt = view().text(23, 2, 37);
  // The prompt must fit the model's count: none, exactly one, or a choice.
  const std::string expected = movable == 0   ? statusRow({{8, "You have no possible move!"}})
                               : movable == 1 ? statusRow({{14, "<Enter to move>"}})
                                              : statusRow({{3, "<Spacebar to choose / Enter to move>"}});
  if (prompt != expected) {
    fail("after a roll of " + std::to_string(roll_) + " the model has " + std::to_string(movable) +
         " movable marbles, the prompt line says \"" + prompt + "\"");
  }
  // Column 11 begins the name and column 31 is the digit.
  if (view().foreground(21, 11) != seatColour(seat_) || view().foreground(21, 31) != seatColour(seat_)) {
    fail("the roll line is not in the seat's colour");
  }
  return roll_;
}

bool GameSession::finishTurn() {
  int marble = 0;
  if (otherSeat_ == 0 && model_->board().movableCount(seat_, roll_) > 0) {
    const int movable = model_->board().movableCount(seat_, roll_);
    // With a single movable marble one space may still be pressed; the offer then comes back to
    // the same marble.
    std::uniform_int_distribution<int> spaces(0, movable > 1 ? 2 : 1);
    const int pressed = spaces(choices_);
    marble = model_->offeredMarble(seat_, roll_, pressed);
    type(std::string(static_cast<std::size_t>(pressed), ' ') + "\r");
    // Written before playTurn(), while position() still gives the cell the marble leaves.
    lastTurn_ = "a roll of " + std::to_string(roll_) + " and " + std::to_string(pressed) + " spaces, moving marble " +
                std::to_string(marble) + " from cell " + std::to_string(model_->board().position(seat_, marble));
  } else {
    lastTurn_ = "a roll of " + std::to_string(roll_) + " with no move";
  }
  // Throws if the marble does not fit the roll; both branches above keep to that, with 0 when
  // nothing can move.
  const int next = model_->playTurn(seat_, roll_, marble);
  // When the next prompt was already seen during the roll, the model must name the same seat. This
  // also catches a prompt after the model's game is over.
  if (otherSeat_ != 0 && otherSeat_ != next) fail("seat " + std::to_string(otherSeat_) + " rolls out of turn");
  if (next != 0) {
    seat_ = next;
    return true;
  }
  std::string difference;
  const bool ended = terminal_.waitFor(
      [&] {
        // After the last turn no roll prompt follows, so the final board is checked here, with the
        // quit box on top.
        if (!quitQuestionOnBoard()) return false;
        difference = boardDifference(true);
        return difference.empty();
      },
      kScreenTimeout);
  if (!ended) {
    fail("no quit question under the final standings after " + lastTurn_ +
         (difference.empty() ? "" : "; the board differs at " + difference));
  }
  return false;
}

void GameSession::playToTheEnd() {
  do {
    awaitRollPrompt();
    // The result can be ignored, because finishTurn() reads roll_ and otherSeat_.
    rollDie();
  } while (finishTurn());
}

}  // namespace quendarilo::e2e

// The title sequence: the title word's letters fly in and settle on row 10,
// the credits scroll up from the bottom, and a last line stands alone. The
// letters are worked out from the word; the credits are a table of steps.
//
// A once-a-second timer trap watches the keyboard the whole time; a key ends
// the sequence wherever it is (titleSkipCheck leaves by TitleSkipped, which
// the program entry catches). All waits count pacing units, the same unit as
// the game's pauses.
#include <string>

#include "state/game.h"

namespace quendarilo {

namespace {

constexpr int kTitleColour = Yellow;
constexpr int kTitleRow = 10;
constexpr int kRiseColumn = 20;
constexpr int kMaxTitleLength = 20;
constexpr long kRisePause = 18;
constexpr long kSlidePause = 13;
constexpr long kCreditPause = 50;
constexpr long kLongPause = 800;

void putAt(machine::Machine& machine, int row, int column, const std::string& text) {
  machine.locate(row, column);
  machine.printText(text);
}

// Each letter rises up column 20 to the title row, then slides to its place.
// Letters come alternately from the front and the back of the word, so it
// fills from both ends towards the middle and no letter crosses a placed one.
void flyInLetters(machine::Machine& machine, const std::string& word) {
  const int length = static_cast<int>(word.size());
  int leftTarget = 21 - 2 * (length / 2);
  int rightTarget = leftTarget + 2 * length - 2;
  int frontIndex = 0;
  int backIndex = length + 1;
  int fromBack = 0;
  machine.setColor(kTitleColour);
  for (int i = 0; i < length; ++i) {
    int target = 0;
    std::string letter;
    if (fromBack == 0) {
      target = leftTarget;
      ++frontIndex;
      letter = word.substr(static_cast<std::size_t>(frontIndex - 1), 1);
    } else {
      target = rightTarget;
      --backIndex;
      letter = word.substr(static_cast<std::size_t>(backIndex - 1), 1);
    }
    for (int row = 24; row >= kTitleRow; --row) {
      putAt(machine, row, kRiseColumn, letter);
      machine.pauseUnits(kRisePause);
      putAt(machine, row, kRiseColumn, " ");
    }
    const int step = target < kRiseColumn ? -1 : 1;
    for (int column = kRiseColumn;; column += step) {
      putAt(machine, kTitleRow, column, letter);
      machine.pauseUnits(kSlidePause);
      if (column == target) break;
      putAt(machine, kTitleRow, column, " ");
    }
    if (fromBack == 0) {
      leftTarget += 2;
    } else {
      rightTarget -= 2;
    }
    fromBack = 1 - fromBack;
  }
}

// One step of the credits, in the order the machine is told.
struct CreditStep {
  enum class Kind {
    Colour,       // value: the foreground from now on
    Pause,        // value: pacing units
    Put,          // text at row, column
    Line,         // text at row, column, then a new line
    Text,         // text where the cursor is
    Newline,      //
    Scroll,       // value: rows the page moves up from the bottom row
    RiseTenRows,  // ten rows up, a credit pause before each
    Clear,        //
  };
  Kind kind;
  long value = 0;
  int row = 0;
  int column = 0;
  const char* text = "";
};

constexpr CreditStep colour(int value) { return {CreditStep::Kind::Colour, value}; }
constexpr CreditStep pause(long units) { return {CreditStep::Kind::Pause, units}; }
constexpr CreditStep put(int row, int column, const char* words) {
  return {CreditStep::Kind::Put, 0, row, column, words};
}
constexpr CreditStep line(int row, int column, const char* words) {
  return {CreditStep::Kind::Line, 0, row, column, words};
}
constexpr CreditStep text(const char* words) { return {CreditStep::Kind::Text, 0, 0, 0, words}; }
constexpr CreditStep newline() { return {CreditStep::Kind::Newline}; }
constexpr CreditStep scroll(int rows) { return {CreditStep::Kind::Scroll, rows}; }
constexpr CreditStep riseTenRows() { return {CreditStep::Kind::RiseTenRows}; }
constexpr CreditStep clear() { return {CreditStep::Kind::Clear}; }

// The credits: each name rises from the bottom row and scrolls up out of
// view before the next; the last line stands alone.
constexpr CreditStep kCredits[] = {
    colour(LightGrey), pause(kLongPause / 2 + 1), line(15, 17, "by"), colour(Green), line(17, 19, "BRINDLE WORKS"),
    colour(LightGrey),

    pause(kLongPause), scroll(3), pause(kCreditPause), line(24, 17, "Written by"), pause(kCreditPause), colour(Blue),
    scroll(2), pause(kCreditPause), line(24, 19, "Dorn V. Hale"), colour(LightGrey), riseTenRows(),

    pause(kLongPause), put(24, 17, "Music by "), colour(Yellow), text("KESTREL SOUND"), newline(), colour(LightGrey),
    pause(kCreditPause), scroll(2), pause(kCreditPause), put(24, 19, "with "), colour(Blue), text("Mira Tallow"),
    newline(), colour(LightGrey), riseTenRows(),

    pause(kLongPause), line(24, 17, "Assisted by"), colour(Magenta), pause(kCreditPause), scroll(2),
    pause(kCreditPause), line(24, 19, "Edda P. Varnum-Hale"), colour(LightGrey), riseTenRows(),

    pause(kLongPause), clear(), colour(LightGrey), line(10, 14, "May the best player win!"),

    pause(kLongPause), clear(),
};

void rollCredits(machine::Machine& machine) {
  // A scroll moves the whole page up from the bottom row.
  const auto scrollRows = [&machine](long rows) {
    machine.locate(25, 1);
    for (long i = 0; i < rows; ++i) machine.printNewline();
  };
  for (const CreditStep& step : kCredits) {
    switch (step.kind) {
      case CreditStep::Kind::Colour:
        machine.setColor(static_cast<int>(step.value));
        break;
      case CreditStep::Kind::Pause:
        machine.pauseUnits(step.value);
        break;
      case CreditStep::Kind::Put:
        putAt(machine, step.row, step.column, step.text);
        break;
      case CreditStep::Kind::Line:
        putAt(machine, step.row, step.column, step.text);
        machine.printNewline();
        break;
      case CreditStep::Kind::Text:
        machine.printText(step.text);
        break;
      case CreditStep::Kind::Newline:
        machine.printNewline();
        break;
      case CreditStep::Kind::Scroll:
        scrollRows(step.value);
        break;
      case CreditStep::Kind::RiseTenRows:
        for (int i = 0; i < 10; ++i) {
          machine.pauseUnits(kCreditPause);
          scrollRows(1);
        }
        break;
      case CreditStep::Kind::Clear:
        machine.clearPage();
        break;
    }
  }
}

}  // namespace

void Game::playTitle() {
  machine.setTextMode();
  machine.setTextWidth(40);  // also blanks every page
  machine.hideFunctionKeyLabels();
  machine.onTimer(1, [this] { titleSkipCheck(); });
  machine.timerOn();

  // The letters sit in every other column of 40, so 20 is the most there is room for.
  if (titleWord.size() > static_cast<std::size_t>(kMaxTitleLength)) {
    machine.clearPage();
    machine.locate(10, 9);
    machine.printText("NAME OF PROGRAM TO LONG");
    machine.printNewline();
    machine.endProgram();
  }

  flyInLetters(machine, titleWord);
  rollCredits(machine);
  machine.timerOff();
}

void Game::titleSkipCheck() {
  // Only the first waiting key is taken; any typed after it stay for setup.
  if (machine.pollKey().empty()) return;
  machine.timerOff();
  throw TitleSkipped{};
}

}  // namespace quendarilo

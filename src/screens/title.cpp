// The title sequence: the title word's letters fly in and settle on row 10,
// the credits scroll up from the bottom, and a last line stands alone.
//
// A once-a-second timer trap watches the keyboard the whole time; a key ends
// the sequence wherever it is (titleSkipCheck leaves by TitleSkipped, which
// the program entry catches). All waits count pacing units, the same unit as
// the game's pauses.
#include <string>

#include "state/game.h"

namespace quendarilo {

namespace {

constexpr int kTitleColour = 14;
constexpr int kTitleRow = 10;
constexpr int kRiseColumn = 20;
constexpr int kMaxTitleLength = 20;
constexpr long kRisePause = 18;
constexpr long kSlidePause = 13;
constexpr long kCreditPause = 50;
constexpr long kLongPause = 800;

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

  const auto pauseRounds = [this](long rounds) { machine.pauseUnits(rounds); };
  const auto putAt = [this](int row, int column, const std::string& text) {
    machine.locate(row, column);
    machine.printText(text);
  };

  // Letters come alternately from the front and the back of the word, so it
  // fills from both ends towards the middle and no letter crosses a placed one.
  const int length = static_cast<int>(titleWord.size());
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
      letter = titleWord.substr(static_cast<std::size_t>(frontIndex - 1), 1);
    } else {
      target = rightTarget;
      --backIndex;
      letter = titleWord.substr(static_cast<std::size_t>(backIndex - 1), 1);
    }
    for (int row = 24; row >= kTitleRow; --row) {
      putAt(row, kRiseColumn, letter);
      pauseRounds(kRisePause);
      putAt(row, kRiseColumn, " ");
    }
    const int step = target < kRiseColumn ? -1 : 1;
    for (int column = kRiseColumn;; column += step) {
      putAt(kTitleRow, column, letter);
      pauseRounds(kSlidePause);
      if (column == target) break;
      putAt(kTitleRow, column, " ");
    }
    if (fromBack == 0) {
      leftTarget += 2;
    } else {
      rightTarget -= 2;
    }
    fromBack = 1 - fromBack;
  }

  // The credits. A scroll moves the whole page up from the bottom row.
  const auto scroll = [this](int rows) {
    machine.locate(25, 1);
    for (int i = 0; i < rows; ++i) machine.printNewline();
  };
  const auto line = [this, &putAt](int row, int column, const std::string& text) {
    putAt(row, column, text);
    machine.printNewline();
  };
  const auto riseTenRows = [&] {
    for (int i = 0; i < 10; ++i) {
      pauseRounds(kCreditPause);
      scroll(1);
    }
  };

  machine.setColor(7);
  pauseRounds(kLongPause / 2 + 1);
  line(15, 17, "by");
  machine.setColor(2);
  line(17, 19, "BRINDLE WORKS");
  machine.setColor(7);

  pauseRounds(kLongPause);
  scroll(3);
  pauseRounds(kCreditPause);
  line(24, 17, "Written by");
  pauseRounds(kCreditPause);
  machine.setColor(1);
  scroll(2);
  pauseRounds(kCreditPause);
  line(24, 19, "Dorn V. Hale");
  machine.setColor(7);
  riseTenRows();

  pauseRounds(kLongPause);
  putAt(24, 17, "Music by ");
  machine.setColor(14);
  machine.printText("KESTREL SOUND");
  machine.printNewline();
  machine.setColor(7);
  pauseRounds(kCreditPause);
  scroll(2);
  pauseRounds(kCreditPause);
  putAt(24, 19, "with ");
  machine.setColor(1);
  machine.printText("Mira Tallow");
  machine.printNewline();
  machine.setColor(7);
  riseTenRows();

  pauseRounds(kLongPause);
  line(24, 17, "Assisted by");
  machine.setColor(5);
  pauseRounds(kCreditPause);
  scroll(2);
  pauseRounds(kCreditPause);
  line(24, 19, "Edda P. Varnum-Hale");
  machine.setColor(7);
  riseTenRows();

  pauseRounds(kLongPause);
  machine.clearPage();
  machine.setColor(7);
  line(10, 14, "May the best player win!");

  pauseRounds(kLongPause);
  machine.clearPage();
  machine.timerOff();
}

void Game::titleSkipCheck() {
  // Only the first waiting key is taken; any typed after it stay for setup.
  if (machine.pollKey().empty()) return;
  machine.timerOff();
  throw TitleSkipped{};
}

}  // namespace quendarilo

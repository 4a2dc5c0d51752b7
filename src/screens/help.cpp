// The help page and its key, F1.
//
// The help page lives on its own page, drawn in advance and redrawn by every
// option change, so F1 only flips to it. Handlers never draw on the board
// page while a game goes on: putting the board back is selecting page 0.
// Only the help page lets other handlers (F3 to F7) run on top of it.
#include <string>

#include "screens/keep_message.h"
#include "state/game.h"

namespace quendarilo {

namespace {

constexpr int kKeyColumn = 4;

struct KeyLineColours {
  int text;
  int key;
  int value;
};

}  // namespace

void Game::drawHelpPage() {
  KeepMessage keep(state);
  if (state.helpShowing == 0) {
    if (state.helpBuilt == 0) {
      state.helpBuilt = 1;
      machine.selectPages(helpPage, coverPage);
    } else {
      machine.selectPages(helpPage, boardPage);
    }
    machine.setColor(Magenta);
    FrameParams frame{.screenWidth = 40, .width = 38, .height = 22};
    drawCentredFrame(frame);
    const int right = frame.left + frame.width - 1;
    for (int row : {4, 21}) {
      machine.locate(row, frame.left);
      machine.printText(charText(machine::kDoubleLeftTee));
      machine.printText(
          std::string(static_cast<std::size_t>(frame.width - 2), static_cast<char>(machine::kDoubleHorizontal)));
      machine.locate(row, right);
      machine.printText(charText(machine::kDoubleRightTee));
    }
    machine.setColor(Red);
    state.msgRow = 3;
    state.msg = "{ H E L P }";
    showCentred();
    machine.setColor(LightGrey);
    state.msgRow = kHelpFootRow;
    state.msg = kPageFootHint;
    showCentred();
  }

  const KeyLineColours plain{LightGrey, Yellow, White};
  // With all sound off the three single switches stay listed, greyed.
  const KeyLineColours switches = state.soundDisabled == 1 ? KeyLineColours{DarkGrey, DarkGrey, DarkGrey} : plain;

  const auto keyLine = [this](int row, const char* key, const char* description, KeyLineColours colours) {
    machine.locate(row, kKeyColumn);
    machine.setColor(colours.text);
    machine.printText("<");
    machine.setColor(colours.key);
    machine.printText(key);
    machine.setColor(colours.text);
    machine.printText(description);
  };
  // A set option shows "[" and its longer value; a cleared one " [" and the
  // shorter one, so both end in the same column.
  const auto value = [this](int option, const char* whenSet, const char* whenCleared, KeyLineColours colours) {
    machine.setColor(colours.text);
    machine.printText(option == 1 ? "[" : " [");
    machine.setColor(colours.value);
    machine.printText(option == 1 ? whenSet : whenCleared);
    machine.setColor(colours.text);
    machine.printText("]");
  };

  keyLine(7, "F1", ">  - Help screen", plain);
  keyLine(8, "F2", ">  - New game", plain);
  keyLine(9, "F3", ">  - Sound is       ", plain);
  value(state.soundDisabled, "DISABLED", "ENABLED", plain);
  keyLine(10, "F4", ">  - Dice sound          ", switches);
  value(state.diceSoundOff, "OFF", "ON", switches);
  keyLine(11, "F5", ">  - Marble sound        ", switches);
  value(state.marbleSoundOff, "OFF", "ON", switches);
  keyLine(12, "F6", ">  - Error sound         ", switches);
  value(state.errorSoundOff, "OFF", "ON", switches);
  keyLine(13, "F7", ">  - Instructions", plain);
  keyLine(14, "F8", ">  -                   ", plain);
  keyLine(15, "F9", ">  -                   ", plain);
  keyLine(16, "F10", "> - Quit the game", plain);

  if (state.helpShowing == 0) machine.selectPages(boardPage, boardPage);
}

void Game::onHelpKey() {
  screenKeysOff();
  state.helpShowing = 1;
  machine.selectPages(helpPage, helpPage);
  // Only a key pressed while the page is up closes it. F3 to F7 keep their
  // traps, so their handlers run on top of the page instead of closing it.
  emptyKeyboard();
  while (machine.pollKey().empty()) {
  }
  machine.selectPages(boardPage, boardPage);
  state.helpShowing = 0;
  screenKeysOn();
}

}  // namespace quendarilo

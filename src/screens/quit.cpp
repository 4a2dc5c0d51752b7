// The quit question, the thank-you box and the closing notice.
//
// During play the question gets a page of its own, so "N" puts the game back
// by showing the board again. After a game it is asked on the board itself,
// below the standings. "Y" ends the program through endProgram, which unwinds
// to main; nothing here exits.
#include <array>
#include <string>
#include <string_view>

#include "screens/keep_message.h"
#include "state/game.h"

namespace quendarilo {

namespace {

struct NoticeLine {
  int colour;
  int row;
  std::string_view text;
};

// Lines with no text keep their slots in the notice and show nothing. The
// address block is 22 characters a line so it starts in one column.
constexpr std::array<NoticeLine, 14> kClosingNotice{{
    {Yellow, 4, "Q U E N D A R I L O"},
    {LightGrey, 6, ""},
    {LightGrey, 8, ""},
    {LightGrey, 10, "Version 1.0  December 2026"},
    {LightGrey, 11, ""},
    {LightGrey, 12, ""},
    {LightGrey, 13, ""},
    {LightGrey, 14, ""},
    {LightGrey, 15, ""},
    {LightGrey, 17, "Please write to:\t     "},
    {LightGrey, 19, "Dorn V. Hale          "},
    {LightGrey, 20, "12 Larkspur Row       "},
    {LightGrey, 21, "Eastbridge 40471      "},
    {White, kClosingFootRow, " << Press any key >> "},
}};
static_assert(kClosingNotice.back().row == kClosingFootRow &&
              kClosingNotice.back().text.find(kPageFootHint) != std::string_view::npos);

constexpr std::array<int, 5> kThankYouColours{Magenta, Red, Cyan, Green, Blue};

}  // namespace

void Game::askQuit() {
  KeepMessage keep(state);
  allKeysOff();
  if (state.afterGame == 0) {
    showQuestionPage(Red, 16, kQuitQuestion);
  } else {
    machine.setColor(LightGrey, Black);
    machine.locate(kKeyHintRow, kKeyHintColumn);
    machine.printText(kKeyHint);
    FrameParams frame{.width = 20, .height = 3, .top = kAfterGameQuestionRow - 1, .left = 20};
    machine.setColor(Cyan);
    drawFrame(frame);
    machine.setColor(White, Black);
    machine.locate(kAfterGameQuestionRow, kAfterGameQuestionColumn);
    machine.printText(kQuitQuestion);
  }

  const std::string answer = waitYesNo();
  machine.clearPage();
  if (!isYes(answer)) {
    machine.selectPages(boardPage, boardPage);
    allKeysOn();
    return;
  }

  // Every page used is wiped while the blank question page is shown.
  for (int page : {helpPage, coverPage, boardPage}) {
    machine.selectPages(page, dialogPage);
    machine.clearPage();
  }
  machine.setTextWidth(80);
  machine.selectPages(1, 0);
  machine.clearPage();
  bool firstPass = true;
  for (int colour : kThankYouColours) {
    machine.setColor(colour, Black);
    FrameParams frame{.screenWidth = 80, .width = 54, .height = 5};
    drawCentredFrame(frame);
    machine.setColor(White, Black);
    state.msgRow = 13;
    state.msg = "T h a n k    y o u    f o r    p l a y i n g !";
    showCentredWide();
    if (firstPass) machine.selectPages(1, 1);
    firstPass = false;
  }
  machine.selectPages(0, 1);
  showClosingNotice();
  machine.selectPages(0, 0);
  machine.setTextWidth(80);
  machine.clearPage();
  machine.endProgram();
}

void Game::showClosingNotice() {
  machine.selectPages(0, 1);
  machine.setColor(Magenta);
  FrameParams frame{.screenWidth = 80, .width = 80, .height = 22};
  drawCentredFrame(frame);
  // The thank-you box stays up a moment longer while the notice is drawn.
  machine.pauseUnits(250);
  for (const NoticeLine& line : kClosingNotice) {
    machine.setColor(line.colour);
    machine.locate(line.row, 40 - static_cast<int>(line.text.size()) / 2);
    machine.printText(line.text);
  }
  machine.selectPages(0, 0);
  // A key pressed while the thank-you box was up does not skip the notice.
  emptyKeyboard();
  while (machine.pollKey().empty()) {
  }
}

}  // namespace quendarilo

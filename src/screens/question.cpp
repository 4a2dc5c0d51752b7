// The page of the yes/no questions that F2 and F10 ask during play: a frame
// and its question on the dialog page, which the caller blanks again once
// answered.
#include "state/game.h"

namespace quendarilo {

void Game::showQuestionPage(int frameColour, int frameWidth, std::string_view question) {
  // Drawn while the board stays in view, then shown whole.
  machine.selectPages(dialogPage, boardPage);
  machine.setColor(frameColour, Black);
  FrameParams frame{.screenWidth = 40, .width = frameWidth, .height = 5};
  drawCentredFrame(frame);
  machine.setColor(White, Black);
  state.msgRow = kQuestionRow;
  state.msg = question;
  showCentred();
  machine.selectPages(dialogPage, dialogPage);
}

}  // namespace quendarilo

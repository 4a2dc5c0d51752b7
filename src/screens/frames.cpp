// Every border of every screen: an outline of line-drawing characters,
// drawn one character at a time so a frame drawn in view shows as a sweep.
#include <string>

#include "state/game.h"

namespace quendarilo {

void Game::printCharAt(int row, int column, int code) {
  machine.locate(row, column);
  machine.printText(charText(code));
}

void Game::drawFrame(const FrameParams& frame) {
  const int bottom = frame.top + frame.height - 1;
  const int right = frame.left + frame.width - 1;
  printCharAt(frame.top, frame.left, frame.topLeft);
  for (int column = frame.left + 1; column <= right - 1; ++column) printCharAt(frame.top, column, frame.horizontal);
  printCharAt(frame.top, right, frame.topRight);
  for (int row = frame.top + 1; row <= bottom - 1; ++row) {
    printCharAt(row, frame.left, frame.vertical);
    printCharAt(row, right, frame.vertical);
  }
  printCharAt(bottom, frame.left, frame.bottomLeft);
  for (int column = frame.left + 1; column <= right - 1; ++column) printCharAt(bottom, column, frame.horizontal);
  printCharAt(bottom, right, frame.bottomRight);
  machine.locate(1, 1);
}

void Game::drawCentredFrame(FrameParams& frame) {
  frame.setGlyphs(machine::kDoubleLineBox);
  frame.top = 13 - frame.height / 2;
  frame.left = frame.screenWidth / 2 + 1 - frame.width / 2;
  drawFrame(frame);
}

}  // namespace quendarilo

// The board tables loaded into the game state, and the board page drawn while
// they load: each cell is drawn as soon as its place is known, each marble as
// soon as its base cell is. The board page is drawn whole only here, once per
// game; after that only single cells change.
#include <cassert>
#include <string>

#include "state/board_tables.h"
#include "state/game.h"

namespace quendarilo {

namespace {

// The three sides of a seat's home column that do not face its entry square.
struct HomeFrame {
  int colour;
  bool vertical;  // the column runs down the screen (seats 1 and 3)
  int first;      // first row (vertical) or column of the two side walls
  int last;
  int sideA;  // the two side walls: columns (vertical) or rows
  int sideB;
  int closingRow;
  int closingColumn;
};

// The colours equal the seat colours but are fixed: the frames are part of
// the board's picture, not of the seats.
constexpr HomeFrame kHomeFrames[] = {
    {Blue, true, 4, 8, 9, 11, 8, 10},
    {Green, false, 12, 16, 9, 11, 10, 12},
    {Red, true, 12, 16, 9, 11, 12, 10},
    {Magenta, false, 4, 8, 9, 11, 10, 8},
};

constexpr int kStatusDividerRow = 22;

}  // namespace

void Game::loadColourTable() {
  assert(state.seatCount <= kSeats);
  for (int seat = 1; seat <= state.seatCount; ++seat) state.seatColour[seat] = board::kColourTable[seat - 1];
}

void Game::drawBoard() {
  assert(state.seatCount <= kSeats && state.marbleCount <= kMarbles);
  GameState& s = state;

  machine.setColor(std::nullopt, Black);
  machine.clearPage();
  machine.setColor(LightGrey, Black);

  FrameParams boardFrame{.width = 19, .height = 19, .top = 1, .left = 1};
  boardFrame.setGlyphs(machine::kSingleLineBox);
  drawFrame(boardFrame);

  machine.setColor(DarkGrey, Black);
  for (int row = kBoardFieldFirst; row <= kBoardFieldLast; ++row) {
    for (int column = kBoardFieldFirst; column <= kBoardFieldLast; ++column) printCharAt(row, column, kBlockChar);
  }

  // Every cell first shows as an empty hole.
  machine.setColor(LightGrey, Black);
  for (int cell = 1; cell <= kCells; ++cell) {
    const board::GridPlace place = board::kCellCoordinateTable[static_cast<std::size_t>(cell - 1)];
    s.cellScreen[cell] = {place.row + board::kGridToScreen, place.column + board::kGridToScreen};
    printCharAt(s.cellScreen[cell].row, s.cellScreen[cell].column, kMarbleChar);
  }

  // All sixteen marbles, also those of seats nobody will play: the player
  // count is asked only later.
  std::size_t next = 0;
  for (int seat = 1; seat <= s.seatCount; ++seat) {
    for (int marble = 1; marble <= s.marbleCount; ++marble) {
      const int cell = board::kBaseCellTable[next++];
      s.baseCell[seat][marble] = cell;
      s.marblePos[seat][marble] = cell;
      machine.setColor(s.seatColour[seat], Black);
      printCharAt(s.cellScreen[cell].row, s.cellScreen[cell].column, kMarbleChar);
    }
  }

  next = 0;
  for (int seat = 1; seat <= s.seatCount; ++seat) {
    for (int place = 1; place <= s.marbleCount; ++place) s.homeCell[seat][place] = board::kHomeCellTable[next++];
  }

  for (int seat = 1; seat <= kSeats; ++seat) s.startSquare[seat] = board::kStartSquareTable[seat - 1];
  for (int seat = 1; seat <= kSeats; ++seat) s.entrySquare[seat] = board::kEntrySquareTable[seat - 1];
  for (int seat = 1; seat <= kSeats; ++seat) {
    const int cell = s.startSquare[seat];
    machine.setColor(s.seatColour[seat], Black);
    printCharAt(s.cellScreen[cell].row, s.cellScreen[cell].column, 's');
    s.lastMarble[seat] = 1;
  }

  for (const HomeFrame& frame : kHomeFrames) {
    machine.setColor(frame.colour, Black);
    for (int along = frame.first; along <= frame.last; ++along) {
      if (frame.vertical) {
        printCharAt(along, frame.sideA, kBlockChar);
        printCharAt(along, frame.sideB, kBlockChar);
      } else {
        printCharAt(frame.sideA, along, kBlockChar);
        printCharAt(frame.sideB, along, kBlockChar);
      }
    }
    printCharAt(frame.closingRow, frame.closingColumn, kBlockChar);
  }

  machine.setColor(Brown, Black);
  FrameParams statusPanel{.width = 39, .height = 5, .top = 20, .left = 1};
  drawFrame(statusPanel);
  printCharAt(kStatusDividerRow, 1, machine::kDoubleLeftTeeSingleBar);
  for (int column = 2; column <= 38; ++column) printCharAt(kStatusDividerRow, column, machine::kLineHorizontal);
  printCharAt(kStatusDividerRow, 39, machine::kDoubleRightTeeSingleBar);

  machine.setColor(LightGrey, Black);
  machine.locate(kKeyHintRow, kKeyHintColumn);
  machine.printText(kKeyHint);

  machine.setColor(Cyan, Black);
  FrameParams keyHintBox{.width = 20, .height = 3, .top = 1, .left = 20};
  drawFrame(keyHintBox);
}

}  // namespace quendarilo

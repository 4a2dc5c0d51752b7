// The three instruction pages: built once per game behind the cover page, on
// pages 4 to 6, and only flipped through by F7.
#include <array>
#include <string_view>

#include "state/game.h"

namespace quendarilo {

namespace {

struct InstructionEntry {
  int colour;
  std::string_view text;
};

// One entry a row, page after page. Colour 6 on the brown panel shows
// nothing; those rows are spacers.
// clang-format off
constexpr std::array<InstructionEntry, 52> kInstructionEntries{{
    {15, "       { INSTRUCTIONS }       "},
    {6, "                              "},
    {6, "                              "},
    {9, "SUMMARY :                     "},
    {6, "                              "},
    {0, "  This game allows 2 to 4     "},
    {0, "players to make the race from "},
    {0, "BASE to HOME.                 "},
    {0, "                              "},
    {0, "                              "},
    {9, "OBJECTIVE :                   "},
    {6, "                              "},
    {0, "  You must get all four of    "},
    {0, "your marbles from your base,  "},
    {0, "around the board and into your"},
    {0, "home.  The winner of the game "},
    {0, "is the first player to get all"},
    {0, "four of her/his marbles into  "},
    {0, "her/his home.                 "},
    {9, "RULES :                       "},
    {6, "                              "},
    {6, "                              "},
    {0, "  1) A marble may be moved out"},
    {0, "  of it's base only when a (1)"},
    {0, "  or a (6) is rolled. The mar-"},
    {0, "  ble will be placed on that  "},
    {0, "  players start space.        "},
    {6, "                              "},
    {0, "  2) Movement around the board"},
    {0, "  is in a clockwise direction."},
    {6, "                              "},
    {0, "  3) If a (6) is rolled and   "},
    {0, "  you are able to move a mar- "},
    {0, "  ble, then a second roll is  "},
    {0, "  given.                      "},
    {9, "RULES :                       "},
    {6, "                              "},
    {6, "                              "},
    {0, "  4) If you have no possible  "},
    {0, "  move then your turn is skip-"},
    {0, "  ped.                        "},
    {6, "                              "},
    {0, "  5) You may not pass your own"},
    {0, "  marble on the playing board."},
    {6, "                              "},
    {0, "  6) When one player's marble "},
    {0, "  lands by exact count on an- "},
    {0, "  other player's marble, then "},
    {0, "  the marble that was there is"},
    {0, "  placed back in it's base po-"},
    {0, "  sition and the new marble   "},
    {0, "  remains."},
}};
// clang-format on

struct InstructionPage {
  int page;
  int firstRow;
  int lastRow;
};

constexpr std::array<InstructionPage, 3> kInstructionPages{{
    {firstInstructionPage, 3, 21},
    {firstInstructionPage + 1, 4, 19},
    {firstInstructionPage + 2, 4, 20},
}};

constexpr int kPageColour = 1;
constexpr int kPanelColour = 6;
constexpr int kTextColumn = 7;
constexpr std::string_view kEscape = "\x1b";

}  // namespace

void Game::buildInstructionPages() {
  std::size_t entry = 0;
  for (const InstructionPage& page : kInstructionPages) {
    machine.selectPages(page.page, coverPage);
    machine.setColor(std::nullopt, kPageColour);
    machine.clearPage();
    machine.setColor(0);
    machine.locate(25, 11);
    machine.printText("<< Press any key >>");
    drawInstructionPanel();
    for (int row = page.firstRow; row <= page.lastRow; ++row) {
      const InstructionEntry& line = kInstructionEntries.at(entry++);
      machine.setColor(line.colour);
      machine.locate(row, kTextColumn);
      machine.printText(line.text);
    }
  }
}

void Game::drawInstructionPanel() {
  // The shadow: one column to the left and one row below the panel.
  machine.setColor(std::nullopt, 0);
  for (int row = 3; row <= 22; ++row) {
    machine.locate(row, 4);
    machine.printText(" ");
  }
  for (int column = 4; column <= 37; ++column) {
    machine.locate(23, column);
    machine.printText(" ");
  }
  machine.setColor(std::nullopt, kPanelColour);
  for (int row = 2; row <= 22; ++row) {
    for (int column = 5; column <= 38; ++column) {
      machine.locate(row, column);
      machine.printText(" ");
    }
  }
  FrameParams panel{.width = 34,
                    .height = 21,
                    .top = 2,
                    .left = 5,
                    .topLeft = 213,
                    .topRight = 184,
                    .horizontal = 205,
                    .vertical = 179,
                    .bottomLeft = 212,
                    .bottomRight = 190};
  machine.setColor(15);
  drawFrame(panel);
}

void Game::onInstructionsKey() {
  allKeysOff();
  machine.setColor(std::nullopt, std::nullopt, kPageColour);
  // Escape leaves early; any other key turns the page, the last one ends.
  for (const InstructionPage& page : kInstructionPages) {
    machine.selectPages(page.page, page.page);
    if (waitAnyKey() == kEscape) break;
  }
  const bool fromHelp = state.helpShowing == 1;
  if (state.soundDisabled == 0) {
    if (fromHelp) {
      soundKeysOn();
    } else {
      allKeysOn();
    }
  } else {
    if (fromHelp) {
      machine.functionKeyOn(3);
    } else {
      screenKeysAndF3On();
    }
  }
  machine.selectPages(fromHelp ? helpPage : boardPage, fromHelp ? helpPage : boardPage);
  machine.functionKeyOn(7);
  machine.setColor(std::nullopt, std::nullopt, 0);
}

}  // namespace quendarilo

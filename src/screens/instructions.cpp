// The three instruction pages: built once per game behind the cover page, on
// pages 4 to 6, and only flipped through by F7.
#include <array>
#include <string_view>

#include "state/game.h"

namespace quendarilo {

namespace {

// One printed row of the instructions. The row number is not stored: it follows from the entry's
// place in the list and the row ranges of the pages.
struct InstructionEntry {
  int colour;
  std::string_view text;
};

// One entry a row, page after page. Brown on the brown panel shows nothing;
// those rows are spacers.
// clang-format off
constexpr std::array<InstructionEntry, 52> kInstructionEntries{{
    {White, "       { INSTRUCTIONS }       "},
    {Brown, "                              "},
    {Brown, "                              "},
    {LightBlue, "SUMMARY :                     "},
    {Brown, "                              "},
    {Black, "  This game allows 2 to 4     "},
    {Black, "players to make the race from "},
    {Black, "BASE to HOME.                 "},
    {Black, "                              "},
    {Black, "                              "},
    {LightBlue, "OBJECTIVE :                   "},
    {Brown, "                              "},
    {Black, "  You must get all four of    "},
    {Black, "your marbles from your base,  "},
    {Black, "around the board and into your"},
    {Black, "home.  The winner of the game "},
    {Black, "is the first player to get all"},
    {Black, "four of her/his marbles into  "},
    {Black, "her/his home.                 "},
    {LightBlue, "RULES :                       "},
    {Brown, "                              "},
    {Brown, "                              "},
    {Black, "  1) A marble may be moved out"},
    {Black, "  of it's base only when a (1)"},
    {Black, "  or a (6) is rolled. The mar-"},
    {Black, "  ble will be placed on that  "},
    {Black, "  players start space.        "},
    {Brown, "                              "},
    {Black, "  2) Movement around the board"},
    {Black, "  is in a clockwise direction."},
    {Brown, "                              "},
    {Black, "  3) If a (6) is rolled and   "},
    {Black, "  you are able to move a mar- "},
    {Black, "  ble, then a second roll is  "},
    {Black, "  given.                      "},
    {LightBlue, "RULES :                       "},
    {Brown, "                              "},
    {Brown, "                              "},
    {Black, "  4) If you have no possible  "},
    {Black, "  move then your turn is skip-"},
    {Black, "  ped.                        "},
    {Brown, "                              "},
    {Black, "  5) You may not pass your own"},
    {Black, "  marble on the playing board."},
    {Brown, "                              "},
    {Black, "  6) When one player's marble "},
    {Black, "  lands by exact count on an- "},
    {Black, "  other player's marble, then "},
    {Black, "  the marble that was there is"},
    {Black, "  placed back in it's base po-"},
    {Black, "  sition and the new marble   "},
    {Black, "  remains."},
}};
// clang-format on

struct InstructionPage {
  int page;
  int firstRow;
  int lastRow;
};

// Rows are inclusive and use up the entries in order: 19 on the first page (3 to 21), 16 on the
// second and 17 on the third, 52 in all. Adding a line of text means widening that page's range
// too, or every later row shifts.
constexpr std::array<InstructionPage, instructionPageCount> kInstructionPages{{
    {firstInstructionPage, 3, 21},
    {firstInstructionPage + 1, 4, 19},
    {firstInstructionPage + 2, 4, 20},
}};

constexpr int kPageColour = Blue;
constexpr int kPanelColour = Brown;
// Full lines are 30 characters, so text fills columns 7 to 36 and stays one column clear of the
// frame at 5 and 38.
constexpr int kTextColumn = 7;
constexpr std::string_view kEscape = "\x1b";

}  // namespace

// Draws on each hidden page while the cover stays in view. On return the last instruction page is
// still the one drawn on, with the panel colour as background, so the next drawing must select its
// own page and colours.
void Game::buildInstructionPages() {
  std::size_t entry = 0;
  for (const InstructionPage& page : kInstructionPages) {
    machine.selectPages(page.page, coverPage);
    machine.setColor(std::nullopt, kPageColour);
    machine.clearPage();
    machine.setColor(Black);
    // Printed before the panel, while the background is still the page colour;
    // drawInstructionPanel leaves it brown.
    machine.locate(kInstructionFootRow, 11);
    machine.printText(kPageFootHint);
    drawInstructionPanel();
    for (int row = page.firstRow; row <= page.lastRow; ++row) {
      // The index runs on across pages, and at() throws if the row ranges ask for more entries
      // than there are.
      const InstructionEntry& line = kInstructionEntries.at(entry++);
      // Only the foreground changes; the brown background left by the panel is what hides the
      // spacer rows.
      machine.setColor(line.colour);
      machine.locate(row, kTextColumn);
      machine.printText(line.text);
    }
  }
}

// Paints shadow, fill and frame in that order, each over the last. It must run before the text,
// since the fill blanks rows 2 to 22.
void Game::drawInstructionPanel() {
  // The shadow: one column to the left and one row below the panel.
  machine.setColor(std::nullopt, Black);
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
  // Placed by hand because drawCentredFrame would set double-line glyphs and put a panel 21 high
  // on row 3 (13 - 10), not row 2.
  FrameParams panel{.width = 34, .height = 21, .top = 2, .left = 5};
  panel.setGlyphs(machine::kPanelBox);
  machine.setColor(White);
  drawFrame(panel);
}

// Runs over the board or on top of onHelpKey, which is still waiting underneath. It draws nothing,
// so leaving is a matter of selecting the page it came from and switching on the keys that belong
// there.
void Game::onInstructionsKey() {
  allKeysOff();
  machine.setColor(std::nullopt, std::nullopt, kPageColour);
  // Escape leaves early; any other key turns the page, the last one ends.
  for (const InstructionPage& page : kInstructionPages) {
    machine.selectPages(page.page, page.page);
    if (waitAnyKey() == kEscape) break;
  }
  // Still the value from before the pages were shown, as F1 is off meanwhile.
  const bool fromHelp = state.helpShowing == 1;
  if (state.soundDisabled == 0) {
    if (fromHelp) {
      // F1, F2 and F10 stay off here: onHelpKey switched them off and puts them back itself when
      // the help page closes.
      soundKeysOn();
    } else {
      allKeysOn();
    }
  } else {
    if (fromHelp) {
      // With all sound off, F4 to F6 must stay dead, leaving F3 as the one sound key to restore.
      machine.functionKeyOn(kSoundKey);
    } else {
      screenKeysAndF3On();
    }
  }
  machine.selectPages(fromHelp ? helpPage : boardPage, fromHelp ? helpPage : boardPage);
  // Of the four ways above, only allKeysOn includes F7, so it is switched on here for the others.
  machine.functionKeyOn(kInstructionsKey);
  machine.setColor(std::nullopt, std::nullopt, Black);
}

}  // namespace quendarilo

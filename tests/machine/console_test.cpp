/*
 * Pins down how the text console places text, scrolls, colours cells and switches pages, by
 * printing to a new console in each test and reading its cells and cursor back. Rows and columns
 * count from 1, pages from 0, and a new console is 40 columns wide with its cursor at row 1,
 * column 1. Cursor, colours and active page are state shared by the calls, so locate, setColor and
 * selectPages must come before the text they are to affect.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "machine/console.h"

namespace quendarilo::machine {
namespace {

// rowText returns the row at full width, blanks included, so the row is cut to its first cells to
// compare it without padding.
std::string rowStart(const Console& console, int page, int row, int length) {
  return console.rowText(page, row).substr(0, static_cast<std::size_t>(length));
}

TEST(Console, FortyCharactersFromColumnOneEndAtTheNextRow) {
  Console console;
  console.locate(5, 1);
  console.printText(std::string(40, 'x'));
  // The cursor wraps as soon as column 40 is filled, not when the next character arrives.
  EXPECT_EQ(console.cursorRow(), 6);
  EXPECT_EQ(console.cursorColumn(), 1);
  EXPECT_EQ(console.rowText(0, 5), std::string(40, 'x'));
}

TEST(Console, TextThatDoesNotFitStartsOnTheNextRow) {
  Console console;
  console.locate(3, 35);
  console.printText("abcdefgh");  // 34 + 8 > 40
  // Text too long for the rest of the row moves down whole: no part of it is left in columns 35 to
  // 40.
  EXPECT_EQ(console.cell(0, 3, 35).code, ' ');
  EXPECT_EQ(rowStart(console, 0, 4, 8), "abcdefgh");
  EXPECT_EQ(console.cursorColumn(), 9);

  console.locate(7, 33);
  console.printText("abcdefgh");  // ends exactly in column 40
  EXPECT_EQ(console.rowText(0, 7).substr(32), "abcdefgh");
  EXPECT_EQ(console.cursorRow(), 8);
  EXPECT_EQ(console.cursorColumn(), 1);
}

TEST(Console, NewlineOnRow24ScrollsRowsOneTo24AndKeepsRow25) {
  Console console;
  // Each row is labelled with its own number, so after a scroll its text tells where it came from.
  for (int row = 1; row <= 25; ++row) {
    console.locate(row, 1);
    console.printText("row" + std::to_string(row));
  }
  console.locate(24, 10);
  console.printNewline();
  EXPECT_EQ(rowStart(console, 0, 1, 4), "row2");
  EXPECT_EQ(rowStart(console, 0, 23, 5), "row24");
  EXPECT_EQ(console.rowText(0, 24), std::string(40, ' '));
  EXPECT_EQ(rowStart(console, 0, 25, 5), "row25");
  EXPECT_EQ(console.cursorRow(), 24);
  EXPECT_EQ(console.cursorColumn(), 1);

  console.locate(25, 5);
  console.printNewline();  // from row 25 as well
  // The second scroll moves the same 24 rows, and the cursor ends on row 24, not back on row 25.
  EXPECT_EQ(rowStart(console, 0, 1, 4), "row3");
  EXPECT_EQ(rowStart(console, 0, 25, 5), "row25");
  EXPECT_EQ(console.cursorRow(), 24);
}

TEST(Console, NewlineBelowRow24OnlyMovesTheCursor) {
  Console console;
  console.locate(10, 7);
  console.printNewline();
  EXPECT_EQ(console.cursorRow(), 11);
  EXPECT_EQ(console.cursorColumn(), 1);
}

// Stops lie eight columns apart, at 1, 9, 17 and so on. After "ab" the tab blanks columns 3 to 8;
// from column 9, itself a stop, it goes on to 17.
TEST(Console, TabsWriteBlanksInTheCurrentColourUpToTheNextStop) {
  Console console;
  console.setColor(7, 2);
  console.locate(1, 1);
  console.printText("ab\tc");
  EXPECT_EQ(console.cell(0, 1, 9).code, 'c');
  EXPECT_EQ(console.cell(0, 1, 5).attr, makeAttr(7, 2));
  console.locate(2, 9);
  console.printText("\tz");
  EXPECT_EQ(console.cell(0, 2, 17).code, 'z');
  console.setTextWidth(80);
  console.locate(3, 29);
  console.printText("Please write to:\t     ");  // the tab ends at the stop in column 49
  EXPECT_EQ(console.cell(0, 3, 44).code, ':');
  EXPECT_EQ(console.cursorColumn(), 54);
}

// A number takes a space or minus in front and a space behind, so these three fill nine cells.
TEST(Console, PrintNumberPadsWithSpacesOrASign) {
  Console console;
  console.printNumber(2);
  console.printNumber(-7);
  console.printNumber(0);
  EXPECT_EQ(rowStart(console, 0, 1, 9), " 2 -7  0 ");
  EXPECT_EQ(console.cursorColumn(), 10);
}

// Foreground 20 is 16 + 4: the 4 goes in the low four bits and the 16 becomes bit 7, while
// background 6 fills bits 4 to 6, giving 0xE4.
TEST(Console, AttributeByteLayout) {
  Console console;
  console.setColor(20, 6);  // blinking red on brown
  console.locate(2, 2);
  console.printText("x");
  const int attr = console.readCellAttr(2, 2);
  EXPECT_EQ(attr & 0x0F, 4);
  EXPECT_EQ((attr >> 4) & 0x07, 6);
  EXPECT_EQ(attr & 0x80, 0x80);
  EXPECT_EQ(console.readCellChar(2, 2), 'x');
}

TEST(Console, HiddenPageReadsBackWhatWasWritten) {
  Console console;
  console.selectPages(5, 0);
  console.locate(12, 3);
  console.setColor(14, 1);
  console.printText("hidden");
  EXPECT_EQ(console.visualPage(), 0);
  // Cell reads follow the active page, 5 here, not the visible one.
  EXPECT_EQ(console.readCellChar(12, 3), 'h');
  EXPECT_EQ(console.readCellAttr(12, 8), makeAttr(14, 1));
  console.selectPages(0, std::nullopt);
  EXPECT_EQ(console.readCellChar(12, 3), ' ');
  // An empty argument leaves that page selection as it was.
  console.selectPages(std::nullopt, 5);
  EXPECT_EQ(console.activePage(), 0);
  EXPECT_EQ(console.visualPage(), 5);
}

TEST(Console, OneCursorForAllPages) {
  Console console;
  console.locate(9, 17);
  console.selectPages(3, 3);
  EXPECT_EQ(console.cursorRow(), 9);
  EXPECT_EQ(console.cursorColumn(), 17);
  console.clearPage();
  EXPECT_EQ(console.cursorRow(), 1);
  EXPECT_EQ(console.cursorColumn(), 1);
}

TEST(Console, ClearPageUsesTheBackgroundAndTouchesOnlyTheActivePage) {
  Console console;
  console.selectPages(1, 1);
  console.printText("keep");
  console.selectPages(2, 1);
  console.setColor(0, 1);
  console.clearPage();
  // Row 25, column 40 is the page's last cell, so the clear reaches row 25 too, which scrolling
  // leaves alone.
  EXPECT_EQ(console.cell(2, 25, 40).attr, makeAttr(0, 1));
  EXPECT_EQ(console.cell(1, 1, 1).code, 'k');
}

TEST(Console, SwitchingWidthBlanksEveryPage) {
  Console console;
  for (int page = 0; page < kPageCount; ++page) {
    console.selectPages(page, 0);
    console.printText("x");
  }
  console.setTextWidth(80);
  EXPECT_EQ(console.width(), 80);
  EXPECT_EQ(console.pageCount(), 4);
  for (int page = 0; page < kPageCount; ++page) EXPECT_EQ(console.cell(page, 1, 1).code, ' ') << page;
  console.locate(2, 80);
  console.printText("e");
  EXPECT_EQ(console.cursorRow(), 3);  // the last column of 80 moves on without scrolling
  EXPECT_EQ(console.cursorColumn(), 1);
}

TEST(Console, BadArgumentsAreClampedOrRefused) {
  Console console;
  console.locate(0, 99);
  EXPECT_EQ(console.cursorRow(), 1);
  EXPECT_EQ(console.cursorColumn(), 40);
  console.locate(30, -4);
  EXPECT_EQ(console.cursorRow(), 25);
  EXPECT_EQ(console.cursorColumn(), 1);
  console.setColor(99, 99, 99);
  EXPECT_EQ(console.foreground(), 31);
  EXPECT_EQ(console.background(), 7);
  EXPECT_EQ(console.border(), 15);
  EXPECT_THROW(console.selectPages(8, std::nullopt), std::out_of_range);
  EXPECT_THROW(console.selectPages(std::nullopt, -1), std::out_of_range);
  console.setTextWidth(80);
  EXPECT_THROW(console.selectPages(4, 0), std::out_of_range);
  // A refused selection throws before it changes the active page.
  EXPECT_EQ(console.activePage(), 0);
  EXPECT_EQ(console.readCellChar(40, 200), ' ');  // reads outside the page see the nearest cell
}

TEST(Console, ANewBorderColourCountsAsAChangeToShow) {
  Console console;
  const auto before = console.changes();
  console.setColor(std::nullopt, std::nullopt, 0);
  // Setting the colour the border already has is not counted.
  EXPECT_EQ(console.changes(), before);
  console.setColor(std::nullopt, std::nullopt, 1);
  EXPECT_GT(console.changes(), before);
}

TEST(Console, SetTextModeKeepsWidthAndResetsPagesAndColours) {
  Console console;
  console.setTextWidth(80);
  console.selectPages(2, 3);
  console.setColor(12, 3);
  console.setTextMode();
  EXPECT_EQ(console.width(), 80);
  EXPECT_EQ(console.activePage(), 0);
  EXPECT_EQ(console.visualPage(), 0);
  EXPECT_EQ(console.foreground(), 7);
  EXPECT_EQ(console.background(), 0);
}

}  // namespace
}  // namespace quendarilo::machine

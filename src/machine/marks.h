// Marks: shapes a host draws in place of a character where the game asks for
// them, so that what only a colour tells apart (a seat's marbles) can be told
// apart without it. The game describes them as data; every host applies the
// same description through markAt.
//
// Rules:
// - A rule marks a cell that holds the rule's character code in the rule's
//   foreground colour (blinking or not), on the rule's page while the console
//   is the rule's width, inside the rule's area: rows and columns counted
//   from 1, both limits included.
// - The first rule that matches gives the mark; a cell that no rule matches
//   keeps its glyph.
// - A mark stands for the glyph only: the cell's colours and blinking stay.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "machine/console.h"

namespace quendarilo::machine {

// A shape, and the printable ASCII character that stands for it where the
// shape cannot be drawn.
struct Mark {
  char32_t shape = U'\0';
  char standIn = '\0';
  friend bool operator==(const Mark&, const Mark&) = default;
};

// A rectangle of one page in one console width.
struct MarkArea {
  int page = 0;
  int width = 40;
  int firstRow = 1;
  int lastRow = kRows;
  int firstColumn = 1;
  int lastColumn = 40;
  bool contains(int shownPage, int shownWidth, int row, int column) const {
    return shownPage == page && shownWidth == width && row >= firstRow && row <= lastRow && column >= firstColumn &&
           column <= lastColumn;
  }
};

struct MarkRule {
  std::uint8_t code = 0;
  int colour = 0;  // foreground 0..15
  MarkArea area;
  Mark mark;
};

using MarkRules = std::vector<MarkRule>;

// The mark of a cell at this place of a page shown in this width, or nothing.
std::optional<Mark> markAt(std::span<const MarkRule> rules, const Cell& cell, int page, int width, int row, int column);

}  // namespace quendarilo::machine

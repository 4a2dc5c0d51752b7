/*
 * Finds a cell's mark by a linear scan of the rules, testing code and colour before the area; an
 * empty list marks nothing.
 */
#include "machine/marks.h"

namespace quendarilo::machine {

std::optional<Mark> markAt(std::span<const MarkRule> rules, const Cell& cell, int page, int width, int row,
                           int column) {
  for (const MarkRule& rule : rules) {
    if (cell.code == rule.code && attrForeground(cell.attr) == rule.colour &&
        rule.area.contains(page, width, row, column)) {
      return rule.mark;
    }
  }
  return std::nullopt;
}

}  // namespace quendarilo::machine

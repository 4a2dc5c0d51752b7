/*
 * Builds one rule per seat, tying the marble character in that seat's colour, inside the board
 * field, to the seat's own shape.
 */
#include "state/marble_marks.h"

#include <array>
#include <cstdint>

#include "state/board_tables.h"
#include "state/game_state.h"

namespace quendarilo {

namespace {

// By seat, in the order of the seat colours.
constexpr std::array<machine::Mark, kSeats> kSeatMarks = {{
    {U'\u2666', 'B'},  // ♦
    {U'\u2663', 'G'},  // ♣
    {U'\u2665', 'R'},  // ♥
    {U'\u2660', 'M'},  // ♠
}};

constexpr machine::MarkArea kBoardField{.page = boardPage,
                                        .width = 40,
                                        .firstRow = kBoardFieldFirst,
                                        .lastRow = kBoardFieldLast,
                                        .firstColumn = kBoardFieldFirst,
                                        .lastColumn = kBoardFieldLast};

}  // namespace

machine::MarkRules marbleMarks() {
  machine::MarkRules rules;
  // This index counts from 0, unlike the tables in GameState: entry 0 is seat 1 in both kSeatMarks
  // and board::kColourTable. The two must keep the same order, or a seat's marbles get another
  // seat's shape.
  for (std::size_t seat = 0; seat < kSeatMarks.size(); ++seat) {
    rules.push_back(machine::MarkRule{.code = static_cast<std::uint8_t>(kMarbleChar),
                                      .colour = board::kColourTable[seat],
                                      .area = kBoardField,
                                      .mark = kSeatMarks[seat]});
  }
  return rules;
}

}  // namespace quendarilo

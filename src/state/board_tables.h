// The board's built-in tables. The board is data, not geometry: setup copies
// these into the game state at every (re)start, in the order listed here, and
// nothing else reads them but the marble marks (state/marble_marks.h), which
// the hosts draw without a game at hand.
#pragma once

#include <array>

#include "machine/colours.h"

namespace quendarilo::board {

// A place on the 15 x 15 board grid; the screen is two rows and two columns
// further in (the board frame and the field's edge).
struct GridPlace {
  int row;
  int column;
};
inline constexpr int kGridToScreen = 2;

// Seat colours in seat order: blue, green, red, magenta.
inline constexpr std::array<int, 4> kColourTable{machine::Blue, machine::Green, machine::Red, machine::Magenta};

// Grid place of every cell, in cell order 1..89.
// clang-format off
inline constexpr std::array<GridPlace, 89> kCellCoordinateTable{{
    // Track, clockwise from seat 1's start square.
    {1, 10}, {2, 10}, {3, 10}, {4, 10}, {5, 10}, {6, 10},  // 1-6
    {6, 11}, {6, 12}, {6, 13}, {6, 14}, {6, 15},           // 7-11
    {7, 15}, {8, 15}, {9, 15}, {10, 15},                   // 12-15
    {10, 14}, {10, 13}, {10, 12}, {10, 11}, {10, 10},      // 16-20
    {11, 10}, {12, 10}, {13, 10}, {14, 10}, {15, 10},      // 21-25
    {15, 9}, {15, 8}, {15, 7}, {15, 6},                    // 26-29
    {14, 6}, {13, 6}, {12, 6}, {11, 6}, {10, 6},           // 30-34
    {10, 5}, {10, 4}, {10, 3}, {10, 2}, {10, 1},           // 35-39
    {9, 1}, {8, 1}, {7, 1}, {6, 1},                        // 40-43
    {6, 2}, {6, 3}, {6, 4}, {6, 5}, {6, 6},                // 44-48
    {5, 6}, {4, 6}, {3, 6}, {2, 6}, {1, 6},                // 49-53
    {1, 7}, {1, 8}, {1, 9},                                // 54-56
    // Bases, on each corner's diagonal from the corner inwards.
    {1, 1}, {2, 2}, {3, 3}, {4, 4},                        // 57-60
    {1, 15}, {2, 14}, {3, 13}, {4, 12},                    // 61-64
    {15, 15}, {14, 14}, {13, 13}, {12, 12},                // 65-68
    {15, 1}, {14, 2}, {13, 3}, {12, 4},                    // 69-72
    // Homes, from the entry square towards the centre.
    {2, 8}, {3, 8}, {4, 8}, {5, 8},                        // 73-76
    {8, 14}, {8, 13}, {8, 12}, {8, 11},                    // 77-80
    {14, 8}, {13, 8}, {12, 8}, {11, 8},                    // 81-84
    {8, 2}, {8, 3}, {8, 4}, {8, 5},                        // 85-88
    // Centre.
    {8, 8},  // 89
}};
// clang-format on

// Base cell of each marble, seat-major.
inline constexpr std::array<int, 16> kBaseCellTable{57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72};

// Home cells, seat-major, from the entry square inwards. The moves add to a
// cell number to walk a home, so each seat's four must stay consecutive.
inline constexpr std::array<int, 16> kHomeCellTable{73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86, 87, 88};

inline constexpr std::array<int, 4> kStartSquareTable{1, 15, 29, 43};
inline constexpr std::array<int, 4> kEntrySquareTable{55, 13, 27, 41};

}  // namespace quendarilo::board

// The game's log beside the screen: the latest lines in the terminal columns
// the screen leaves free, as plain data like the frame itself.
//
// Rules:
// - The panel shows only when the screen, laid out as it would be without
//   it, leaves kLogPanelLeastColumns or more beside it. The screen then moves
//   to the terminal's left edge and the panel takes every column to its
//   right; without room nothing of the panel shows and the screen keeps its
//   place and look.
// - Its first column stays blank, a gap between the board and the words.
// - Lines are wrapped at spaces (a word longer than the panel is cut), each
//   line's further rows indented by two; the panel shows the rows of the
//   latest lines, the newest at the bottom once the panel is full.
// - Text is in dark grey on black, so it never competes with the board; every
//   byte goes through the glyph table, so no log text can reach the terminal
//   as a control character.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "machine/console.h"
#include "hosts/terminal/frame.h"
#include "hosts/terminal/glyphs.h"

namespace quendarilo::terminal {

inline constexpr int kLogPanelLeastColumns = 30;
inline constexpr std::uint8_t kLogColour = 8;  // dark grey
// How many lines the host keeps for the panel; older ones only scroll away.
inline constexpr std::size_t kLogLinesKept = 200;

// The columns the panel takes on this terminal, or 0 when there is no room.
int logPanelColumns(const machine::Console& console, int terminalRows, int terminalColumns);

// The rows the panel shows: the wrapped latest lines, at most `rows`, each at
// most `width` bytes long.
std::vector<std::string> logPanelRows(const std::deque<std::string>& lines, int width, int rows);

// The screen as composeFrame lays it out, with the log panel beside it when
// there is room.
Composed composeWithLog(const machine::Console& console, int terminalRows, int terminalColumns, bool blinkOn,
                        const GlyphTable& glyphs, std::span<const machine::MarkRule> marks,
                        const std::deque<std::string>& lines);

}  // namespace quendarilo::terminal

/*
 * Sets the log's latest lines beside the console's frame. composeWithLog asks logPanelColumns for
 * the free width. At 0 it returns the plain frame; otherwise it composes the screen for a narrower
 * terminal, copies that into a full-width frame and writes the rows from logPanelRows to its
 * right. Nothing is kept between calls, so the lines are wrapped afresh for each frame.
 */
#include "hosts/terminal/log_panel.h"

#include <algorithm>

namespace quendarilo::terminal {

namespace {

constexpr std::size_t kIndent = 2;

// One line's rows, wrapped at spaces to `width` bytes.
std::vector<std::string> wrap(const std::string& line, std::size_t width) {
  std::vector<std::string> rows;
  std::size_t at = 0;
  while (at < line.size()) {
    const std::string indent = rows.empty() ? "" : std::string(kIndent, ' ');
    // `width` must be greater than kIndent: the subtraction is unsigned, and with a room of 0 the
    // loop would stop advancing. logPanelRows turns such widths away.
    const std::size_t room = width - indent.size();
    if (line.size() - at <= room) {
      rows.push_back(indent + line.substr(at));
      break;
    }
    // The search starts one byte past the room, so a word ending right at the edge stays whole:
    // with room 5, "hello world" is cut at 5.
    std::size_t cut = line.rfind(' ', at + room);
    if (cut == std::string::npos || cut <= at) cut = at + room;  // one long word
    rows.push_back(indent + line.substr(at, cut - at));
    at = cut;
    while (at < line.size() && line[at] == ' ') ++at;
  }
  return rows;
}

}  // namespace

int logPanelColumns(const machine::Console& console, int terminalRows, int terminalColumns) {
  const Layout layout = computeLayout(terminalRows, terminalColumns, console.width(), bottomRowUsed(console));
  if (!layout.fits) return 0;
  const int spare = terminalColumns - console.width() * layout.columnsPerCell;
  // A 40-cell console at two columns a cell leaves 30 of 110 columns, which is enough; of 109 it
  // leaves 29, which counts as 0.
  return spare >= kLogPanelLeastColumns ? spare : 0;
}

std::vector<std::string> logPanelRows(const std::deque<std::string>& lines, int width, int rows) {
  std::vector<std::string> shown;
  if (width <= static_cast<int>(kIndent) || rows <= 0) return shown;
  // From the newest line back, until the panel is full.
  for (auto line = lines.rbegin(); line != lines.rend() && static_cast<int>(shown.size()) < rows; ++line) {
    const std::vector<std::string> wrapped = wrap(*line, static_cast<std::size_t>(width));
    shown.insert(shown.begin(), wrapped.begin(), wrapped.end());
  }
  // The last line taken may wrap to more rows than were left, so the surplus goes from the top,
  // the oldest end. Signed, because a part-filled panel gives a negative number.
  const auto extra = static_cast<long>(shown.size()) - rows;
  if (extra > 0) shown.erase(shown.begin(), shown.begin() + extra);
  return shown;
}

Composed composeWithLog(const machine::Console& console, int terminalRows, int terminalColumns, bool blinkOn,
                        const GlyphTable& glyphs, std::span<const machine::MarkRule> marks,
                        const std::deque<std::string>& lines) {
  const int panel = logPanelColumns(console, terminalRows, terminalColumns);
  if (panel == 0) return composeFrame(console, terminalRows, terminalColumns, blinkOn, glyphs, marks);

  const int screenColumns = terminalColumns - panel;
  Composed screen = composeFrame(console, terminalRows, screenColumns, blinkOn, glyphs, marks);
  // The copy keeps whatever else composeFrame returned; only the frame is replaced by a wider one.
  Composed result = screen;
  result.frame = Frame(terminalRows, terminalColumns);
  for (int row = 0; row < terminalRows; ++row) {
    for (int column = 0; column < screenColumns; ++column) result.frame.at(row, column) = screen.frame.at(row, column);
  }
  const int textColumn = screenColumns + 1;
  const std::vector<std::string> rows = logPanelRows(lines, terminalColumns - textColumn, terminalRows);
  for (std::size_t row = 0; row < rows.size(); ++row) {
    for (std::size_t i = 0; i < rows[row].size(); ++i) {
      // A plain char may be signed, and a byte from 0x80 up would then index before the table.
      const auto code = static_cast<std::uint8_t>(rows[row][i]);
      result.frame.at(static_cast<int>(row), textColumn + static_cast<int>(i)) =
          FrameCell{glyphs.single[code], kLogColour, 0};
    }
  }
  return result;
}

}  // namespace quendarilo::terminal

/*
 * Keeps a display's copy of the host's page and feeds it from incoming bytes. Receiver decodes a
 * message, hands a Screen or Changes to the mirror, and counts the outcome. A refused update sets
 * needsWholeScreen_, which turns away every Changes until a Screen is applied.
 */
#include "wire/screen_mirror.h"

#include <algorithm>
#include <numeric>

namespace quendarilo::wire {

// The cells must fill the width from the start, because cell() indexes them before any Screen has
// come.
ScreenMirror::ScreenMirror() { held_.cells.assign(static_cast<std::size_t>(kScreenRows * held_.width), Cell{}); }

bool ScreenMirror::apply(const Screen& screen) {
  // Only a screen made by hand can break these; a decoded one never does.
  if ((screen.width != 40 && screen.width != 80) ||
      screen.cells.size() != static_cast<std::size_t>(kScreenRows * screen.width) ||
      (screen.cursorRow != 0 && screen.cursorColumn > screen.width)) {
    needsWholeScreen_ = true;
    ++refused_;
    return false;
  }
  held_ = screen;
  needsWholeScreen_ = false;
  ++applied_;
  return true;
}

bool ScreenMirror::fits(const Changes& changes) const {
  // Holding number 7, only 8 fits; a repeated 7 or a 9 is refused. The cast lets 0 follow
  // 4294967295.
  if (needsWholeScreen_ || changes.number != static_cast<std::uint32_t>(held_.number + 1U)) return false;
  if (changes.cursorRow != 0 && changes.cursorColumn > held_.width) return false;
  // The runs ascend (the decoder saw to it), so the last one ends last.
  return changes.runs.empty() || changes.runs.back().first + changes.runs.back().cells.size() <= held_.cells.size();
}

bool ScreenMirror::apply(const Changes& changes) {
  // All checks come before the first write, so a refusal leaves held_ as it was.
  if (!fits(changes)) {
    needsWholeScreen_ = true;
    ++refused_;
    return false;
  }
  held_.number = changes.number;
  held_.border = changes.border;
  held_.cursorRow = changes.cursorRow;
  held_.cursorColumn = changes.cursorColumn;
  for (const CellRun& run : changes.runs) {
    std::copy(run.cells.begin(), run.cells.end(), held_.cells.begin() + run.first);
  }
  ++applied_;
  return true;
}

Cell ScreenMirror::cell(int row, int column) const {
  if (row < 1 || row > kScreenRows || column < 1 || column > held_.width) return Cell{};
  // At width 40, row 2 column 1 is cell 40.
  return held_.cells[static_cast<std::size_t>((row - 1) * held_.width + column - 1)];
}

std::optional<Message> Receiver::receive(std::span<const std::uint8_t> bytes) {
  Decoded decoded = decodeMessage(bytes);
  if (!decoded.message) {
    ++refused_[static_cast<std::size_t>(decoded.refusal)];
    return std::nullopt;
  }
  // Messages that are not for the screen stay true here and count as accepted; acting on them is
  // left to the caller.
  bool applied = true;
  if (const auto* screen = std::get_if<Screen>(&*decoded.message)) {
    applied = mirror_.apply(*screen);
  } else if (const auto* changes = std::get_if<Changes>(&*decoded.message)) {
    applied = mirror_.apply(*changes);
  }
  if (!applied) {
    ++refused_[static_cast<std::size_t>(Refusal::kOutOfStep)];
    return std::nullopt;
  }
  ++accepted_;
  return std::move(decoded.message);
}

std::uint64_t Receiver::refused() const { return std::accumulate(refused_.begin(), refused_.end(), std::uint64_t{0}); }

}  // namespace quendarilo::wire

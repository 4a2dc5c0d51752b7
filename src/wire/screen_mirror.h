// A display's side of the screen: its copy of the host's visible page, kept
// by the messages that come in, and the one call that takes a message's
// bytes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "wire/wire.h"

namespace quendarilo::wire {

// Rules:
// - Until the first whole Screen the mirror holds a blank 40-column screen
//   with no cursor, and needs a whole screen.
// - A Screen replaces everything (one made by hand that breaks the layout is
//   refused as a Changes would be).
// - A Changes applies only when the mirror holds a screen and needs no whole
//   one, its number is the next after the held one, every run ends within the
//   held screen and its cursor fits the held width. Otherwise it is refused
//   whole, nothing of it applied, and the mirror needs a whole screen until
//   one comes: what it missed cannot be known.
class ScreenMirror {
 public:
  ScreenMirror();

  // False when refused.
  bool apply(const Screen& screen);
  bool apply(const Changes& changes);

  bool needsWholeScreen() const { return needsWholeScreen_; }
  // Everything held, as one value (a test compares it before and after).
  const Screen& held() const { return held_; }
  std::uint32_t number() const { return held_.number; }
  int width() const { return held_.width; }
  int border() const { return held_.border; }
  // 0 when no cursor shows.
  int cursorRow() const { return held_.cursorRow; }
  int cursorColumn() const { return held_.cursorColumn; }
  const ScreenPalette& palette() const { return held_.palette; }
  // 25 * width cells, row by row.
  std::span<const Cell> cells() const { return held_.cells; }
  // Rows and columns from 1; a place off the screen is a blank cell.
  Cell cell(int row, int column) const;
  // Grows with every message applied, so a display can skip drawing.
  std::uint64_t applied() const { return applied_; }
  std::uint64_t refused() const { return refused_; }

 private:
  bool fits(const Changes& changes) const;

  Screen held_;
  bool needsWholeScreen_ = true;
  std::uint64_t applied_ = 0;
  std::uint64_t refused_ = 0;
};

// Bytes in, one call: decodes them, applies a screen's messages to the
// mirror, and counts what was refused and why.
class Receiver {
 public:
  // The message when accepted (a screen's too, already applied), or nothing
  // when refused.
  std::optional<Message> receive(std::span<const std::uint8_t> bytes);

  const ScreenMirror& mirror() const { return mirror_; }
  bool needsWholeScreen() const { return mirror_.needsWholeScreen(); }
  std::uint64_t accepted() const { return accepted_; }
  std::uint64_t refused(Refusal why) const { return refused_[static_cast<std::size_t>(why)]; }
  std::uint64_t refused() const;

 private:
  ScreenMirror mirror_;
  std::uint64_t accepted_ = 0;
  std::array<std::uint64_t, kRefusalKinds> refused_{};
};

}  // namespace quendarilo::wire

// The host's side of the screen: what a display draws for each cell, and the
// messages that keep a display's copy of the visible page up to date.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "machine/console.h"
#include "machine/marks.h"
#include "wire/wire.h"

namespace quendarilo::wire {

// The code whose glyph a display draws for a mark: the one whose glyph is the
// shape (the suits are among the control codes' glyphs, which the key table
// leaves out), else its stand-in if that is printable ASCII, else '?': the
// description comes from elsewhere, so nothing in it is taken raw.
std::uint8_t drawnCode(const machine::Mark& mark);

// A cell of the page shown in this width, with the mark in force at its place.
Cell resolvedCell(std::span<const machine::MarkRule> marks, const machine::Cell& cell, int page, int width, int row,
                  int column);

// A host's colours: the foregrounds in the palette asked for, the backgrounds
// and the border in the exact one (a readable palette lifts what is drawn,
// never what it stands on).
ScreenPalette screenPalette(machine::Palette palette);

// The console's visible page as a whole Screen with this number. The cursor
// shows only while the console shows it.
Screen capture(const machine::Console& console, std::span<const machine::MarkRule> marks, const ScreenPalette& palette,
               std::uint32_t number);

// Rules:
// - One encoder follows one console and the display(s) it sends to.
// - The first message is a whole Screen, and so is the next after
//   wholeScreen() (a display synced) or a change of width or palette.
// - Otherwise a Changes message holds the runs of cells that differ from what
//   was last sent, with the border and the cursor. Runs a single unchanged
//   cell apart are joined, as a run's header is longer than a cell. So joined,
//   changes always take fewer bytes than the whole screen would.
// - When neither a cell nor the border nor the cursor changed, there is no
//   message.
// - Each message takes the next number.
class ScreenEncoder {
 public:
  std::optional<Bytes> next(const machine::Console& console, std::span<const machine::MarkRule> marks,
                            const ScreenPalette& palette);
  void wholeScreen() { wholeAsked_ = true; }
  // The number of the last message, 0 before any.
  std::uint32_t number() const { return sent_ ? sent_->number : 0; }

 private:
  bool unchangedSinceSent(const machine::Console& console, std::span<const machine::MarkRule> marks,
                          const ScreenPalette& palette) const;

  std::optional<Screen> sent_;
  bool wholeAsked_ = false;
  // What the last message was made of, to skip the work while it stands.
  std::uint64_t sentConsoleChanges_ = 0;
  machine::MarkRules sentMarks_;
};

}  // namespace quendarilo::wire

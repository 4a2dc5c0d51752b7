// The browser under the machine: the page draws the visible page on its
// canvas, keeps the queue of typed keys, and sounds the tones with WebAudio;
// the machine's waits suspend the program (Asyncify) until a key or the
// deadline, so a game at rest costs the page nothing.
//
// Rules:
// - The page never calls into the program: the program hands the page what
//   to draw and what to sound, and takes keys from the page's queue.
// - present() hands over the visible page only when it changed: its cells
//   (code, attribute, glyph to draw), width, border and cursor.
// - Blinking is the page's own work (two blinks a second, as on the
//   terminal), so a blinking screen never wakes the program.
// - waitUntil ends at the deadline or as soon as a key is queued; holdUntil
//   only at the deadline (keys stay queued for later).
// - Marble marks: a marble in a seat colour inside the marks' area is drawn
//   with that seat's card suit from the code page (the text for screen
//   readers keeps the marble).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "machine/colours.h"
#include "machine/console.h"
#include "machine/host.h"

namespace quendarilo::web {

using machine::Nanos;

// Where marbles are drawn with their seat's mark: an area of one page of 40
// columns, rows and columns counted from 1 and included.
struct MarbleMarks {
  bool on = false;
  int page = 0;
  int firstRow = 1;
  int lastRow = machine::kRows;
  int firstColumn = 1;
  int lastColumn = 40;
};

// The code drawn for a cell of the visible page: its own, or the mark of the
// marble it holds.
std::uint8_t shownCode(const machine::Console& console, const MarbleMarks& marks, int row, int column);

class WebHost final : public machine::Display,
                      public machine::KeySource,
                      public machine::TimeSource,
                      public machine::ToneSink {
 public:
  WebHost(machine::Palette palette, const MarbleMarks& marks);

  void present(const machine::Console& console) override;
  std::optional<machine::Key> nextKey() override;
  Nanos now() override;
  void waitUntil(Nanos deadline) override;
  void holdUntil(Nanos deadline) override;
  int secondsOfDay() override;
  void play(const machine::ToneSegment& segment) override;
  void stop() override;

 private:
  MarbleMarks marks_;
  // Three bytes a cell of the visible page: code, attribute, code drawn.
  std::array<std::uint8_t, machine::kRows * machine::kMaxColumns * 3> cells_{};
  bool shownAny_ = false;
  std::uint64_t shownChanges_ = 0;
  bool shownCursorVisible_ = false;
  int shownCursorRow_ = 0;
  int shownCursorColumn_ = 0;
};

// What the page asks for before a game: the address's parameters, decoded,
// as name and value pairs (empty when the address has none).
std::vector<std::pair<std::string, std::string>> addressParameters();
// Shows why the address cannot be played; the page offers no game then.
void refuseAddress(const std::string& line);
// Sets the start panel's controls (from the address).
void offerSettings(int computerPlayers, bool easy, bool marks, machine::Palette palette, int speed);
// Sleeps until Play is pressed; the panel's settings, as address parameters.
std::vector<std::pair<std::string, std::string>> waitForPlay();
// The game has ended (the page shows the panel again), or stopped on an error.
void gameEnded();
void gameFailed(const std::string& message);

}  // namespace quendarilo::web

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
// - Marks: a cell that the game's mark rules mark (machine/marks.h) is drawn
//   with the mark's shape from the code page, or its printable stand-in where
//   the code page has no such shape; the text for screen readers keeps the
//   cell's own character.
// - Colours: the page draws foregrounds in the palette's colours and
//   backgrounds and the border in the exact ones, as the terminal does; the
//   terminal theme is the page's own fixed set of clearer colours.
// - The log: with the log shown, each line the game logs goes to the page's
//   log panel as Unicode through the code page, never onto the canvas.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/colours.h"
#include "machine/console.h"
#include "machine/host.h"
#include "machine/marks.h"

namespace quendarilo::web {

using machine::Nanos;

// How the page shows the game; the marks come from the game's description,
// empty when they are not asked for.
struct ShowSettings {
  machine::Palette palette = machine::Palette::kExact;
  machine::MarkRules marks;
  bool showLog = false;
};

class WebHost final : public machine::Display,
                      public machine::KeySource,
                      public machine::TimeSource,
                      public machine::ToneSink,
                      public machine::LogSink {
 public:
  explicit WebHost(const ShowSettings& settings);

  void present(const machine::Console& console) override;
  std::optional<machine::Key> nextKey() override;
  Nanos now() override;
  void waitUntil(Nanos deadline) override;
  void holdUntil(Nanos deadline) override;
  int secondsOfDay() override;
  void play(const machine::ToneSegment& segment) override;
  void stop() override;
  void line(std::string_view text) override;

 private:
  machine::MarkRules marks_;
  bool showLog_ = false;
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
void offerSettings(int computerPlayers, bool easy, bool marks, machine::Palette palette, int speed, bool showLog);
// Sleeps until Play is pressed; the panel's settings, as address parameters.
std::vector<std::pair<std::string, std::string>> waitForPlay();
// The game has ended (the page shows the panel again), or stopped on an error.
void gameEnded();
void gameFailed(const std::string& message);

}  // namespace quendarilo::web

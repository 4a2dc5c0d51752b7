// The browser under the machine: the page draws the visible page on its
// canvas, keeps the queue of typed keys, and sounds the tones with WebAudio;
// the machine's waits suspend the program (Asyncify) until a key or the
// deadline, so a game at rest costs the page nothing.
//
// Rules:
// - The page never calls into the program: the program hands the page what
//   to draw and what to sound, and takes keys from the page's queue.
// - present() speaks to the page as a display outside the process would be
//   spoken to: the visible page goes through the wire's encoder into a
//   receiver's mirror, and the page draws the mirror (page_screen.h), only
//   what changed.
// - Keys come from the page by their names in the machine's key table
//   (machine/key_names.h); the page is told the names at the start.
// - Blinking is the page's own work (machine::kBlinkHalfPeriod, which it is
//   told at the start), so a blinking screen never wakes the program.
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

#include "hosts/web/page_screen.h"
#include "machine/colours.h"
#include "machine/console.h"
#include "machine/host.h"
#include "machine/marks.h"
#include "wire/screen_encoder.h"
#include "wire/screen_mirror.h"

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
  wire::ScreenPalette palette_;
  bool showLog_ = false;
  wire::ScreenEncoder encoder_;
  wire::Receiver receiver_;
  PageScreen screen_;
};

// Tells the page, once before anything else, what it needs of the machine:
// the blink's half period, the code page (for a font that stands in for the
// glyph file) and the names of the keys it may queue.
void introducePage();
// The next key the page queued, by name, if the machine has such a key.
std::optional<machine::Key> nextPageKey();
// Suspends the program until the deadline, or until the page has something
// for it (a key queued, or a hosted game's message) when `forInput`.
void waitForPage(Nanos deadline, bool forInput);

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

// The 16-colour text palette on a real terminal, and the colour pairs that
// ncurses needs for each foreground/background combination.
//
// Rules:
// - 256 colours: the nearest entry of the colour cube or the grey ramp
//   (16..255), never 0..15, whose look depends on the user's theme.
// - 8 or 16 colours: the ANSI order, which differs from the text palette's
//   (text blue is 1 and red is 4; ANSI has them the other way round). With
//   8 colours the bright half is the dark colour made bold.
// - Direct colour: the palette's own RGB values.
// - The readable palette lifts the foreground colours that stand out too
//   little on black to a contrast of at least 4.5:1 (WCAG), hues kept; its
//   256-colour entries are the nearest that keep that contrast. Backgrounds
//   keep the exact colours, and with 8 or 16 colours, whose look is the
//   theme's, it is the exact mapping.
// - The terminal's theme instead of the exact palette: the sixteen colours the
//   user has set for the terminal, in ANSI order (colours 0..15 with 16 or
//   more colours; with 8, or with direct colour, where numbers from 8 up are
//   RGB values, the dark eight and bold for the bright half).
// - One pair per combination actually used; when the terminal has no pair
//   left (8-colour terminals have only 64) a pair with the same background
//   stands in, so the shapes stay right.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

#include "machine/colours.h"
#include "machine/palette_rgb.h"

namespace quendarilo::terminal {

enum class ColourDepth { kNone, k8, k16, k256, kDirect };

using machine::Palette;

// From what the terminal reports: its number of colours and whether colour
// numbers are RGB values.
ColourDepth colourDepth(int colours, bool directRgb);
// The depth the colours are mapped at: the theme uses the terminal's first
// sixteen colour numbers whatever else it has.
ColourDepth paletteDepth(ColourDepth depth, Palette palette);

using machine::contrastOnBlack;
using machine::kReadableContrast;
using machine::paletteRgb;
using machine::Rgb;
using machine::textPaletteRgb;

// The entry of the 256-colour table (16..255) nearest to a colour.
int nearestIndexed256(Rgb colour);
// The same among the entries whose contrast on black is at least `least`.
int nearestIndexed256(Rgb colour, double leastContrastOnBlack);
// The RGB value of an entry 16..255 of the 256-colour table.
Rgb indexed256Rgb(int index);
struct TerminalColour {
  int number = 0;
  bool bold = false;
  friend bool operator==(const TerminalColour&, const TerminalColour&) = default;
};

// A text palette colour 0..15 as the terminal's colour number, in a palette
// (the theme's is chosen by the depth, see paletteDepth).
TerminalColour terminalColour(int textColour, ColourDepth depth, Palette palette = Palette::kExact);

class ColourPairs {
 public:
  // Sets up one pair; false when the terminal refuses it.
  using InitPair = std::function<bool(int pair, int foreground, int background)>;

  ColourPairs(int pairCount, InitPair initPair);

  // The pair showing this combination of terminal colour numbers.
  int pairFor(int foreground, int background);
  int pairsInUse() const { return next_ - 1; }

 private:
  int fallback(int background) const;

  int pairCount_;
  InitPair initPair_;
  int next_ = 1;  // pair 0 is the terminal's own default colours
  std::map<std::pair<int, int>, int> pairs_;
  std::map<int, int> pairByBackground_;
};

}  // namespace quendarilo::terminal

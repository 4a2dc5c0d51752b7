// The sixteen text colours as red, green and blue, in the palettes that have
// colours of their own: the exact one, and the readable one whose colours
// each stand out on black by a contrast of at least kReadableContrast. Every
// host that draws colours itself takes them from here.
#pragma once

#include <cstdint>

#include "machine/colours.h"

namespace quendarilo::machine {

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// A text colour 0..15 in the exact palette.
Rgb textPaletteRgb(int textColour);
// A text colour in one of the palettes with colours of their own (exact or
// readable); the terminal's theme has none and gives the exact ones.
Rgb paletteRgb(int textColour, Palette palette);
// WCAG contrast ratio of a colour on black: 1 to 21.
double contrastOnBlack(Rgb colour);
inline constexpr double kReadableContrast = 4.5;

}  // namespace quendarilo::machine

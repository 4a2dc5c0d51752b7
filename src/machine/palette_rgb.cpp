#include "machine/palette_rgb.h"

#include <array>
#include <cmath>
#include <cstddef>

namespace quendarilo::machine {

namespace {

constexpr std::array<Rgb, 16> kTextPalette = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

// The same colours, each lifted from the exact one by scaling it up, then
// mixing it with white, just until it reaches a contrast of 4.5:1 on black
// (blue 1.58 -> 4.52, red 2.71 -> 4.53, magenta 3.29 -> 4.52, brown 4.01 ->
// 4.54, dark grey 2.82 -> 4.56). Light blue would end where blue does, so it
// goes on to a quarter more contrast than blue and stays the lighter of the
// two (4.13 -> 5.68). Black is the background and stays black.
constexpr std::array<Rgb, 16> kReadablePalette = {{
    {0x00, 0x00, 0x00},
    {0x5E, 0x5E, 0xFF},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xEB, 0x00, 0x00},
    {0xCE, 0x00, 0xCE},
    {0xB7, 0x5C, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x75, 0x75, 0x75},
    {0x74, 0x74, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

}  // namespace

Rgb textPaletteRgb(int textColour) { return kTextPalette[static_cast<std::size_t>(textColour & 15)]; }

Rgb paletteRgb(int textColour, Palette palette) {
  if (palette == Palette::kReadable) return kReadablePalette[static_cast<std::size_t>(textColour & 15)];
  return textPaletteRgb(textColour);
}

double contrastOnBlack(Rgb colour) {
  const auto linear = [](std::uint8_t channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  const double luminance = 0.2126 * linear(colour.red) + 0.7152 * linear(colour.green) + 0.0722 * linear(colour.blue);
  return (luminance + 0.05) / 0.05;
}

}  // namespace quendarilo::machine

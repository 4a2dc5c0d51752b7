// The sixteen colours of the text palette, by name, in the palette's order
// (their numbers are what setColor and the attribute byte take).
#pragma once

#include <chrono>

namespace quendarilo::machine {

enum Colour : int {
  Black = 0,
  Blue = 1,
  Green = 2,
  Cyan = 3,
  Red = 4,
  Magenta = 5,
  Brown = 6,
  LightGrey = 7,
  DarkGrey = 8,
  LightBlue = 9,
  LightGreen = 10,
  LightCyan = 11,
  LightRed = 12,
  LightMagenta = 13,
  Yellow = 14,
  White = 15,
};

// Added to a foreground colour: the same colour, blinking.
inline constexpr int kBlink = 16;
// Half a blink, as every host draws it: the time a blinking cell stays shown,
// and then hidden (two blinks a second).
inline constexpr std::chrono::milliseconds kBlinkHalfPeriod{250};

// Which sixteen colours a host shows: the palette's own, exactly; the
// palette's own lifted until each stands out on black (a contrast of at least
// 4.5:1, hues kept); or the theme colours of the terminal it runs on.
enum class Palette { kExact, kReadable, kTerminal };

}  // namespace quendarilo::machine

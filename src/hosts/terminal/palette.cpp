/*
 * Turns the sixteen text colours into the numbers a terminal takes, and hands out colour pairs for
 * them. colourDepth sorts what the terminal reports into a depth, paletteDepth lowers it for the
 * theme, and terminalColour maps one colour at that depth, going through the 256-colour table
 * where it must. terminalColour does not apply paletteDepth itself, so the caller does that first.
 * Only ColourPairs keeps state: the pairs already given out.
 */
#include "hosts/terminal/palette.h"

#include <array>
#include <cstdlib>
#include <limits>

namespace quendarilo::terminal {

namespace {

// ANSI colour number of each of the eight dark text colours.
constexpr std::array<int, 8> kAnsiOrder = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};

int nearestCubeStep(int value) {
  int best = 0;
  for (int step = 1; step < 6; ++step) {
    // The strict comparison leaves a tie with the lower step: 115 is 20 away from both 95 and 135
    // and gets step 1.
    if (std::abs(kCubeLevels[step] - value) < std::abs(kCubeLevels[best] - value)) best = step;
  }
  return best;
}

int distance2(Rgb a, int r, int g, int b) {
  const int dr = a.red - r;
  const int dg = a.green - g;
  const int db = a.blue - b;
  // Left squared, since only the order of distances matters; the largest, 3 * 255 * 255, fits an
  // int easily.
  return dr * dr + dg * dg + db * db;
}

}  // namespace

ColourDepth colourDepth(int colours, bool directRgb) {
  if (directRgb && colours >= 0x1000000) return ColourDepth::kDirect;
  if (colours >= 256) return ColourDepth::k256;
  if (colours >= 16) return ColourDepth::k16;
  if (colours >= 8) return ColourDepth::k8;
  return ColourDepth::kNone;
}

ColourDepth paletteDepth(ColourDepth depth, Palette palette) {
  if (palette != Palette::kTerminal) return depth;
  switch (depth) {
    case ColourDepth::k256:
      return ColourDepth::k16;
    case ColourDepth::kDirect:
      return ColourDepth::k8;
    default:
      return depth;
  }
}

Rgb indexed256Rgb(int index) {
  if (index >= 232) {
    const auto level = static_cast<std::uint8_t>(8 + 10 * (index - 232));
    return {level, level, level};
  }
  // Base-six digits, red first: 208 leaves 192, which is 5, 2, 0 and so (255, 135, 0). An index
  // below 16 has no place here.
  const int cube = index - 16;
  const auto level = [](int step) { return static_cast<std::uint8_t>(kCubeLevels[static_cast<std::size_t>(step)]); };
  return {level(cube / 36), level(cube / 6 % 6), level(cube % 6)};
}

int nearestIndexed256(Rgb colour, double leastContrastOnBlack) {
  int best = 231;  // white has every contrast there is
  int bestDistance = std::numeric_limits<int>::max();
  for (int index = 16; index < 256; ++index) {
    const Rgb entry = indexed256Rgb(index);
    if (contrastOnBlack(entry) < leastContrastOnBlack) continue;
    const int distance = distance2(colour, entry.red, entry.green, entry.blue);
    if (distance < bestDistance) {
      best = index;
      bestDistance = distance;
    }
  }
  return best;
}

int nearestIndexed256(Rgb colour) {
  const int r = nearestCubeStep(colour.red);
  const int g = nearestCubeStep(colour.green);
  const int b = nearestCubeStep(colour.blue);
  const int cube = 16 + 36 * r + 6 * g + b;
  const int cubeDistance = distance2(colour, kCubeLevels[r], kCubeLevels[g], kCubeLevels[b]);

  // The grey ramp 232..255 runs 8, 18, ..., 238.
  const int mean = (colour.red + colour.green + colour.blue) / 3;
  // Adding 5 rounds to the nearest step: a mean of 100 gives step 9, level 98. A mean of 255 gives
  // 25, which the limit below brings to 23.
  int greyStep = (mean - 8 + 5) / 10;
  if (greyStep < 0) greyStep = 0;
  if (greyStep > 23) greyStep = 23;
  const int level = 8 + 10 * greyStep;
  const int greyDistance = distance2(colour, level, level, level);
  // A tie goes to the cube. Black stays at 16, an exact match, while (8, 8, 8) goes to 232.
  return greyDistance < cubeDistance ? 232 + greyStep : cube;
}

TerminalColour terminalColour(int textColour, ColourDepth depth, Palette palette) {
  // Bit 3 is the bright half and the low three bits the dark colour. Text colour 9 has ansi 4, so
  // it becomes 12 with 16 colours and bold 4 with 8.
  const int colour = textColour & 15;
  const bool bright = colour >= 8;
  const int ansi = kAnsiOrder[static_cast<std::size_t>(colour & 7)];
  // Black is left out: it has no contrast with black, so the search would replace it by a much
  // lighter entry.
  const bool readable = palette == Palette::kReadable && colour != 0;
  switch (depth) {
    case ColourDepth::kDirect: {
      const Rgb rgb = paletteRgb(colour, palette);
      return {(rgb.red << 16) | (rgb.green << 8) | rgb.blue, false};
    }
    case ColourDepth::k256:
      if (readable) return {nearestIndexed256(paletteRgb(colour, palette), kReadableContrast), false};
      return {nearestIndexed256(textPaletteRgb(colour)), false};
    case ColourDepth::k16:
      return {bright ? ansi + 8 : ansi, false};
    case ColourDepth::k8:
      return {ansi, bright};
    case ColourDepth::kNone:
      break;
  }
  return {0, bright};
}

ColourPairs::ColourPairs(int pairCount, InitPair initPair) : pairCount_(pairCount), initPair_(std::move(initPair)) {}

int ColourPairs::fallback(int background) const {
  const auto found = pairByBackground_.find(background);
  return found == pairByBackground_.end() ? 0 : found->second;
}

int ColourPairs::pairFor(int foreground, int background) {
  const auto key = std::make_pair(foreground, background);
  if (const auto found = pairs_.find(key); found != pairs_.end()) return found->second;
  int pair = 0;
  // next_ moves on only when the pair was accepted, so a refused number is offered again for the
  // next new combination. Pair 0 is never given out: a count of 64 leaves 63.
  if (next_ < pairCount_ && initPair_(next_, foreground, background)) {
    pair = next_++;
    pairByBackground_.try_emplace(background, pair);
  } else {
    pair = fallback(background);
  }
  pairs_.emplace(key, pair);
  return pair;
}

}  // namespace quendarilo::terminal

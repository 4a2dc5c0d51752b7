#include "hosts/terminal/palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <vector>

namespace quendarilo::terminal {
namespace {

TEST(Palette, MapsTextColoursToTheTerminal) {
  struct Case {
    int textColour;
    ColourDepth depth;
    TerminalColour expected;
  };
  const Case cases[] = {
      // Brown stays brown on 256 colours (not the theme's yellow), and is ANSI 3 elsewhere.
      {6, ColourDepth::k256, {130, false}},
      {6, ColourDepth::k16, {3, false}},
      {6, ColourDepth::k8, {3, false}},
      {6, ColourDepth::kDirect, {0xAA5500, false}},
      // Text blue is 1 and red 4; ANSI has them the other way round.
      {1, ColourDepth::k16, {4, false}},
      {4, ColourDepth::k16, {1, false}},
      {3, ColourDepth::k16, {6, false}},
      {9, ColourDepth::k16, {12, false}},
      {9, ColourDepth::k8, {4, true}},
      {14, ColourDepth::k8, {3, true}},
      {0, ColourDepth::k256, {16, false}},
      {1, ColourDepth::k256, {19, false}},
      {4, ColourDepth::k256, {124, false}},
      {7, ColourDepth::k256, {248, false}},
      {8, ColourDepth::k256, {240, false}},
      {14, ColourDepth::k256, {227, false}},
      {15, ColourDepth::k256, {231, false}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(terminalColour(c.textColour, c.depth), c.expected)
        << "colour " << c.textColour << " depth " << static_cast<int>(c.depth);
  }
}

TEST(Palette, TwoHundredFiftySixColoursAvoidTheThemedSixteen) {
  std::set<int> used;
  for (int colour = 0; colour < 16; ++colour) {
    const int number = terminalColour(colour, ColourDepth::k256).number;
    EXPECT_GE(number, 16) << colour;
    used.insert(number);
  }
  EXPECT_EQ(used.size(), 16U) << "every text colour stays distinct";
}

TEST(Palette, DepthFromWhatTheTerminalReports) {
  EXPECT_EQ(colourDepth(0, false), ColourDepth::kNone);
  EXPECT_EQ(colourDepth(8, false), ColourDepth::k8);
  EXPECT_EQ(colourDepth(16, false), ColourDepth::k16);
  EXPECT_EQ(colourDepth(256, false), ColourDepth::k256);
  EXPECT_EQ(colourDepth(0x1000000, true), ColourDepth::kDirect);
  EXPECT_EQ(colourDepth(0x1000000, false), ColourDepth::k256);
}

TEST(Palette, TheTerminalsThemeUsesItsSixteenColours) {
  struct Case {
    ColourDepth reported;
    ColourDepth exact;
    ColourDepth theme;
  };
  const Case cases[] = {
      {ColourDepth::kNone, ColourDepth::kNone, ColourDepth::kNone},
      {ColourDepth::k8, ColourDepth::k8, ColourDepth::k8},
      {ColourDepth::k16, ColourDepth::k16, ColourDepth::k16},
      {ColourDepth::k256, ColourDepth::k256, ColourDepth::k16},
      // Direct-colour numbers from 8 up are RGB values: only the dark eight are the theme's.
      {ColourDepth::kDirect, ColourDepth::kDirect, ColourDepth::k8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(paletteDepth(c.reported, Palette::kExact), c.exact) << static_cast<int>(c.reported);
    EXPECT_EQ(paletteDepth(c.reported, Palette::kReadable), c.exact) << static_cast<int>(c.reported);
    EXPECT_EQ(paletteDepth(c.reported, Palette::kTerminal), c.theme) << static_cast<int>(c.reported);
  }
  // The seat colours on a 256-colour terminal with its theme: ANSI blue, green, red, magenta.
  const ColourDepth theme = paletteDepth(ColourDepth::k256, Palette::kTerminal);
  EXPECT_EQ(terminalColour(1, theme), (TerminalColour{4, false}));
  EXPECT_EQ(terminalColour(2, theme), (TerminalColour{2, false}));
  EXPECT_EQ(terminalColour(4, theme), (TerminalColour{1, false}));
  EXPECT_EQ(terminalColour(5, theme), (TerminalColour{5, false}));
}

// What the terminal shows for a colour number it was sent, worked out here
// from the xterm table and the RGB layout, not from the mapping under test.
Rgb sentRgb(TerminalColour sent, ColourDepth depth) {
  const int n = sent.number;
  if (depth == ColourDepth::kDirect) {
    return {static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>((n >> 8) & 0xFF),
            static_cast<std::uint8_t>(n & 0xFF)};
  }
  EXPECT_GE(n, 16);
  if (n >= 232) {
    const auto grey = static_cast<std::uint8_t>(8 + 10 * (n - 232));
    return {grey, grey, grey};
  }
  const auto level = [](int step) { return static_cast<std::uint8_t>(step == 0 ? 0 : 55 + 40 * step); };
  return {level((n - 16) / 36), level((n - 16) / 6 % 6), level((n - 16) % 6)};
}

double wcagContrastOnBlack(Rgb c) {
  const auto linear = [](int channel) {
    const double v = channel / 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  const double luminance = 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue);
  return (luminance + 0.05) / 0.05;
}

// Hue in degrees, or -1 for a grey.
double hueOf(Rgb c) {
  const int high = std::max({c.red, c.green, c.blue});
  const int low = std::min({c.red, c.green, c.blue});
  if (high == low) return -1;
  const double span = high - low;
  double hue = high == c.red ? std::fmod((c.green - c.blue) / span, 6.0)
               : high == c.green ? (c.blue - c.red) / span + 2
                                 : (c.red - c.green) / span + 4;
  hue *= 60;
  return hue < 0 ? hue + 360 : hue;
}

TEST(ReadablePalette, EveryColourReachesTheContrastOnBlackWithItsHueKept) {
  for (const ColourDepth depth : {ColourDepth::kDirect, ColourDepth::k256}) {
    std::vector<Rgb> shown(16);
    for (int colour = 1; colour < 16; ++colour) {
      const Rgb exact = sentRgb(terminalColour(colour, depth), depth);
      shown[static_cast<std::size_t>(colour)] = sentRgb(terminalColour(colour, depth, Palette::kReadable), depth);
      const Rgb readable = shown[static_cast<std::size_t>(colour)];
      const double ratio = wcagContrastOnBlack(readable);
      std::printf("depth %d colour %2d: exact %5.2f readable %5.2f\n", static_cast<int>(depth), colour,
                  wcagContrastOnBlack(exact), ratio);
      EXPECT_GE(ratio, 4.5) << "colour " << colour << " depth " << static_cast<int>(depth);
      // A colour of the palette already readable is sent as it was.
      if (wcagContrastOnBlack(textPaletteRgb(colour)) >= 4.5) {
        EXPECT_EQ(readable, exact) << colour;
      }
      // Blue stays blue: the hue moves by a few degrees at most (the 256-colour
      // table has coarse steps), and a grey stays grey.
      const double from = hueOf(textPaletteRgb(colour));
      const double to = hueOf(readable);
      if (from < 0) {
        EXPECT_EQ(to, -1) << colour;
      } else {
        const double turn = std::min(std::abs(from - to), 360 - std::abs(from - to));
        EXPECT_LE(turn, depth == ColourDepth::kDirect ? 1.0 : 15.0) << "colour " << colour;
      }
    }
    // Lifted just enough with direct colour: no more than a step above the mark.
    if (depth == ColourDepth::kDirect) {
      for (const int lifted : {1, 4, 5, 6, 8}) {
        EXPECT_LT(wcagContrastOnBlack(shown[static_cast<std::size_t>(lifted)]), 4.6) << lifted;
      }
    }
    // The seats (blue, green, red, magenta) and each dark colour and its light
    // one stay apart.
    const std::vector<std::pair<int, int>> apart = {{1, 2}, {1, 4}, {1, 5}, {2, 4}, {2, 5}, {4, 5}, {1, 9},
                                                    {2, 10}, {3, 11}, {4, 12}, {5, 13}, {6, 14}, {7, 8}};
    for (const auto& [a, b] : apart) {
      EXPECT_NE(shown[static_cast<std::size_t>(a)], shown[static_cast<std::size_t>(b)]) << a << " and " << b;
    }
  }
  // Black is the ground the board stands on, and stays black.
  EXPECT_EQ(terminalColour(0, ColourDepth::kDirect, Palette::kReadable).number, 0);
  // With 8 or 16 colours the theme decides how they look: nothing to lift.
  for (int colour = 0; colour < 16; ++colour) {
    EXPECT_EQ(terminalColour(colour, ColourDepth::k16, Palette::kReadable), terminalColour(colour, ColourDepth::k16));
    EXPECT_EQ(terminalColour(colour, ColourDepth::k8, Palette::kReadable), terminalColour(colour, ColourDepth::k8));
  }
}

struct PairLog {
  std::vector<std::tuple<int, int, int>> calls;
  int refuseFrom = 1 << 30;
  ColourPairs::InitPair init() {
    return [this](int pair, int foreground, int background) {
      calls.emplace_back(pair, foreground, background);
      return pair < refuseFrom;
    };
  }
};

TEST(ColourPairs, OnePairPerCombinationInUse) {
  PairLog log;
  ColourPairs pairs(256, log.init());
  const int first = pairs.pairFor(7, 0);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(pairs.pairFor(3, 4), 2);
  EXPECT_EQ(pairs.pairFor(7, 0), first);
  EXPECT_EQ(log.calls.size(), 2U);
  EXPECT_EQ(log.calls[1], std::make_tuple(2, 3, 4));
}

TEST(ColourPairs, AnEightColourTerminalRunsOutSanely) {
  PairLog log;
  ColourPairs pairs(64, log.init());
  std::set<int> handedOut;
  for (int background = 0; background < 8; ++background) {
    for (int foreground = 0; foreground < 8; ++foreground) {
      const int pair = pairs.pairFor(foreground, background);
      EXPECT_GE(pair, 1);
      EXPECT_LT(pair, 64);
      handedOut.insert(pair);
    }
  }
  EXPECT_EQ(handedOut.size(), 63U);
  EXPECT_EQ(log.calls.size(), 63U) << "no pair number beyond the terminal's is tried";
  // The last combination shares a pair of the same background.
  const int last = pairs.pairFor(7, 7);
  EXPECT_EQ(std::get<2>(log.calls[static_cast<std::size_t>(last - 1)]), 7);
}

TEST(ColourPairs, ARefusedPairFallsBack) {
  PairLog log;
  log.refuseFrom = 2;
  ColourPairs pairs(256, log.init());
  EXPECT_EQ(pairs.pairFor(1, 2), 1);
  EXPECT_EQ(pairs.pairFor(3, 2), 1) << "same background";
  EXPECT_EQ(pairs.pairFor(3, 5), 0) << "nothing with that background: the default pair";
}

}  // namespace
}  // namespace quendarilo::terminal

#include "hosts/terminal/palette.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(paletteDepth(c.reported, Palette::kTerminal), c.theme) << static_cast<int>(c.reported);
  }
  // The seat colours on a 256-colour terminal with its theme: ANSI blue, green, red, magenta.
  const ColourDepth theme = paletteDepth(ColourDepth::k256, Palette::kTerminal);
  EXPECT_EQ(terminalColour(1, theme), (TerminalColour{4, false}));
  EXPECT_EQ(terminalColour(2, theme), (TerminalColour{2, false}));
  EXPECT_EQ(terminalColour(4, theme), (TerminalColour{1, false}));
  EXPECT_EQ(terminalColour(5, theme), (TerminalColour{5, false}));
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

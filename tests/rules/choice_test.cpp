// Choosing a marble with the space bar and Enter, and handing the move over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/games_support.h"

namespace quendarilo::testing {
namespace {

using machine::Key;
namespace code = machine::code;

const Key kSpace = Key::ordinary(code::kSpace);
const Key kEnter = Key::ordinary(code::kEnter);
const std::string kTwoOrMore = "<Spacebar to choose / Enter to move>";
const std::string kOnlyOne = "<Enter to move>";

struct ChoiceFixture : BoardFixture {
  // Which of the seat's marbles blink, one frame per change while it chooses.
  std::vector<std::vector<int>> blinkFrames;

  void watchBlinks(int seat) {
    headless.setPresentHook([this, seat](const machine::Console&) {
      std::vector<int> blinking;
      for (int m = 1; m <= kMarbles; ++m) {
        if (look(game.state.marblePos[seat][m]) == blinkingMarbleIn(colourOf(seat))) blinking.push_back(m);
      }
      if (blinkFrames.empty() || blinkFrames.back() != blinking) blinkFrames.push_back(blinking);
    });
  }

  // The choice of a turn of `seat` with `roll`, as selectMove makes it.
  void choose(int seat, int roll) {
    game.state.curSeat = seat;
    game.state.dieValue = roll;
    game.selectMove();
  }
};

TEST(MarbleChoice, SpaceBarCyclesThroughTheMovableMarblesFromTheLastMoved) {
  ChoiceFixture f;
  f.prepare(4);
  // Seat 2 rolls 3: marbles 1 and 4 on the track may move, 2 and 3 in the base may not.
  f.put(2, 1, 20);
  f.put(2, 4, 30);
  f.game.state.lastMarble[2] = 3;
  f.watchBlinks(2);
  f.headless.pressWhenShown(kTwoOrMore, kSpace);
  f.headless.press(kSpace);
  f.headless.press(kEnter);
  f.choose(2, 3);

  EXPECT_EQ(f.blinkFrames, (std::vector<std::vector<int>>{{}, {4}, {1}, {4}}));
  EXPECT_EQ(f.game.state.curMarble, 4);
  // The chosen marble keeps blinking and the prompt row is blank again.
  EXPECT_EQ(f.look(30), blinkingMarbleIn(2));
  EXPECT_EQ(f.row(23).substr(2, 36), std::string(36, ' '));
}

TEST(MarbleChoice, FirstTurnOffersTheFirstMovableMarble) {
  ChoiceFixture f;
  f.prepare(2);
  f.put(1, 2, 5);
  f.put(1, 3, 10);
  f.game.state.lastMarble[1] = 1;
  f.watchBlinks(1);
  f.headless.pressWhenShown(kTwoOrMore, kEnter);
  f.choose(1, 4);
  EXPECT_EQ(f.blinkFrames, (std::vector<std::vector<int>>{{}, {2}}));
  EXPECT_EQ(f.game.state.curMarble, 2);
}

TEST(MarbleChoice, OneMovableMarbleIsOfferedAgainOnSpace) {
  ChoiceFixture f;
  f.prepare(2);
  f.put(3, 3, 40);
  f.game.state.lastMarble[3] = 1;
  f.watchBlinks(3);
  f.headless.pressWhenShown(kOnlyOne, kSpace);
  f.headless.pressWhenShown(kOnlyOne, kEnter);
  f.choose(3, 2);
  EXPECT_EQ(f.game.state.movableCount, 1);
  EXPECT_EQ(f.game.state.curMarble, 3);
  EXPECT_EQ(f.blinkFrames, (std::vector<std::vector<int>>{{}, {3}}));
}

TEST(MarbleChoice, PromptsStartWhereCentringPutsThem) {
  for (const bool several : {true, false}) {
    SCOPED_TRACE(several ? "several movable" : "one movable");
    ChoiceFixture f;
    f.prepare(4);
    f.put(1, 1, 10);
    if (several) f.put(1, 2, 20);
    std::string shown;
    f.headless.setPresentHook([&](const machine::Console&) {
      if (shown.empty() && f.headless.shows("to move>")) shown = f.row(23);
    });
    f.headless.pressWhenShown("to move>", kEnter);
    f.choose(1, 3);
    const std::string& prompt = several ? kTwoOrMore : kOnlyOne;
    EXPECT_EQ(shown.find(prompt), several ? 2U : 13U) << shown;
  }
}

// Keys that mean nothing at the prompt change nothing: no marble, no sound,
// no message. Only Enter then takes the blinking marble.
TEST(MarbleChoice, OtherKeysAreIgnoredSilently) {
  ChoiceFixture f;
  f.prepare(4);
  f.put(4, 1, 44);
  f.put(4, 2, 48);
  f.game.state.lastMarble[4] = 2;
  f.game.installKeyTraps();  // so F8 and F9, never bound, arrive as ordinary extended keys
  std::string atPrompt;
  std::vector<std::string> laterScreens;
  f.headless.setPresentHook([&](const machine::Console&) {
    if (!f.headless.shows(kTwoOrMore)) return;
    const std::string dump = f.headless.dumpPage(boardPage);
    if (atPrompt.empty()) atPrompt = dump;
    laterScreens.push_back(dump);
  });
  const std::vector<Key> noise = {Key::ordinary('a'),
                                  Key::ordinary('Z'),
                                  Key::ordinary('7'),
                                  Key::ordinary(code::kEscape),
                                  Key::ordinary(code::kTab),
                                  Key::ordinary(code::kBackspace),
                                  Key::ordinary(10),
                                  Key::ordinary(0xFE),
                                  Key::extended(machine::scan::kUp),
                                  Key::extended(machine::scan::kLeft),
                                  Key::extended(machine::scan::kDelete),
                                  machine::functionKey(8),
                                  machine::functionKey(9)};
  f.headless.pressWhenShown(kTwoOrMore, noise.front());
  for (std::size_t i = 1; i < noise.size(); ++i) f.headless.press(noise[i]);
  f.headless.press(kEnter);
  f.choose(4, 3);

  EXPECT_EQ(f.game.state.curMarble, 2);
  EXPECT_TRUE(f.headless.tones().empty());
  ASSERT_FALSE(laterScreens.empty());
  for (const std::string& screen : laterScreens) EXPECT_EQ(screen, atPrompt);
}

TEST(MarbleChoice, KeysTypedDuringTheDieCannotChoose) {
  ChoiceFixture f;
  f.prepare(2);
  f.put(1, 1, 12);
  f.game.state.curSeat = 1;
  f.rolls({2});
  // The die key and, right behind it, keys that would choose and move.
  f.headless.pressWhenShown("<Press any key>", Key::ordinary('x'));
  f.headless.press(kEnter);
  f.headless.press(kSpace);
  f.headless.press(kEnter);
  f.game.rollDie();
  EXPECT_EQ(f.game.state.dieValue, 2);
  EXPECT_THROW(f.game.selectMove(), headless::ScriptStalled);
  EXPECT_EQ(f.headless.keysLeft(), 0U);
  EXPECT_TRUE(f.headless.shows(kOnlyOne));
  EXPECT_EQ(f.game.state.marblePos[1][1], 12);
}

// The choice waits for the player, so the function keys are live there even
// when it starts with them off (as they are while a move is carried out): F4
// flips the dice sound at the prompt, and again after a space bar has passed
// the blink on. The prompt is light grey on black whatever colour the blinking
// marble left behind.
TEST(MarbleChoice, FunctionKeysAreLiveAtThePromptAndThePromptIsLightGrey) {
  ChoiceFixture f;
  f.prepare(4);
  f.put(2, 1, 20);
  f.put(2, 4, 30);
  f.game.state.lastMarble[2] = 3;
  f.game.installKeyTraps();
  f.game.allKeysOff();
  std::vector<int> promptAttrs;
  f.headless.setPresentHook([&](const machine::Console& c) {
    if (!promptAttrs.empty() || !f.headless.shows(kTwoOrMore)) return;
    const std::size_t at = f.row(23).find(kTwoOrMore);
    for (std::size_t i = 0; i < kTwoOrMore.size(); ++i) {
      promptAttrs.push_back(c.cell(boardPage, 23, static_cast<int>(at + i) + 1).attr);
    }
  });
  f.headless.pressWhenShown(kTwoOrMore, machine::functionKey(4));
  f.headless.press(kSpace);
  f.headless.press(machine::functionKey(4));
  f.headless.press(machine::functionKey(4));
  f.headless.press(kEnter);
  f.choose(2, 3);

  EXPECT_EQ(f.game.state.diceSoundOff, 1);  // flipped three times
  EXPECT_EQ(f.game.state.curMarble, 1);
  EXPECT_EQ(f.headless.keysLeft(), 0U);
  EXPECT_EQ(promptAttrs, std::vector<int>(kTwoOrMore.size(), machine::makeAttr(7, 0)));
}

TEST(MoveDispatch, RecordsTheMarbleMovesItAndChecksForACapture) {
  ChoiceFixture f;
  f.prepare(4);
  f.put(1, 3, 8);
  f.put(2, 2, 11);
  GameState& s = f.game.state;
  s.curSeat = 1;
  s.dieValue = 3;
  s.curMarble = 3;
  s.marbleMoveKind = {0, NoMove, NoMove, TrackMove, NoMove};
  f.game.dispatchMove();
  EXPECT_EQ(s.lastMarble[1], 3);
  EXPECT_EQ(s.marblePos[1][3], 11);
  EXPECT_EQ(s.marblePos[2][2], 62);
  EXPECT_TRUE(boardFaults(f).empty());
}

TEST(MoveDispatch, NoPossibleMoveOnlyStepsLastMarbleBack) {
  ChoiceFixture f;
  f.prepare(4);
  f.put(1, 1, 76);
  GameState& s = f.game.state;
  s.lastMarble[1] = 1;
  f.choose(1, 3);  // nothing can move: the message and its pause, no choice
  ASSERT_EQ(s.movableCount, 0);
  EXPECT_EQ(s.curMarble, 4);
  EXPECT_NE(f.row(23).find("You have no possible move!"), std::string::npos);
  EXPECT_EQ(f.row(23).find("You have"), 7U);

  const std::string before = f.headless.dumpPage(boardPage);
  const GameState stateBefore = s;
  f.game.dispatchMove();
  EXPECT_EQ(s.lastMarble[1], 4);
  GameState onlyLastMarble = stateBefore;
  onlyLastMarble.lastMarble[1] = 4;
  EXPECT_EQ(s, onlyLastMarble);
  EXPECT_EQ(f.headless.dumpPage(boardPage), before);
  EXPECT_TRUE(f.headless.tones().empty());
}

}  // namespace
}  // namespace quendarilo::testing

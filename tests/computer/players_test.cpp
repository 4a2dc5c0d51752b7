// Computer players on the headless machine: whole games with some or all
// seats played by the computer, its keys seen one by one, a person's keys kept
// from its turn, and the function keys working during its turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "computer/autopilot.h"
#include "support/games_support.h"

namespace quendarilo::testing {
namespace {

using namespace std::chrono_literals;
using machine::functionKey;
using machine::Key;
using machine::Nanos;

// The computer's pace in pacing units, as a watcher must see it.
constexpr long kShortestSpinUnits = 200;
constexpr long kLongestSpinUnits = 650;
constexpr long kFirstLookUnits = 250;
constexpr long kBlinkStepUnits = 200;
// A second at the game's own pace, and then some.
constexpr long kChosenBlinkUnits = 700;

Key letter(char c) { return Key::ordinary(static_cast<std::uint8_t>(c)); }

// A game whose last `computers` players the computer plays, with the same
// scripted player as the other scenario tests typing for the people.
struct ComputerGame {
  ComputerGame(int computers, int players, std::uint64_t seed = 1, int speed = 1)
      : f(GameOptions{computers, Level::Hard}, speed), autopilot(f.game, seed), player(f) {
    // A game of computers alone runs for many virtual minutes without a
    // scripted key; only a real stall (far longer) ends the run.
    f.headless.setIdleLimit(std::chrono::hours(6));
    player.playerCount = players;
    player.nextFace = [this] { return std::uniform_int_distribution<int>(1, 6)(random); };
    player.typesFor = [this](int seat) { return !f.game.computerPlays(seat); };
    player.everyPresent = [this](const machine::Console& console) {
      const PromptInView shown = readPrompt(console);
      if (shown.kind != Prompt::Name) return;
      if (namesAsked.empty() || namesAsked.back() != shown.player) namesAsked.push_back(shown.player);
    };
  }

  // Plays from the restart point until the player stops the run.
  void run() {
    try {
      f.game.playGames();
    } catch (const StopRun&) {
    }
  }

  Nanos unitsOf(long units) { return f.machine().pacingUnit() * units; }

  BoardFixture f;
  computer::Autopilot autopilot;
  Player player;
  std::mt19937 random{5};
  std::vector<int> namesAsked;
};

int unitsBetween(ComputerGame& g, Nanos from, Nanos to) {
  return static_cast<int>((to - from) / g.f.machine().pacingUnit());
}

TEST(ComputerPlayers, WholeGamesWithOneTwoOrAllSeatsPlayedByTheComputer) {
  struct Case {
    int players;
    int computers;
  };
  const std::vector<Case> cases = {{2, 1}, {2, 2}, {2, 4}, {3, 1}, {3, 2}, {3, 3}, {4, 1}, {4, 2}, {4, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.players) + " players, --computer " + std::to_string(c.computers));
    ComputerGame g(c.computers, c.players, 100U + static_cast<unsigned>(c.players * 10 + c.computers));
    int computerRolls = 0;
    int personRolls = 0;
    g.player.betweenMoves = [&] {
      const GameState& s = g.f.game.state;
      if (s.curSeat == 0) return;  // the roll-off has not begun
      const auto faults = positionFaults(s);
      const auto shown = boardFaults(g.f);
      if (g.f.machine().console().visualPage() == boardPage && (!faults.empty() || !shown.empty())) {
        ADD_FAILURE() << ::testing::PrintToString(faults) << ::testing::PrintToString(shown);
        throw StopRun{};
      }
      ++(g.f.game.computerPlays(s.curSeat) ? computerRolls : personRolls);
    };
    bool ended = false;
    g.player.atQuitQuestion = [&] {
      ended = true;
      throw StopRun{};
    };
    g.run();
    ASSERT_TRUE(ended) << g.f.headless.pageText(g.f.machine().console().visualPage());

    const GameState& s = g.f.game.state;
    const int people = std::max(0, c.players - c.computers);
    // Only the people were asked their names, in order; the computers came named.
    std::vector<int> expectedAsked;
    for (int p = 1; p <= people; ++p) expectedAsked.push_back(p);
    EXPECT_EQ(g.namesAsked, expectedAsked);
    std::vector<std::string> names;
    for (int p = 1; p <= c.players; ++p) {
      const int seat = seatOfPlayer(c.players, p);
      EXPECT_EQ(g.f.game.computerPlays(seat), p > people) << "player " << p;
      names.push_back(s.seatName[static_cast<std::size_t>(seat)]);
      if (p > people) {
        EXPECT_EQ(names.back(), "CPU " + std::to_string(p - people));
      }
      EXPECT_LE(names.back().size(), 8U);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << "two players share a name";
    EXPECT_EQ(s.finishedCount, c.players - 1);
    EXPECT_GT(computerRolls, 20);
    if (people > 0) {
      EXPECT_GT(personRolls, 20);
    } else {
      // The count was the only key a person gave.
      EXPECT_EQ(personRolls, 0);
    }
  }
}

// When the die stopped: the dice sound (low notes; a capture's sweep may still
// be queued from the move before) starts then. Negative if it never did.
Nanos diceSoundAfter(const ComputerGame& g, Nanos t) {
  for (const machine::ToneSegment& tone : g.f.headless.tones()) {
    if (tone.start >= t && tone.frequencyHz < 300) return tone.start;
  }
  return Nanos{-1};
}

// One turn of the computer as a watcher sees it.
struct Observed {
  Nanos rollPromptAt{-1};
  Nanos stoppedAt{-1};  // the dice sound starts
  Nanos choicePromptAt{-1};
  std::vector<std::pair<Nanos, int>> blinks;  // (when, marble) each time the blink moved
  Nanos movedAt{-1};
};

TEST(ComputerPlayers, ItsDieStopsOnItsOwnAndItsSpacesAreSeenOneByOne) {
  ComputerGame g(1, 2, 7);
  const GameState& s = g.f.game.state;
  std::vector<Observed> turns;
  bool rollPrompt = false;
  bool choicePrompt = false;
  g.player.everyPresent = [&](const machine::Console& console) {
    const std::string prompt = console.rowText(console.visualPage(), 23);
    const Nanos now = g.f.headless.now();
    const bool computers = console.visualPage() == boardPage && s.curSeat == 3;
    const bool rollNow = computers && prompt.find("<Press any key>") != std::string::npos;
    const bool choiceNow = computers && prompt.find("to move>") != std::string::npos;
    if (rollNow && !rollPrompt) {
      turns.push_back({});
      turns.back().rollPromptAt = now;
    }
    if (!turns.empty()) {
      Observed& turn = turns.back();
      if (choiceNow) {
        if (!choicePrompt) turn.choicePromptAt = now;
        if (turn.blinks.empty() || turn.blinks.back().second != s.curMarble) turn.blinks.push_back({now, s.curMarble});
      } else if (choicePrompt) {
        turn.movedAt = now;
      }
    }
    rollPrompt = rollNow;
    choicePrompt = choiceNow;
  };
  g.player.betweenMoves = [&] {
    if (turns.size() >= 40) throw StopRun{};
  };
  g.run();
  ASSERT_GE(turns.size(), 40U);

  const auto soundAfter = [&](Nanos t) { return diceSoundAfter(g, t); };
  std::vector<int> spins;
  int spacesSeen = 0;
  for (const Observed& turn : turns) {
    const Nanos stopped = soundAfter(turn.rollPromptAt);
    if (stopped < Nanos{0}) continue;  // the last turn, cut short
    const int spin = unitsBetween(g, turn.rollPromptAt, stopped);
    // The spin lasts the computer's short moment and ends without a person's key.
    EXPECT_GE(spin, kShortestSpinUnits);
    // Plus the drawing still being paid when the prompt first shows and the
    // wake-up after the key is due.
    EXPECT_LE(spin, kLongestSpinUnits + 100);
    spins.push_back(spin);
    if (turn.choicePromptAt < Nanos{0} || turn.movedAt < Nanos{0}) continue;
    ASSERT_FALSE(turn.blinks.empty());
    // Each step of the blink is on screen for the computer's step, one at a time.
    for (std::size_t i = 1; i < turn.blinks.size(); ++i) {
      EXPECT_GE(unitsBetween(g, turn.blinks[i - 1].first, turn.blinks[i].first), kBlinkStepUnits);
      ++spacesSeen;
    }
    EXPECT_GE(unitsBetween(g, turn.blinks.back().first, turn.movedAt), kBlinkStepUnits);
  }
  // The spin varies from roll to roll.
  std::sort(spins.begin(), spins.end());
  EXPECT_GT(std::unique(spins.begin(), spins.end()) - spins.begin(), 5);
  EXPECT_GT(spacesSeen, 0) << "the computer never chose a marble other than the first one offered";
}

TEST(ComputerPlayers, ItsChosenMarbleBlinksOverASecondBeforeItMoves) {
  for (const int speed : {1, 2}) {
    SCOPED_TRACE("speed " + std::to_string(speed));
    ComputerGame g(1, 2, 9, speed);
    const GameState& s = g.f.game.state;
    const machine::Console& console = g.f.console();
    // When the marble now blinking started to, read from the board cells; its
    // blink ends with the choice, when Enter clears the prompt.
    Nanos blinkingSince{-1};
    int blinkingCell = 0;
    std::vector<Nanos> shown;  // how long each chosen marble blinked before it moved
    g.player.everyPresent = [&](const machine::Console&) {
      const bool choosing = console.visualPage() == boardPage && g.f.game.computerPlays(s.curSeat) &&
                            console.rowText(boardPage, kPromptRow).find("to move>") != std::string::npos;
      int cell = 0;
      for (int marble = 1; marble <= kMarbles && choosing; ++marble) {
        const int at = s.marblePos[s.curSeat][marble];
        const auto& place = s.cellScreen[at];
        if (machine::attrBlinks(console.cell(boardPage, place.row, place.column).attr)) cell = at;
      }
      if (cell != blinkingCell) {
        if (blinkingCell != 0 && !choosing) shown.push_back(g.f.headless.now() - blinkingSince);
        blinkingSince = g.f.headless.now();
        blinkingCell = cell;
      }
    };
    g.player.betweenMoves = [&] {
      if (shown.size() >= 25) throw StopRun{};
    };
    g.run();
    ASSERT_GE(shown.size(), 25U);
    const Nanos least = std::chrono::seconds(1) / speed;
    for (const Nanos blinked : shown) EXPECT_GE(blinked, least);
    EXPECT_GE(*std::min_element(shown.begin(), shown.end()), g.unitsOf(kChosenBlinkUnits));
  }
}

TEST(ComputerPlayers, APersonsOrdinaryKeysDuringItsTurnChangeNothing) {
  ComputerGame g(1, 2, 11);
  const GameState& s = g.f.game.state;
  enum class Phase { Other, Spin, Choice };
  Phase phase = Phase::Other;
  Nanos since{0};
  int blinkAtStart = 0;
  bool measured = false;
  std::vector<Nanos> spinStarts;    // when the computer's roll prompts showed
  std::vector<int> untouchedUnits;  // from the choice prompt to the first change of blink or the move
  g.player.everyPresent = [&](const machine::Console& console) {
    const std::string prompt = console.rowText(console.visualPage(), 23);
    const bool computersTurn = console.visualPage() == boardPage && g.f.game.computerPlays(s.curSeat);
    const Nanos now = g.f.headless.now();
    const Phase seen = !computersTurn                                          ? Phase::Other
                       : prompt.find("<Press any key>") != std::string::npos ? Phase::Spin
                       : prompt.find("to move>") != std::string::npos         ? Phase::Choice
                                                                              : Phase::Other;
    if (phase == Phase::Spin && seen != Phase::Spin) spinStarts.push_back(since);
    if (phase == Phase::Choice && !measured && (seen != Phase::Choice || s.curMarble != blinkAtStart)) {
      untouchedUnits.push_back(unitsBetween(g, since, now));
      measured = true;
    }
    if (seen != phase && seen != Phase::Other) {
      since = now;
      blinkAtStart = s.curMarble;
      measured = false;
      // A person hammers the keys that would stop a person's die or choose a
      // person's marble, 20 units into the computer's turn.
      for (const char c : std::string("x \r5\r ")) g.f.headless.pressAt(now + g.unitsOf(20), letter(c));
      g.f.headless.pressAt(now + g.unitsOf(20), Key::extended(machine::scan::kLeft));
      g.f.headless.pressAt(now + g.unitsOf(20), functionKey(9));  // no trap: an extended key
    }
    phase = seen;
  };
  g.player.betweenMoves = [&] {
    if (spinStarts.size() >= 30 && g.f.headless.keysLeft() == 0) throw StopRun{};
  };
  g.run();
  ASSERT_GE(spinStarts.size(), 30U);
  ASSERT_GE(untouchedUnits.size(), 5U);
  for (const Nanos start : spinStarts) EXPECT_GE(unitsBetween(g, start, diceSoundAfter(g, start)), kShortestSpinUnits);
  for (const int units : untouchedUnits) EXPECT_GE(units, kFirstLookUnits);
  // Every key the test scripted was read; none of them reached the game.
  EXPECT_EQ(g.f.headless.keysLeft(), 0U);
}

// The computer's turn in a two-player game: the red seat's roll prompt.
bool computerRolling(const ComputerGame& g) {
  const auto& console = g.f.headless.console();
  return console.visualPage() == boardPage && g.f.game.state.curSeat == 3 &&
         console.rowText(boardPage, 23).find("<Press any key>") != std::string::npos;
}

TEST(ComputerPlayers, FunctionKeysDuringItsTurnWorkAsForAPersonAndItGoesOnAfterwards) {
  struct Case {
    const char* what;
    int key;
    const char* shows;         // on the page the key opens
    std::vector<char> answer;  // what the person types there
  };
  const std::vector<Case> cases = {
      {"F1 help", 1, "{ H E L P }", {'q'}},
      {"F7 instructions", 7, "", {'\x1b'}},
      {"F2 new game, no", 2, "Start a new game  (Y/N)?", {'n'}},
      {"F10 quit, no", 10, "Quit  (Y/N)?", {'n'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ComputerGame g(1, 2, 3);
    int stage = 0;  // 0 before the key, 1 in its page, 2 back on the board
    int rollsAfter = 0;
    int pageOpened = -1;
    g.player.everyPresent = [&](const machine::Console& console) {
      if (stage == 0 && computerRolling(g)) {
        stage = 1;
        g.f.headless.press(functionKey(c.key));
      } else if (stage == 1 && console.visualPage() != boardPage) {
        pageOpened = console.visualPage();
        if (*c.shows == 0 || g.f.headless.shows(c.shows)) {
          stage = 2;
          for (const char k : c.answer) g.f.headless.pressAt(g.f.headless.now() + 50ms, letter(k));
        }
      }
    };
    g.player.betweenMoves = [&] {
      if (stage == 2 && g.f.game.state.curSeat == 3 && ++rollsAfter >= 3) throw StopRun{};
    };
    g.run();
    EXPECT_EQ(stage, 2);
    EXPECT_NE(pageOpened, boardPage);
    // The computer took its turns again afterwards.
    EXPECT_GE(rollsAfter, 3);
  }
}

TEST(ComputerPlayers, ANewGameKeepsTheComputerSeats) {
  for (const bool fromTheEnd : {false, true}) {
    SCOPED_TRACE(fromTheEnd ? "N after a game" : "F2 answered yes");
    ComputerGame g(1, 2, 21);
    int games = 0;
    std::vector<std::string> redNames;
    g.player.betweenMoves = [&] {
      const GameState& s = g.f.game.state;
      if (s.curSeat != 3 || g.f.machine().console().visualPage() != boardPage) return;
      if (redNames.size() < static_cast<std::size_t>(games + 1)) redNames.push_back(s.seatName[3]);
      if (games == 1) throw StopRun{};
      if (!fromTheEnd) {
        ++games;
        g.f.headless.press(functionKey(2));
        g.f.headless.typeWhenShown("Start a new game  (Y/N)?", "y");
      }
    };
    g.player.atQuitQuestion = [&] {
      ++games;
      g.f.headless.press(letter('n'));
    };
    g.run();
    ASSERT_EQ(games, 1);
    ASSERT_EQ(redNames.size(), 2U);
    EXPECT_EQ(redNames[0], "CPU 1");
    EXPECT_EQ(redNames[1], "CPU 1");
    EXPECT_TRUE(g.f.game.computerPlays(3));
    EXPECT_FALSE(g.f.game.computerPlays(1));
  }
}

}  // namespace
}  // namespace quendarilo::testing

// Random keys, function keys included, pressed through whole games: whatever
// is pressed, wherever, the pages, the key traps and the border stay in the
// states the game can reach, the board comes back whenever play goes on, and
// the game keeps reading keys.
#include <gtest/gtest.h>

#include <iostream>
#include <random>
#include <stdexcept>

#include "support/screens_fixture.h"

namespace quendarilo::testing {
namespace {

// Every key the game knows and some it does not, function keys included.
struct WeightedKey {
  Key key;
  int weight;
};

std::vector<WeightedKey> keyPool() {
  std::vector<WeightedKey> pool{
      {kEnterKey, 10},
      {letter(' '), 10},
      {letter('a'), 4},
      {letter('b'), 3},
      {letter('c'), 3},
      {letter('2'), 2},
      {letter('3'), 2},
      {letter('4'), 2},
      {letter('0'), 1},
      {letter('n'), 5},
      {letter('y'), 1},
      {kEscapeKey, 3},
      {Key::ordinary(platform::code::kBackspace), 2},
      {Key::ordinary(platform::code::kTab), 1},
      {Key::extended(platform::scan::kUp), 1},
      {Key::extended(platform::scan::kLeft), 1},
      {Key::extended(platform::scan::kPageDown), 1},
  };
  for (int n = 1; n <= 10; ++n) pool.push_back({functionKey(n), 1});
  return pool;
}

struct SoakResult {
  int gamesFinished = 0;
  int programsEnded = 0;
  std::vector<std::string> faults;
};

// Runs the program again and again (a quit ends one run) until `keys` keys
// have been pressed.
SoakResult soak(unsigned seed, int keys) {
  SoakResult result;
  std::mt19937 random(seed);
  const std::vector<WeightedKey> pool = keyPool();
  std::vector<int> weights;
  for (const WeightedKey& k : pool) weights.push_back(k.weight);
  std::discrete_distribution<std::size_t> pick(weights.begin(), weights.end());

  int pressed = 0;
  while (pressed < keys && result.faults.size() < 5) {
    ScreensFixture f;
    bool inPlay = false;
    int afterGame = 0;
    Nanos lastKeyRead = f.headless.now();
    f.observe = [&](const platform::Console& c) {
      // Nothing the game does keeps it from the keyboard for minutes.
      if (f.keysLeft() == 0) lastKeyRead = f.headless.now();
      if (f.headless.now() - lastKeyRead > std::chrono::minutes(10))
        throw std::runtime_error("no key read for minutes");
      if (f.game.state.helpBuilt == 0) inPlay = false;
      if (f.game.state.helpBuilt == 1 && c.visualPage() == boardPage) inPlay = true;
      if (f.game.state.afterGame == 1 && afterGame == 0) ++result.gamesFinished;
      afterGame = f.game.state.afterGame;
      // Halfway through a drawing the traps may be half switched: the
      // invariants hold where the game waits.
      if (inPlay && c.width() == 40 && !f.machine().midDrawing()) {
        for (std::string& fault : playFaults(f.game.state, f.machine())) result.faults.push_back(std::move(fault));
      }
    };
    f.player = [&]() -> std::vector<Key> {
      if (pressed >= keys) return {};
      ++pressed;
      // Mostly what the screen asks for, so games get to their end; the rest
      // anything at all.
      if (std::bernoulli_distribution(0.6)(random)) {
        std::vector<Key> sensible = sensibleKeys(f);
        if (!sensible.empty()) return sensible;
      }
      return {pool[pick(random)].key};
    };
    try {
      f.game.setupGame();
    } catch (const platform::ProgramEnd&) {
      ++result.programsEnded;
      if (f.console().width() != 80 || f.console().visualPage() != 0)
        result.faults.push_back("ended off the blank wide screen");
      continue;
    } catch (const platform::ScriptStalled&) {
      // The keys ran out and the game waits for the next one: as it should.
    } catch (const std::runtime_error& stuck) {
      result.faults.push_back(stuck.what());
    }
  }
  return result;
}

TEST(SoakKeys, RandomKeysThroughWholeGamesNeverBreakThePagesOrTheKeys) {
  SoakResult total;
  for (unsigned seed : {1U, 2U, 3U}) {
    const SoakResult result = soak(seed, 40000);
    total.gamesFinished += result.gamesFinished;
    total.programsEnded += result.programsEnded;
    for (const std::string& fault : result.faults) ADD_FAILURE() << "seed " << seed << ": " << fault;
  }
  std::cout << "finished games " << total.gamesFinished << ", quits " << total.programsEnded << "\n";
  // Whole games were played, and quitting was reached too.
  EXPECT_GE(total.gamesFinished, 3);
  EXPECT_GE(total.programsEnded, 1);
}

}  // namespace
}  // namespace quendarilo::testing

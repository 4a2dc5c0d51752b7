// A game on the headless machine, for scenario tests.
#pragma once

#include <string>

#include "hosts/headless/headless.h"
#include "state/game.h"

namespace quendarilo::testing {

// The random value that makes the die show `face` (1..6).
inline float dieFace(int face) { return (static_cast<float>(face) - 1.0F) / 6.0F + 0.01F; }

struct GameFixture {
  explicit GameFixture(GameOptions options = {}, int speed = 1)
      : headless(std::chrono::microseconds(1500), speed), game(headless.machine(), options) {}

  headless::Headless headless;
  Game game;

  machine::Machine& machine() { return headless.machine(); }
  const machine::Console& console() const { return headless.console(); }

  // Scripts die faces for the next rolls.
  void rolls(std::initializer_list<int> faces) {
    std::vector<float> values;
    for (int face : faces) values.push_back(dieFace(face));
    machine().scriptRandom(values);
  }

  // Runs games from the restart point until the script runs out (the game then
  // waits for a key that never comes). Returns false if the program ended.
  bool playUntilScriptEnds() {
    try {
      game.playGames();
    } catch (const headless::ScriptStalled&) {
      return true;
    } catch (const machine::ProgramEnd&) {
      return false;
    }
    return true;
  }

  // Text of a row of a page (CP437 bytes).
  std::string row(int page, int rowNumber) const { return console().rowText(page, rowNumber); }
  const machine::Cell& cell(int page, int rowNumber, int column) const {
    return console().cell(page, rowNumber, column);
  }
};

}  // namespace quendarilo::testing

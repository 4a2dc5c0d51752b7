// The player of the whole-game benchmarks on the headless machine: it answers
// every prompt the moment it shows, with dice and marble choices from a seed,
// so the same build always plays the same games. What it answers at the quit
// question is the benchmark's own.
#pragma once

#include <functional>
#include <random>
#include <string>

#include "hosts/headless/headless.h"

namespace quendarilo::bench {

class ScriptedPlayer {
 public:
  ScriptedPlayer(headless::Headless& headless, int players, unsigned seed)
      : headless_(headless), players_(players), random_(seed) {
    headless_.setPresentHook([this](const machine::Console& console) { onPresent(console); });
  }
  ~ScriptedPlayer() { headless_.setPresentHook(nullptr); }
  ScriptedPlayer(const ScriptedPlayer&) = delete;
  ScriptedPlayer& operator=(const ScriptedPlayer&) = delete;

  // Called when the quit question shows under the standings.
  std::function<void()> atQuitQuestion;
  long rolls() const { return rolls_; }

 private:
  using Key = machine::Key;

  static bool edge(bool& high, bool now) {
    const bool rising = now && !high;
    high = now;
    return rising;
  }

  void onPresent(const machine::Console& console) {
    const int page = console.visualPage();
    const std::string prompt = console.rowText(page, 23);
    if (edge(rolling_, prompt.find("<Press any key>") != std::string::npos)) {
      ++rolls_;
      headless_.machine().scriptRandom({std::uniform_real_distribution<float>(0.0F, 0.999F)(random_)});
      headless_.press(Key::ordinary('r'));
    }
    if (edge(choosing_, prompt.find("to move>") != std::string::npos)) {
      for (int i = std::uniform_int_distribution<int>(0, 3)(random_); i > 0; --i) headless_.press(Key::ordinary(' '));
      headless_.press(Key::ordinary('\r'));
    }
    if (edge(counting_, console.rowText(page, 13).find("How many PLAYERS") != std::string::npos)) {
      headless_.press(Key::ordinary(static_cast<std::uint8_t>('0' + players_)));
    }
    const std::string nameRow = console.rowText(page, 12);
    const bool naming = nameRow.find("Enter name of player #") != std::string::npos;
    const int asked = naming ? nameRow[nameRow.find('#') + 2] - '0' : 0;
    if (asked != nameAsked_ && asked != 0) {
      headless_.type("P" + std::to_string(asked));
      headless_.press(Key::ordinary('\r'));
    }
    nameAsked_ = asked;
    if (edge(quitting_, console.rowText(page, 18).find("Quit  (Y/N)?") != std::string::npos) && atQuitQuestion) {
      atQuitQuestion();
    }
    if (edge(closing_, console.width() == 80 && console.rowText(page, 23).find("Press any key") != std::string::npos)) {
      headless_.press(Key::ordinary(' '));
    }
  }

  headless::Headless& headless_;
  int players_;
  std::mt19937 random_;
  bool rolling_ = false;
  bool choosing_ = false;
  bool counting_ = false;
  bool quitting_ = false;
  bool closing_ = false;
  int nameAsked_ = 0;
  long rolls_ = 0;
};

}  // namespace quendarilo::bench

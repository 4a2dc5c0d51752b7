// The player of the whole-game benchmarks on the headless machine: it answers
// every prompt the moment it shows (as the game's prompt reader reads the
// screen), with dice and marble choices from a seed, so the same build always
// plays the same games. What it answers at the quit question is the
// benchmark's own.
#pragma once

#include <functional>
#include <random>
#include <string>

#include "hosts/headless/headless.h"
#include "state/prompt_reader.h"
#include "support/edge.h"

namespace quendarilo::bench {

using testing::risingEdge;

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

  void onPresent(const machine::Console& console) {
    const PromptInView shown = readPrompt(console);
    if (risingEdge(rolling_, shown.kind == Prompt::RollOff || shown.kind == Prompt::Die)) {
      ++rolls_;
      headless_.machine().scriptRandom({std::uniform_real_distribution<float>(0.0F, 0.999F)(random_)});
      headless_.press(Key::ordinary('r'));
    }
    if (risingEdge(choosing_, shown.kind == Prompt::Choice)) {
      for (int i = std::uniform_int_distribution<int>(0, 3)(random_); i > 0; --i) headless_.press(Key::ordinary(' '));
      headless_.press(Key::ordinary('\r'));
    }
    if (risingEdge(counting_, shown.kind == Prompt::PlayerCount)) {
      headless_.press(Key::ordinary(static_cast<std::uint8_t>('0' + players_)));
    }
    const int asked = shown.kind == Prompt::Name ? shown.player : 0;
    if (asked != nameAsked_ && asked != 0) {
      headless_.type("P" + std::to_string(asked));
      headless_.press(Key::ordinary('\r'));
    }
    nameAsked_ = asked;
    if (risingEdge(quitting_, shown.kind == Prompt::AfterGameQuestion) && atQuitQuestion) atQuitQuestion();
    if (risingEdge(closing_, shown.kind == Prompt::ClosingNotice)) {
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

// The hands of the computer players. The autopilot watches the board as a
// player does (the prompt on the status line, the blinking marble) and types
// the keys a person would, into the machine's key path: a key to stop its die
// after a short spin that varies from roll to roll; in the marble choice a
// space for each step of the blink towards the marble it chose, at a pace a
// watcher can follow, then Enter once the chosen marble has blinked a while.
// When a seat is handed to the computer while its name is asked, it types the
// computer's name into the field. The game does not know who plays.
//
// While a computer seat has the turn, a person's ordinary keys are kept from
// the game, so they can neither stop its die nor choose its marble; function
// keys whose trap is on still reach it, and inside their menus every key does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "computer/model.h"
#include "machine/typist.h"
#include "state/game.h"
#include "state/prompt_reader.h"

namespace quendarilo::computer {

class Autopilot final : public machine::Typist {
 public:
  // Types for the computer seats of `game` on its machine from now on, until
  // destroyed. `seed` varies its spins and feeds its level's randomness.
  Autopilot(const Game& game, std::uint64_t seed);
  ~Autopilot() override;
  Autopilot(const Autopilot&) = delete;
  Autopilot& operator=(const Autopilot&) = delete;

  bool admits(const machine::Key& hostKey) override;
  std::optional<machine::Key> nextKey(machine::Nanos now) override;
  std::optional<machine::Nanos> nextKeyDue() const override;

 private:
  // What a computer seat is asked for on the screen right now: the die (in
  // the roll-off too), the marble choice, its name (a seat the computer took
  // over while the name was asked; the player is kept), or nothing.
  Prompt promptForComputer();
  bool computerNameAsked(const PromptInView& shown) const;
  // The name field's text up to the cursor.
  std::string nameTyped() const;
  bool computerHasTheTurn() const;
  machine::Nanos units(long count) const;

  const Game& game_;
  // Enough for spins and seeds, and independent of the game's die.
  Rng random_;
  // What the autopilot is doing about the prompt in view.
  Prompt prompt_ = Prompt::None;
  machine::Nanos due_{0};
  int targetMarble_ = 0;
  int namePlayer_ = 0;
  std::optional<machine::Nanos> chosenBlinkingSince_;
  bool done_ = false;
};

}  // namespace quendarilo::computer

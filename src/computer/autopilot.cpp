#include "computer/autopilot.h"

#include <algorithm>
#include <string>

#include "computer/model.h"
#include "computer/strategy.h"
#include "state/prompt_reader.h"

namespace quendarilo::computer {

namespace {

// The pace of the computer's hands, in pacing units (1.5 ms each in the game
// as shipped): a spin of 0.3 to 1 s, a first look at the blinking marble of
// 0.4 s, then 0.3 s a step of the blink; the chosen marble blinks over a
// second before it moves, so a watcher always sees which it is.
constexpr long kShortestSpinUnits = 200;
constexpr long kLongestSpinUnits = 650;
constexpr long kFirstLookUnits = 250;
constexpr long kBlinkStepUnits = 200;
constexpr long kChosenBlinkUnits = 700;

}  // namespace

Autopilot::Autopilot(const Game& game, std::uint64_t seed) : game_(game), random_(seed) {
  game_.machine.attachTypist(this);
}

Autopilot::~Autopilot() { game_.machine.attachTypist(nullptr); }

machine::Nanos Autopilot::units(long count) const { return game_.machine.pacingUnit() * count; }

bool Autopilot::computerHasTheTurn() const {
  const GameState& state = game_.state;
  // Inside a menu the keys belong to whoever opened it; after a game the
  // quit question waits for a person.
  if (game_.machine.handlerRunning() || state.afterGame == 1) return false;
  return state.playerCount > 0 && game_.computerPlays(state.curSeat);
}

Prompt Autopilot::promptForComputer() const {
  if (!computerHasTheTurn()) return Prompt::None;
  const PromptInView shown = readPrompt(game_.machine.console());
  // Only what the screen asks of the seat that has the turn.
  if (shown.seat != game_.state.curSeat) return Prompt::None;
  if (shown.kind == Prompt::RollOff || shown.kind == Prompt::Die) return Prompt::Die;
  return shown.kind == Prompt::Choice ? Prompt::Choice : Prompt::None;
}

bool Autopilot::admits(const machine::Key& hostKey) {
  if (!computerHasTheTurn()) return true;
  const auto number = machine::functionKeyNumber(hostKey);
  return number && game_.machine.functionKeyIsOn(*number);
}

std::optional<machine::Key> Autopilot::nextKey(machine::Nanos now) {
  const Prompt prompt = promptForComputer();
  if (prompt != prompt_) {
    // A new prompt, or the old one back after a menu: look at it afresh.
    prompt_ = prompt;
    done_ = false;
    if (prompt == Prompt::Die) {
      const auto spread = static_cast<std::uint64_t>(kLongestSpinUnits - kShortestSpinUnits + 1);
      due_ = now + units(kShortestSpinUnits + static_cast<long>(random_.next() % spread));
    } else if (prompt == Prompt::Choice) {
      targetMarble_ = chooseMarble(game_.state, game_.options.level, random_.next());
      due_ = now + units(kFirstLookUnits);
      chosenBlinkingSince_.reset();
    }
  }
  if (prompt == Prompt::None || done_ || now < due_) return std::nullopt;

  if (prompt == Prompt::Choice && game_.state.curMarble != targetMarble_) {
    due_ = now + units(kBlinkStepUnits);
    return machine::Key::ordinary(machine::code::kSpace);
  }
  if (prompt == Prompt::Choice) {
    // Seen at the first safe point after the game drew its blink, so the
    // marble has blinked at least since then.
    if (!chosenBlinkingSince_) chosenBlinkingSince_ = now;
    due_ = std::max(due_, *chosenBlinkingSince_ + units(kChosenBlinkUnits));
    if (now < due_) return std::nullopt;
  }
  // The die's key, or Enter on the chosen marble: one key for this prompt.
  done_ = true;
  return machine::Key::ordinary(machine::code::kEnter);
}

std::optional<machine::Nanos> Autopilot::nextKeyDue() const {
  if (prompt_ == Prompt::None || done_) return std::nullopt;
  return due_;
}

}  // namespace quendarilo::computer

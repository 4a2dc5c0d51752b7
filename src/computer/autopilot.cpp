#include "computer/autopilot.h"

#include <algorithm>
#include <string>

#include "computer/strategy.h"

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

bool rowShows(const machine::Console& console, int page, int row, std::string_view text) {
  return console.rowText(page, row).find(text) != std::string::npos;
}

}  // namespace

Autopilot::Autopilot(const Game& game, std::uint64_t seed) : game_(game), random_(seed) {
  game_.machine.attachTypist(this);
}

Autopilot::~Autopilot() { game_.machine.attachTypist(nullptr); }

std::uint64_t Autopilot::nextRandom() {
  // splitmix64: enough for spins and seeds, and independent of the game's die.
  std::uint64_t z = (random_ += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30U)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27U)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31U);
}

machine::Nanos Autopilot::units(long count) const { return game_.machine.pacingUnit() * count; }

bool Autopilot::computerHasTheTurn() const {
  const GameState& state = game_.state;
  // Inside a menu the keys belong to whoever opened it; after a game the
  // quit question waits for a person.
  if (game_.machine.handlerRunning() || state.afterGame == 1) return false;
  return state.playerCount > 0 && game_.computerPlays(state.curSeat);
}

Autopilot::Prompt Autopilot::promptForComputer() const {
  if (!computerHasTheTurn()) return Prompt::None;
  const machine::Console& console = game_.machine.console();
  const int page = console.visualPage();
  if (page != boardPage && page != setupPage) return Prompt::None;
  // The die: the roll-off on the setup page, or a turn on the board.
  if (rowShows(console, page, kPromptRow, kPressAnyKeyPrompt) && rowShows(console, page, kRollRow, "Roll!")) {
    return Prompt::Die;
  }
  const auto choiceShown = [&] {
    return rowShows(console, page, kPromptRow, kChoosePrompt) || rowShows(console, page, kPromptRow, kMovePrompt);
  };
  if (page == boardPage && choiceShown()) return Prompt::Choice;
  return Prompt::None;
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
      due_ = now + units(kShortestSpinUnits + static_cast<long>(nextRandom() % spread));
    } else if (prompt == Prompt::Choice) {
      targetMarble_ = chooseMarble(game_.state, game_.options.level, nextRandom());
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

#include "computer/autopilot.h"

#include <algorithm>
#include <string>

#include "computer/model.h"
#include "computer/strategy.h"
#include "state/prompt_reader.h"
#include "state/seats.h"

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
// A name is typed at 0.1 s a key, for a seat handed to the computer while
// its name was asked.
constexpr long kNameKeyUnits = 65;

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

bool Autopilot::computerNameAsked(const PromptInView& shown) const {
  return shown.kind == Prompt::Name && game_.playerKind(shown.player) == SeatKind::Computer;
}

std::string Autopilot::nameTyped() const {
  const machine::Console& console = game_.machine.console();
  if (console.cursorRow() != kNameFieldRow || console.cursorColumn() < kNameColumn) return {};
  const std::string row = console.rowText(console.visualPage(), kNameFieldRow);
  const auto from = static_cast<std::size_t>(kNameColumn - 1);
  return row.substr(std::min(from, row.size()), static_cast<std::size_t>(console.cursorColumn() - kNameColumn));
}

Prompt Autopilot::promptForComputer() {
  const GameState& state = game_.state;
  // While the names are asked no seat has the turn; a seat the computer
  // took over then has its name typed.
  if (state.curSeat == 0 && state.playerCount > 0 && !game_.machine.handlerRunning()) {
    const PromptInView shown = readPrompt(game_.machine.console());
    if (!computerNameAsked(shown)) return Prompt::None;
    namePlayer_ = shown.player;
    return Prompt::Name;
  }
  if (!computerHasTheTurn()) return Prompt::None;
  const PromptInView shown = readPrompt(game_.machine.console());
  // Only what the screen asks of the seat that has the turn.
  if (shown.seat != game_.state.curSeat) return Prompt::None;
  if (shown.kind == Prompt::RollOff || shown.kind == Prompt::Die) return Prompt::Die;
  return shown.kind == Prompt::Choice ? Prompt::Choice : Prompt::None;
}

bool Autopilot::admits(const machine::Key& hostKey) {
  const bool computersName = game_.state.curSeat == 0 && game_.state.playerCount > 0 &&
                             !game_.machine.handlerRunning() && computerNameAsked(readPrompt(game_.machine.console()));
  if (!computerHasTheTurn() && !computersName) return true;
  const auto number = machine::functionKeyNumber(hostKey);
  return number && game_.machine.functionKeyIsOn(*number);
}

std::optional<machine::Key> Autopilot::nextKey(machine::Nanos now) {
  const int namePlayerBefore = namePlayer_;
  const Prompt prompt = promptForComputer();
  if (prompt != prompt_ || (prompt == Prompt::Name && namePlayer_ != namePlayerBefore)) {
    // A new prompt, or the old one back after a menu: look at it afresh.
    prompt_ = prompt;
    done_ = false;
    if (prompt == Prompt::Name) due_ = now + units(kNameKeyUnits);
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

  if (prompt == Prompt::Name) {
    // What the field holds decides the key: whatever a person typed before
    // the computer took the seat is rubbed out, then the name goes in.
    const std::string name = computerName(game_.state.playerKind, namePlayer_);
    const std::string typed = nameTyped();
    due_ = now + units(kNameKeyUnits);
    if (typed == name) {
      done_ = true;
      return machine::Key::ordinary(machine::code::kEnter);
    }
    if (name.starts_with(typed)) return machine::Key::ordinary(static_cast<std::uint8_t>(name[typed.size()]));
    return machine::Key::ordinary(machine::code::kBackspace);
  }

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

#include "machine/machine.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <utility>

namespace quendarilo::machine {

namespace {

using std::chrono::duration_cast;

constexpr Nanos kForever = Nanos::max();
constexpr double kMaxDurationTicks = 65535;
constexpr double kMinFrequencyHz = 37;
constexpr double kMaxFrequencyHz = 32767;
constexpr std::uint8_t kDeleteCode = 127;

// The generator's linear congruential step (PCG32's).
constexpr std::uint64_t kRandomMultiplier = 6364136223846793005ULL;
constexpr std::uint64_t kRandomIncrement = 1442695040888963407ULL;

Nanos seconds(double s) { return duration_cast<Nanos>(std::chrono::duration<double>(s)); }

int checkedKeyNumber(int n) {
  if (n < 1 || n > 10) throw std::out_of_range("function key F" + std::to_string(n) + " does not exist");
  return n;
}

}  // namespace

Machine::Machine(Hosts hosts, Nanos pacingUnit, int speed)
    : hosts_(hosts), speed_(std::max(speed, 1)), pacingUnit_(pacingUnit / speed_), randomClock_(hosts.time.now()) {}

Nanos Machine::soundLength(double lengthSeconds) const { return seconds(lengthSeconds) / speed_; }

// ---------------------------------------------------------------- console

// Console::changes() grows by one for every cell written, so the difference
// counts the characters a statement wrote (a tab's blanks included).
template <typename Statement>
void Machine::drawStatement(Statement statement, bool countCells) {
  const bool inView = console_.activePage() == console_.visualPage();
  const auto before = console_.changes();
  statement();
  const std::uint64_t cells = countCells ? console_.changes() - before : 0;
  if (inView) drawingOwed_ += pacingUnit_ / kStatementCostDivisor;
  drawingOwed_ += pacingUnit_ * static_cast<long>(cells) / kCharacterCostDivisor;
  // Long drawings are shown as they go, about a display frame at a time.
  if (drawingOwed_ >= kDrawingFrame) payDrawing();
}

void Machine::printText(std::string_view text) {
  drawStatement([&] { console_.printText(text); }, true);
}

void Machine::printNewline() {
  drawStatement([&] { console_.printNewline(); }, false);
}

void Machine::printNumber(long value) {
  drawStatement([&] { console_.printNumber(value); }, true);
}

// A clear fills the page in one go: one statement, whatever its size.
void Machine::clearPage() {
  drawStatement([&] { console_.clearPage(); }, false);
}

void Machine::payDrawing() {
  if (drawingOwed_ <= Nanos::zero()) return;
  const Nanos until = hosts_.time.now() + drawingOwed_;
  drawingOwed_ = Nanos::zero();
  payingDrawing_ = true;
  hosts_.display.present(console_);
  // Keys typed meanwhile are read at the next safe point, as they would be
  // once the drawing is done; function keys are routed by the traps of then.
  hosts_.time.holdUntil(until);
  payingDrawing_ = false;
}

// ---------------------------------------------------------------- keyboard

void Machine::routeKey(Key key) {
  ++activity_;
  if (auto n = functionKeyNumber(key)) {
    Trap& trap = functionTraps_[static_cast<std::size_t>(*n)];
    if (trap.on) {
      trap.pending = true;
      return;
    }
  }
  // A full buffer drops the key, as a keyboard buffer does.
  if (keyBuffer_.size() < kKeyBufferLength) keyBuffer_.push_back(key);
}

void Machine::readHostInput() {
  bool hostKeyRouted = false;
  while (auto key = hosts_.keys.nextKey()) {
    if (typist_ != nullptr && !typist_->admits(*key)) continue;
    routeKey(*key);
    hostKeyRouted = true;
  }
  // A person's key goes first (a menu key runs its handler before anything
  // else); the typist's waits for a read of its own.
  if (typist_ != nullptr && !hostKeyRouted) {
    if (auto key = typist_->nextKey(hosts_.time.now())) routeKey(*key);
  }
}

void Machine::checkTimer() {
  if (timer_.on && hosts_.time.now() >= timerDue_) {
    timer_.pending = true;
    timerDue_ = hosts_.time.now() + timerPeriod_;
  }
}

void Machine::runTrap(Trap& trap) {
  ++activity_;
  trap.pending = false;
  if (!trap.handler) return;  // on but unbound: runs nothing
  // Held while the handler runs; released however the handler ends.
  struct Hold {
    Trap& trap;
    int& running;
    Hold(Trap& t, int& r) : trap(t), running(r) {
      trap.held = true;
      ++running;
    }
    ~Hold() {
      trap.held = false;
      --running;
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
  } hold(trap, handlersRunning_);
  Handler handler = trap.handler;  // the handler may rebind its own trap
  handler();
}

void Machine::runPendingTraps() {
  bool ran = true;
  while (ran) {
    ran = false;
    for (int n = 1; n <= 10; ++n) {
      Trap& trap = functionTraps_[static_cast<std::size_t>(n)];
      if (trap.on && trap.pending && !trap.held) {
        runTrap(trap);
        ran = true;
        readHostInput();
      }
    }
    checkTimer();
    if (timer_.on && timer_.pending && !timer_.held) {
      runTrap(timer_);
      ran = true;
      readHostInput();
    }
  }
}

void Machine::safePoint() {
  readHostInput();
  checkTimer();
  runPendingTraps();
  // After the look at the keyboard, so a key typed while the screen is shown
  // is read by the next safe point, as when drawing took no time.
  payDrawing();
  hosts_.display.present(console_);
}

Nanos Machine::nextWake(Nanos deadline) const {
  // A tick already recorded waits for the next safe point; it needs no wake-up.
  if (timer_.on && !timer_.pending) deadline = std::min(deadline, timerDue_);
  if (typist_ != nullptr) {
    if (const auto due = typist_->nextKeyDue()) deadline = std::min(deadline, *due);
  }
  return deadline;
}

void Machine::sleepUntil(Nanos deadline) {
  hosts_.display.present(console_);
  ++activity_;
  hosts_.time.waitUntil(nextWake(deadline));
  checkTimer();
}

void Machine::rest() { sleepUntil(kForever); }

std::string Machine::pollKey() {
  const auto quiet = [this] {
    return lastPollWasEmpty_ && console_.changes() == changesAtEmptyPoll_ && activity_ == activityAtEmptyPoll_;
  };
  const bool pollLoop = quiet();
  safePoint();
  // The caller loops on an empty keyboard and this look found nothing new
  // either: rest instead of spinning. This pass stays empty; whatever woke
  // the rest is read by the next one.
  if (keyBuffer_.empty() && pollLoop && quiet()) rest();
  if (keyBuffer_.empty()) {
    lastPollWasEmpty_ = true;
    changesAtEmptyPoll_ = console_.changes();
    activityAtEmptyPoll_ = activity_;
    return {};
  }
  lastPollWasEmpty_ = false;
  const Key key = keyBuffer_.front();
  keyBuffer_.pop_front();
  return key.text();
}

std::optional<Key> Machine::waitForLineKey() {
  readHostInput();
  if (keyBuffer_.empty()) {
    rest();
    readHostInput();
  }
  if (keyBuffer_.empty()) return std::nullopt;
  const Key key = keyBuffer_.front();
  keyBuffer_.pop_front();
  return key;
}

std::string Machine::inputLine(std::string_view prompt, std::size_t maxLength) {
  maxLength = std::min(maxLength, static_cast<std::size_t>(kMaxInputLine));
  payDrawing();
  // The line editor's own output (prompt and echo) is not charged: it keeps up with typing.
  console_.printText(prompt);
  console_.setCursorVisible(true);
  std::string line;
  // Where each echoed character was written, to rub it out again.
  struct Place {
    int row;
    int column;
  };
  std::vector<Place> places;
  auto eraseLast = [&] {
    const Place place = places.back();
    places.pop_back();
    line.pop_back();
    if (place.row < 1) return;  // scrolled off the top
    console_.locate(place.row, place.column);
    console_.printText(" ");
    console_.locate(place.row, place.column);
  };
  for (;;) {
    const auto key = waitForLineKey();
    if (!key) continue;
    if (key->code == code::kEnter) break;
    if (key->code == code::kBackspace || *key == Key::extended(scan::kLeft)) {
      if (!line.empty()) eraseLast();
    } else if (key->code == code::kEscape) {
      while (!line.empty()) eraseLast();
    } else if (!key->isExtended() && key->code >= code::kSpace && key->code != kDeleteCode &&
               line.size() < maxLength) {
      const auto scrollsBefore = console_.scrolls();
      places.push_back(Place{console_.cursorRow(), console_.cursorColumn()});
      line += static_cast<char>(key->code);
      console_.printText(std::string(1, static_cast<char>(key->code)));
      if (console_.scrolls() != scrollsBefore) {
        for (Place& place : places) --place.row;
      }
    }
    // Other control codes and extended keys mean nothing in a typed line.
  }
  console_.setCursorVisible(false);
  safePoint();
  const auto first = line.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const auto comma = line.find(',', first);
  return line.substr(first, comma == std::string::npos ? std::string::npos : comma - first);
}

void Machine::onFunctionKey(int n, Handler handler) {
  functionTraps_[static_cast<std::size_t>(checkedKeyNumber(n))].handler = std::move(handler);
}

void Machine::functionKeyOn(int n) { functionTraps_[static_cast<std::size_t>(checkedKeyNumber(n))].on = true; }

void Machine::functionKeyOff(int n) {
  Trap& trap = functionTraps_[static_cast<std::size_t>(checkedKeyNumber(n))];
  trap.on = false;
  trap.pending = false;
}

bool Machine::functionKeyIsOn(int n) const { return functionTraps_[static_cast<std::size_t>(checkedKeyNumber(n))].on; }

// ---------------------------------------------------------------- timer

void Machine::onTimer(int secondsPeriod, Handler handler) {
  timerPeriod_ = std::chrono::seconds(std::clamp(secondsPeriod, 1, 86400));
  timer_.handler = std::move(handler);
}

void Machine::timerOn() {
  payDrawing();
  if (!timer_.on) timerDue_ = hosts_.time.now() + timerPeriod_;
  timer_.on = true;
}

void Machine::timerOff() {
  timer_.on = false;
  timer_.pending = false;
}

void Machine::unbindAllTraps() {
  for (Trap& trap : functionTraps_) {
    trap.handler = nullptr;
    trap.on = false;
    trap.pending = false;
  }
  timer_.handler = nullptr;
  timer_.on = false;
  timer_.pending = false;
}

// ---------------------------------------------------------------- clock

std::string Machine::timeOfDay() {
  payDrawing();
  const int total = ((hosts_.time.secondsOfDay() % 86400) + 86400) % 86400;
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", total / 3600, total / 60 % 60, total % 60);
  return text;
}

void Machine::pauseUnits(long units) {
  if (units <= 0) return;
  Nanos remaining = pacingUnit_ * units;
  while (remaining > Nanos::zero()) {
    // Drawing before the pause, or by a handler during it, is not pause time.
    payDrawing();
    const Nanos start = hosts_.time.now();
    sleepUntil(start + remaining);
    remaining -= hosts_.time.now() - start;
    // Measured before the safe point, so a handler's time does not count.
    safePoint();
  }
}

// ---------------------------------------------------------------- sound

void Machine::dropEndedSegments() {
  const Nanos now = hosts_.time.now();
  while (!segmentEnds_.empty() && segmentEnds_.front() <= now) segmentEnds_.pop_front();
}

void Machine::waitUntilTime(Nanos target) {
  while (hosts_.time.now() < target) {
    sleepUntil(target);
    readHostInput();
  }
}

void Machine::waitForQueueRoom() {
  dropEndedSegments();
  while (segmentEnds_.size() >= kToneQueueLength) {
    waitUntilTime(segmentEnds_.front());
    dropEndedSegments();
  }
}

void Machine::queueSegment(double frequencyHz, Nanos duration) {
  if (duration <= Nanos::zero()) return;
  const Nanos start = std::max(queueEnd_, hosts_.time.now());
  queueEnd_ = start + duration;
  if (frequencyHz <= 0) return;  // silence is a gap in the schedule, not a segment
  waitForQueueRoom();
  segmentEnds_.push_back(queueEnd_);
  hosts_.tones.play(ToneSegment{frequencyHz, start, duration});
}

void Machine::tone(double frequencyHz, double durationTicks) {
  payDrawing();  // the sound starts once what was drawn before it is done
  if (!(durationTicks > 0)) return;  // negative, zero or not a number: nothing to play
  durationTicks = std::min(durationTicks, kMaxDurationTicks);
  // A pitch the speaker cannot make keeps its time as silence.
  const bool audible = frequencyHz >= kMinFrequencyHz && frequencyHz <= kMaxFrequencyHz;
  queueSegment(audible ? frequencyHz : 0, soundLength(durationTicks * kTickSeconds));
}

void Machine::playMusic(std::string_view music) {
  payDrawing();
  const std::vector<Note> notes = music_.parse(music);
  if (notes.empty()) return;
  for (const Note& note : notes) {
    if (note.frequencyHz > 0) queueSegment(note.frequencyHz, soundLength(note.soundSeconds));
    queueSegment(0, soundLength(note.silenceSeconds));
  }
  // Back to the game when the last note is about to end: its sound is over.
  waitUntilTime(queueEnd_ - soundLength(notes.back().frequencyHz > 0 ? notes.back().silenceSeconds : 0));
}

// ---------------------------------------------------------------- random

float Machine::randomUnit() {
  payDrawing();
  advanceRandomWithTime();
  if (!scriptedRandom_.empty()) {
    const float value = scriptedRandom_.front();
    scriptedRandom_.pop_front();
    return value;
  }
  return nextGenerated();
}

float Machine::nextGenerated() {
  // PCG32: small, fast and uniform enough for a die.
  const std::uint64_t old = randomState_;
  randomState_ = old * kRandomMultiplier + kRandomIncrement;
  const auto xorshifted = static_cast<std::uint32_t>(((old >> 18U) ^ old) >> 27U);
  const auto rot = static_cast<int>(old >> 59U);
  const std::uint32_t bits = std::rotr(xorshifted, rot);
  return static_cast<float>(bits >> 8) * (1.0F / 16777216.0F);
}

void Machine::advanceRandomWithTime() {
  const Nanos now = hosts_.time.now();
  if (now <= randomClock_) return;
  const auto units = static_cast<std::uint64_t>((now - randomClock_) / pacingUnit_);
  randomClock_ += pacingUnit_ * static_cast<Nanos::rep>(units);
  // The state after `units` more steps of the generator, in log(units) work.
  std::uint64_t multiplier = 1;
  std::uint64_t increment = 0;
  std::uint64_t stepMultiplier = kRandomMultiplier;
  std::uint64_t stepIncrement = kRandomIncrement;
  for (std::uint64_t left = units; left > 0; left >>= 1U) {
    if ((left & 1U) != 0) {
      multiplier *= stepMultiplier;
      increment = increment * stepMultiplier + stepIncrement;
    }
    stepIncrement *= stepMultiplier + 1;
    stepMultiplier *= stepMultiplier;
  }
  randomState_ = randomState_ * multiplier + increment;
}

void Machine::seedRandom(double seed) {
  randomClock_ = hosts_.time.now();
  // The builtin rather than std::bit_cast: the browser build's library lacks it.
  randomState_ = __builtin_bit_cast(std::uint64_t, seed) ^ 0x853c49e6748fea9bULL;
  nextGenerated();  // mixes the seed in; scripted values stay queued
}

void Machine::scriptRandom(std::vector<float> values) {
  scriptedRandom_.insert(scriptedRandom_.end(), values.begin(), values.end());
}

void Machine::endProgram() {
  hosts_.tones.stop();
  throw ProgramEnd{};
}

}  // namespace quendarilo::machine

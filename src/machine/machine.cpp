#include "machine/machine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace quendarilo::machine {

namespace {

using std::chrono::duration_cast;

constexpr Nanos kForever = Nanos::max();
constexpr double kMaxDurationTicks = 65535;
constexpr std::uint8_t kDeleteCode = 127;

Nanos seconds(double s) { return duration_cast<Nanos>(std::chrono::duration<double>(s)); }

}  // namespace

Machine::Machine(Hosts hosts, Nanos pacingUnit, int speed)
    : hosts_(hosts),
      speed_(std::max(speed, 1)),
      pacingUnit_(pacingUnit / speed_),
      random_(pacingUnit_, hosts.time.now()) {}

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
  if (traps_.takesKey(key)) return;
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

void Machine::runPendingTraps() {
  bool ran = true;
  while (ran) {
    ran = false;
    for (int n = 1; n <= kFunctionKeys; ++n) {
      if (traps_.runKey(n)) {
        ran = true;
        readHostInput();
      }
    }
    traps_.checkTimer(hosts_.time.now());
    if (traps_.runTimer()) {
      ran = true;
      readHostInput();
    }
  }
}

void Machine::safePoint() {
  readHostInput();
  traps_.checkTimer(hosts_.time.now());
  runPendingTraps();
  // After the look at the keyboard, so a key typed while the screen is shown
  // is read by the next safe point, as when drawing took no time.
  payDrawing();
  hosts_.display.present(console_);
}

Nanos Machine::nextWake(Nanos deadline) const {
  if (const auto tick = traps_.nextTick()) deadline = std::min(deadline, *tick);
  if (typist_ != nullptr) {
    if (const auto due = typist_->nextKeyDue()) deadline = std::min(deadline, *due);
  }
  return deadline;
}

void Machine::sleepUntil(Nanos deadline) {
  hosts_.display.present(console_);
  ++activity_;
  hosts_.time.waitUntil(nextWake(deadline));
  traps_.checkTimer(hosts_.time.now());
}

void Machine::rest() { sleepUntil(kForever); }

std::string Machine::pollKey() {
  const auto quiet = [this] {
    return lastPollWasEmpty_ && console_.changes() == changesAtEmptyPoll_ && activity() == activityAtEmptyPoll_;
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
    activityAtEmptyPoll_ = activity();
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

// ---------------------------------------------------------------- timer

void Machine::onTimer(int secondsPeriod, Handler handler) {
  traps_.bindTimer(std::chrono::seconds(std::clamp(secondsPeriod, 1, 86400)), std::move(handler));
}

void Machine::timerOn() {
  payDrawing();
  traps_.timerOn(hosts_.time.now());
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

void Machine::waitUntilTime(Nanos target) {
  while (hosts_.time.now() < target) {
    sleepUntil(target);
    readHostInput();
  }
}

void Machine::queueSegment(double frequencyHz, Nanos duration) {
  const std::optional<ToneSegment> segment = toneQueue_.schedule(frequencyHz, duration, hosts_.time.now());
  if (!segment) return;  // silence is a gap in the schedule, not a segment
  while (const auto room = toneQueue_.fullUntil(hosts_.time.now())) waitUntilTime(*room);
  toneQueue_.admit(*segment);
  hosts_.tones.play(*segment);
}

void Machine::tone(double frequencyHz, double durationTicks) {
  payDrawing();  // the sound starts once what was drawn before it is done
  if (!(durationTicks > 0)) return;  // negative, zero or not a number: nothing to play
  durationTicks = std::min(durationTicks, kMaxDurationTicks);
  queueSegment(frequencyHz, soundLength(durationTicks * kTickSeconds));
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
  waitUntilTime(toneQueue_.end() - soundLength(notes.back().frequencyHz > 0 ? notes.back().silenceSeconds : 0));
}

// ---------------------------------------------------------------- random

float Machine::randomUnit() {
  payDrawing();
  return random_.next(hosts_.time.now());
}

void Machine::seedRandom(double seed) { random_.seed(seed, hosts_.time.now()); }

void Machine::scriptRandom(std::vector<float> values) { random_.script(values); }

void Machine::endProgram() {
  hosts_.tones.stop();
  throw ProgramEnd{};
}

}  // namespace quendarilo::machine

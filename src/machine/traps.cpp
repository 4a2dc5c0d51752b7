/*
 * Keeps the state of the key and timer traps and runs their handlers. takesKey and checkTimer only
 * mark a trap pending; runKey and runTimer later pass it to run, the one place where a handler is
 * called. The on, pending and held flags of each trap link the two halves.
 */
#include "machine/traps.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace quendarilo::machine {

Traps::Trap& Traps::key(int n) { return const_cast<Trap&>(std::as_const(*this).key(n)); }

const Traps::Trap& Traps::key(int n) const {
  if (n < 1 || n > kFunctionKeys) throw std::out_of_range("function key F" + std::to_string(n) + " does not exist");
  return keys_[static_cast<std::size_t>(n - 1)];
}

void Traps::bindKey(int n, Handler handler) { key(n).handler = std::move(handler); }

void Traps::keyOn(int n) { key(n).on = true; }

void Traps::keyOff(int n) {
  Trap& trap = key(n);
  trap.on = false;
  trap.pending = false;
}

bool Traps::keyIsOn(int n) const { return key(n).on; }

bool Traps::takesKey(Key pressed) {
  const auto n = functionKeyNumber(pressed);
  if (!n) return false;
  Trap& trap = key(*n);
  if (!trap.on) return false;
  trap.pending = true;
  return true;
}

void Traps::bindTimer(Nanos period, Handler handler) {
  timerPeriod_ = period;
  timer_.handler = std::move(handler);
}

void Traps::timerOn(Nanos now) {
  // Switching on a timer that is already on keeps its due time: with a period of 5 s, on at 0 and
  // again at 3, it is still due at 5.
  if (!timer_.on) timerDue_ = now + timerPeriod_;
  timer_.on = true;
}

void Traps::timerOff() {
  timer_.on = false;
  timer_.pending = false;
}

void Traps::checkTimer(Nanos now) {
  if (timer_.on && now >= timerDue_) {
    timer_.pending = true;
    // Counted from now, so a late check leaves no backlog: period 5, due at 5, checked at 12 gives
    // one tick and a next due time of 17.
    timerDue_ = now + timerPeriod_;
  }
}

std::optional<Nanos> Traps::nextTick() const {
  // A tick already recorded waits for the next safe point; it needs no wake-up.
  if (timer_.on && !timer_.pending) return timerDue_;
  return std::nullopt;
}

bool Traps::runKey(int n) { return run(key(n)); }

bool Traps::runTimer() { return run(timer_); }

bool Traps::run(Trap& trap) {
  if (!trap.on || !trap.pending || trap.held) return false;
  ++runs_;
  trap.pending = false;
  if (!trap.handler) return true;  // on but unbound: runs nothing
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
  } hold(trap, running_);
  Handler handler = trap.handler;  // the handler may rebind its own trap
  handler();
  return true;
}

// Leaves held alone: a handler that calls this is still running, and its Hold clears the flag when
// it ends.
void Traps::unbindAll() {
  for (Trap& trap : keys_) {
    trap.handler = nullptr;
    trap.on = false;
    trap.pending = false;
  }
  timer_.handler = nullptr;
  timer_.on = false;
  timer_.pending = false;
}

}  // namespace quendarilo::machine

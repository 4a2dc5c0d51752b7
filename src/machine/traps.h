// The traps of the function keys F1 to F10 and of the timer: which handler
// each has, whether it is on, and whether a press or a tick waits for it.
// The machine delivers them at its safe points.
//
// Rules:
// - A function key whose trap is on becomes a pending press of that trap and
//   goes no further; with its trap off it is an ordinary key.
// - Switching a trap off forgets its pending press. A trap that is on with no
//   handler still takes its key, and runs nothing.
// - The timer's trap becomes pending once its period has passed, counted
//   from when it was switched on and then from each tick.
// - A trap runs when it is on, pending and not held; running clears the
//   pending press. It is held while its handler runs: a further press
//   meanwhile stays pending until the handler has ended, whether the handler
//   returned or left by an exception.
// - Unbinding all drops every handler and switches every trap off.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "machine/host.h"
#include "machine/keys.h"

namespace quendarilo::machine {

inline constexpr int kFunctionKeys = 10;

class Traps {
 public:
  using Handler = std::function<void()>;

  // Function keys are numbered 1 to 10; any other number throws std::out_of_range.
  void bindKey(int n, Handler handler);
  void keyOn(int n);
  void keyOff(int n);
  bool keyIsOn(int n) const;
  // Whether the key became a pending press of its trap (else it is ordinary).
  bool takesKey(Key key);

  void bindTimer(Nanos period, Handler handler);
  void timerOn(Nanos now);
  void timerOff();
  bool timerIsOn() const { return timer_.on; }
  // Records a tick when the period has passed.
  void checkTimer(Nanos now);
  // When the timer ticks next, while it is on and no tick waits.
  std::optional<Nanos> nextTick() const;

  // Runs F n's handler, or the timer's, when its trap is ready; says whether
  // the trap ran.
  bool runKey(int n);
  bool runTimer();

  void unbindAll();
  bool handlerRunning() const { return running_ > 0; }
  // How many times a trap has run so far.
  std::uint64_t runs() const { return runs_; }

 private:
  struct Trap {
    Handler handler;
    bool on = false;
    bool pending = false;
    bool held = false;
  };

  Trap& key(int n);
  const Trap& key(int n) const;
  bool run(Trap& trap);

  std::array<Trap, kFunctionKeys> keys_{};  // F1 first
  Trap timer_;
  Nanos timerPeriod_{0};
  Nanos timerDue_{0};
  int running_ = 0;
  std::uint64_t runs_ = 0;
};

}  // namespace quendarilo::machine

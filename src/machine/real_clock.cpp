/*
 * Durations run on the steady clock, unaffected by wall-clock changes; only the time of day reads
 * local time.
 */
#include "machine/real_clock.h"

#include <ctime>
#include <thread>

namespace quendarilo::machine {

Nanos RealClock::now() { return std::chrono::steady_clock::now().time_since_epoch(); }

void RealClock::waitUntil(Nanos deadline) {
  // Deadlines share now()'s epoch; a past one returns at once.
  std::this_thread::sleep_until(std::chrono::steady_clock::time_point(deadline));
}

int RealClock::secondsOfDay() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

}  // namespace quendarilo::machine

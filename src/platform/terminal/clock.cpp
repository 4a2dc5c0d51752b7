/*
 * Reads steady time for schedules and local wall-clock time for the seconds of the day, and sleeps
 * by the steady one.
 */
#include "platform/terminal/clock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace quendarilo::terminal {

platform::Nanos monotonicNow() {
  return std::chrono::duration_cast<platform::Nanos>(std::chrono::steady_clock::now().time_since_epoch());
}

int localSecondsOfDay() {
  const std::time_t time = std::time(nullptr);
  std::tm local{};
  localtime_r(&time, &local);
  return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

void MonotonicClock::waitUntil(platform::Nanos deadline) {
  // A deadline already past returns at once, without sleeping.
  const platform::Nanos left = deadline - monotonicNow();
  if (left > platform::Nanos::zero()) std::this_thread::sleep_for(left);
}

}  // namespace quendarilo::terminal

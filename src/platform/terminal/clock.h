// The host's clocks: monotonic time, shared by the terminal and the speaker so
// their schedules agree, and the local time of day.
#pragma once

#include "platform/host.h"

namespace quendarilo::terminal {

platform::Nanos monotonicNow();
int localSecondsOfDay();

// A clock for hosts that start before the terminal (the speaker).
class MonotonicClock final : public platform::TimeSource {
 public:
  platform::Nanos now() override { return monotonicNow(); }
  void waitUntil(platform::Nanos deadline) override;
  int secondsOfDay() override { return localSecondsOfDay(); }
};

}  // namespace quendarilo::terminal

// The real monotonic clock, for hosts that have no input to watch while they
// sleep: the speaker, benchmarks and the audio tests. The terminal host keeps
// the same clock and watches its input beside it.
#pragma once

#include "machine/host.h"

namespace quendarilo::machine {

class RealClock : public TimeSource {
 public:
  Nanos now() override;
  void waitUntil(Nanos deadline) override;  // a plain sleep: there is no input to watch
  void holdUntil(Nanos deadline) override { waitUntil(deadline); }
  int secondsOfDay() override;
};

}  // namespace quendarilo::machine

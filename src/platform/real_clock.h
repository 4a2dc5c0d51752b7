// Hosts that need no terminal: the real monotonic clock, and a display, key
// source and tone sink that do nothing. Benchmarks and the audio tests use
// them; the terminal host has a clock of its own that also watches input.
#pragma once

#include "platform/host.h"

namespace quendarilo::platform {

class RealClock : public TimeSource {
 public:
  Nanos now() override;
  void waitUntil(Nanos deadline) override;  // a plain sleep: there is no input to watch
  void holdUntil(Nanos deadline) override { waitUntil(deadline); }
  int secondsOfDay() override;
};

class NoDisplay : public Display {
 public:
  void present(const Console&) override {}
};

class NoKeys : public KeySource {
 public:
  std::optional<Key> nextKey() override { return std::nullopt; }
};

class NoTones : public ToneSink {
 public:
  void play(const ToneSegment&) override {}
  void stop() override {}
};

}  // namespace quendarilo::platform

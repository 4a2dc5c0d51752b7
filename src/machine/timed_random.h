// The machine's random generator, which runs on with time.
//
// Rules:
// - Values are uniform on [0, 1) with 24 bits, from a PCG32 generator.
// - The generator moves on one value for every whole time unit that passed
//   since it last caught up with the clock, before each value is drawn: the
//   value depends on when it was asked for, not on how often anyone looked.
//   A part of a unit is kept for the next draw.
// - Reseeding restarts the sequence from the seed and the clock from now.
// - Scripted values (tests) come first, in order, whatever the seed; the
//   generator still moves on with time meanwhile.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "machine/host.h"

namespace quendarilo::machine {

class TimedRandom {
 public:
  // `unit` is the time one value of the generator stands for.
  TimedRandom(Nanos unit, Nanos now) : unit_(unit), clock_(now) {}

  float next(Nanos now);
  void seed(double seed, Nanos now);
  void script(const std::vector<float>& values);

 private:
  void catchUp(Nanos now);
  float generate();

  Nanos unit_;
  Nanos clock_;  // when the generator last caught up with time
  std::uint64_t state_ = 0x853c49e6748fea9bULL;
  std::deque<float> scripted_;
};

}  // namespace quendarilo::machine

// splitmix64: a small, fast generator whose whole state is one number, for
// anything that wants repeatable numbers from a seed of its own, apart from
// the game's die.
#pragma once

#include <cstdint>

namespace quendarilo::machine {

class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) : state_(seed) {}

  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30U)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27U)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31U);
  }

 private:
  std::uint64_t state_;
};

}  // namespace quendarilo::machine

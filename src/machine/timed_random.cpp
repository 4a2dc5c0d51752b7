#include "machine/timed_random.h"

#include <bit>

namespace quendarilo::machine {

namespace {

// The generator's linear congruential step (PCG32's).
constexpr std::uint64_t kMultiplier = 6364136223846793005ULL;
constexpr std::uint64_t kIncrement = 1442695040888963407ULL;
constexpr std::uint64_t kSeedMix = 0x853c49e6748fea9bULL;

}  // namespace

float TimedRandom::next(Nanos now) {
  catchUp(now);
  if (!scripted_.empty()) {
    const float value = scripted_.front();
    scripted_.pop_front();
    return value;
  }
  return generate();
}

float TimedRandom::generate() {
  // PCG32: small, fast and uniform enough for a die.
  const std::uint64_t old = state_;
  state_ = old * kMultiplier + kIncrement;
  const auto xorshifted = static_cast<std::uint32_t>(((old >> 18U) ^ old) >> 27U);
  const auto rot = static_cast<int>(old >> 59U);
  const std::uint32_t bits = std::rotr(xorshifted, rot);
  return static_cast<float>(bits >> 8) * (1.0F / 16777216.0F);
}

void TimedRandom::catchUp(Nanos now) {
  if (now <= clock_) return;
  const auto units = static_cast<std::uint64_t>((now - clock_) / unit_);
  clock_ += unit_ * static_cast<Nanos::rep>(units);
  // The state after `units` more steps of the generator, in log(units) work.
  std::uint64_t multiplier = 1;
  std::uint64_t increment = 0;
  std::uint64_t stepMultiplier = kMultiplier;
  std::uint64_t stepIncrement = kIncrement;
  for (std::uint64_t left = units; left > 0; left >>= 1U) {
    if ((left & 1U) != 0) {
      multiplier *= stepMultiplier;
      increment = increment * stepMultiplier + stepIncrement;
    }
    stepIncrement *= stepMultiplier + 1;
    stepMultiplier *= stepMultiplier;
  }
  state_ = state_ * multiplier + increment;
}

void TimedRandom::seed(double seed, Nanos now) {
  clock_ = now;
  // The builtin rather than std::bit_cast: the browser build's library lacks it.
  state_ = __builtin_bit_cast(std::uint64_t, seed) ^ kSeedMix;
  generate();  // mixes the seed in; scripted values stay queued
}

void TimedRandom::script(const std::vector<float>& values) {
  scripted_.insert(scripted_.end(), values.begin(), values.end());
}

}  // namespace quendarilo::machine

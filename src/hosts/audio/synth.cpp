#include "hosts/audio/synth.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quendarilo::audio {

using machine::Nanos;
using machine::ToneSegment;

namespace {

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;

double secondsOf(Nanos n) { return std::chrono::duration<double>(n).count(); }

// Integral of a square wave (+1 on the first half of a cycle, -1 on the
// second) from 0 to `cycles`; it is periodic because a whole cycle sums to 0.
double squareIntegral(double cycles) {
  const double within = cycles - std::floor(cycles);
  return within < 0.5 ? within : 1 - within;
}

}  // namespace

Nanos SquareSynth::timeOf(std::int64_t sample) const {
  // Whole seconds and the rest apart, so hours of samples cannot overflow.
  const std::int64_t wholeSeconds = sample / sampleRate_;
  const std::int64_t rest = sample % sampleRate_;
  return origin_ + Nanos(wholeSeconds * kNanosPerSecond + rest * kNanosPerSecond / sampleRate_);
}

std::int64_t SquareSynth::sampleAt(Nanos time) const {
  const std::int64_t offset = (time - origin_).count();
  std::int64_t wholeSeconds = offset / kNanosPerSecond;
  std::int64_t rest = offset % kNanosPerSecond;
  if (rest < 0) {
    --wholeSeconds;
    rest += kNanosPerSecond;
  }
  return wholeSeconds * sampleRate_ + (rest * sampleRate_ + kNanosPerSecond - 1) / kNanosPerSecond;
}

void SquareSynth::render(std::span<const ToneSegment> segments, std::int64_t first, std::span<std::int16_t> out) const {
  std::fill(out.begin(), out.end(), std::int16_t{0});
  if (out.empty()) return;

  std::vector<const ToneSegment*> order;
  order.reserve(segments.size());
  for (const ToneSegment& segment : segments) {
    if (segment.frequencyHz > 0 && segment.duration > Nanos::zero()) order.push_back(&segment);
  }
  std::stable_sort(order.begin(), order.end(),
                   [](const ToneSegment* a, const ToneSegment* b) { return a->start < b->start; });

  const double rate = sampleRate_;
  const double rampSeconds = secondsOf(kRamp);
  const std::int64_t end = first + static_cast<std::int64_t>(out.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    const ToneSegment& segment = *order[i];
    Nanos stop = segment.start + segment.duration;
    if (i + 1 < order.size()) stop = std::min(stop, order[i + 1]->start);  // one voice: the next one takes over
    if (stop <= segment.start) continue;

    // Sample positions of the edges, fractional: the wave is anchored to the
    // segment's own start, not to the sample grid.
    const double startSample = secondsOf(segment.start - origin_) * rate;
    const double stopSample = secondsOf(stop - origin_) * rate;
    const double lengthSeconds = secondsOf(stop - segment.start);
    const std::int64_t from = std::max(first, static_cast<std::int64_t>(std::ceil(startSample)));
    const std::int64_t to = std::min(end, static_cast<std::int64_t>(std::ceil(stopSample)));
    const double cyclesPerSample = segment.frequencyHz / rate;
    for (std::int64_t n = from; n < to; ++n) {
      const double t = (static_cast<double>(n) - startSample) / rate;
      const double envelope = std::clamp(std::min(t, lengthSeconds - t) / rampSeconds, 0.0, 1.0);
      const double cycles = t * segment.frequencyHz;
      const double mean = (squareIntegral(cycles + cyclesPerSample) - squareIntegral(cycles)) / cyclesPerSample;
      out[static_cast<std::size_t>(n - first)] = static_cast<std::int16_t>(std::lround(kAmplitude * envelope * mean));
    }
  }
}

}  // namespace quendarilo::audio

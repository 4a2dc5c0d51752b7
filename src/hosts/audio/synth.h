// The speaker's square-wave synthesiser: renders any stretch of a sample
// stream from the tone schedule. It is a pure function of the segments it is
// given, so a stream rendered in blocks of any size is the same stream.
//
// Rules:
// - Sample n of the stream sounds at origin + n / sampleRate on the clock the
//   segments are scheduled on.
// - A segment sounds over [start, start + duration): a square wave of its
//   frequency that begins on its high half at `start`, at kAmplitude. A
//   linear ramp of kRamp at each edge keeps the edges from clicking; a
//   segment shorter than two ramps peaks lower but keeps its length.
// - Each sample is the wave's mean over the sample's interval, so the wave's
//   edges fall between samples and high pitches alias less.
// - One voice, like a speaker: where segments overlap, the one that starts
//   later sounds, and the earlier one ends (ramped down) where it begins. The
//   order of the input does not matter; of two segments with the same start,
//   the one given last sounds.
// - Outside every segment the output is exactly 0.
#pragma once

#include <cstdint>
#include <span>

#include "machine/host.h"

namespace quendarilo::audio {

class SquareSynth {
 public:
  static constexpr double kAmplitude = 0.25 * 32767;
  static constexpr machine::Nanos kRamp = std::chrono::microseconds(1500);

  SquareSynth(int sampleRate, machine::Nanos origin) : sampleRate_(sampleRate), origin_(origin) {}

  int sampleRate() const { return sampleRate_; }
  machine::Nanos origin() const { return origin_; }
  // When sample n sounds.
  machine::Nanos timeOf(std::int64_t sample) const;
  // The first sample that sounds at or after the time.
  std::int64_t sampleAt(machine::Nanos time) const;

  // Fills `out` with samples first .. first + out.size() - 1 of the stream.
  void render(std::span<const machine::ToneSegment> segments, std::int64_t first, std::span<std::int16_t> out) const;

 private:
  int sampleRate_;
  machine::Nanos origin_;
};

}  // namespace quendarilo::audio

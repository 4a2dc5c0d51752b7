/*
 * Checks the square wave synth by rendering tones straight into memory and measuring the samples,
 * with no sound device involved. The render helper turns segments, whose times are absolute, into
 * samples numbered from the origin; findBursts and zeroCrossingHz then measure length and pitch,
 * and between cuts out a window for a closer look. Segment times therefore include kOrigin, while
 * window times are offsets from it. The last test covers the conversion between times and sample
 * numbers, which also sets the size of the rendered buffer.
 */
#include "hosts/audio/synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "hosts/audio/signal.h"

namespace quendarilo::machine {
namespace {

using namespace std::chrono_literals;
using audio::SquareSynth;
using audiotest::findBursts;
using audiotest::zeroCrossingHz;

constexpr Nanos kOrigin = 7s;  // the stream need not start at time 0

double secondsOf(Nanos n) { return std::chrono::duration<double>(n).count(); }

// Renders the stream from the origin for `length`, in blocks of `block`
// samples, as the speaker's writer does.
std::vector<std::int16_t> render(const SquareSynth& synth, const std::vector<ToneSegment>& segments, Nanos length,
                                 std::size_t block = 331) {
  std::vector<std::int16_t> out(static_cast<std::size_t>(synth.sampleAt(kOrigin + length)));
  // The position passed on is the sample number in the stream, not in the block, and the last
  // block is cut to what remains: 2400 samples in blocks of 331 give seven full blocks and one of
  // 83.
  for (std::size_t at = 0; at < out.size(); at += block) {
    const std::size_t size = std::min(block, out.size() - at);
    synth.render(segments, static_cast<std::int64_t>(at), std::span(out).subspan(at, size));
  }
  return out;
}

// The view covers from up to but not including to, so 5 ms to 95 ms at 48000 Hz is about samples
// 240 to 4560. It points into the vector, which must outlive it and reach as far as to.
std::span<const std::int16_t> between(const std::vector<std::int16_t>& samples, int rate, Nanos from, Nanos to) {
  const auto first = static_cast<std::size_t>(secondsOf(from) * rate);
  const auto last = static_cast<std::size_t>(secondsOf(to) * rate);
  return std::span(samples).subspan(first, last - first);
}

TEST(SquareSynth, ATonePlaysAtItsPitchForItsLength) {
  struct Case {
    double hz;
    Nanos start;
    Nanos duration;
    int rate;
  };
  const Case cases[] = {
      {440, 0ms, 500ms, 48000}, {440, 12'345'678ns, 500ms, 44100},
      {66, 3ms, 300ms, 48000},  {2000, 7'777'777ns, 100ms, 44100},
      {37, 1ms, 1s, 48000},     {8372, 0ms, 60ms, 48000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.hz << " Hz at " << c.rate);
    const SquareSynth synth(c.rate, kOrigin);
    // The extra 50 ms leaves room for silence, so the measured burst ends where the tone does and
    // not at the end of the buffer.
    const auto samples = render(synth, {{c.hz, kOrigin + c.start, c.duration}}, c.start + c.duration + 50ms);
    const auto bursts = findBursts(samples, c.rate);
    ASSERT_EQ(bursts.size(), 1U);
    EXPECT_NEAR(bursts[0].frequencyHz, c.hz, c.hz * 0.02);
    EXPECT_NEAR(bursts[0].seconds, secondsOf(c.duration), secondsOf(c.duration) * 0.02);
    // The allowance is just under ten samples at 48000 Hz: a tone may start between two samples,
    // and its ramp starts from silence.
    EXPECT_NEAR(bursts[0].startSeconds, secondsOf(c.start), 0.0002);
  }
}

TEST(SquareSynth, TheStreamDoesNotDependOnTheBlockSize) {
  const SquareSynth synth(44100, kOrigin);
  const std::vector<ToneSegment> segments = {
      {523.3, kOrigin + 1'234'567ns, 40ms}, {37, kOrigin + 45ms, 30ms}, {3000, kOrigin + 75ms, 3ms}};
  const auto whole = render(synth, segments, 100ms, 1'000'000);
  // Two silent streams would compare equal, so the reference must contain sound first.
  ASSERT_NE(std::count(whole.begin(), whole.end(), 0), static_cast<long>(whole.size()));
  for (std::size_t block : {1U, 7U, 240U, 1000U}) EXPECT_EQ(render(synth, segments, 100ms, block), whole) << block;
}

TEST(SquareSynth, EdgesRampSoTheyDoNotClick) {
  constexpr int kRate = 48000;
  const SquareSynth synth(kRate, kOrigin);
  const Nanos start = 10ms, duration = 50ms;
  const auto samples = render(synth, {{1000, kOrigin + start, duration}}, 70ms);

  const double ramp = secondsOf(SquareSynth::kRamp);
  const double length = secondsOf(duration);
  int loudest = 0;
  for (std::size_t n = 0; n < samples.size(); ++n) {
    // Time counts from the start of the tone. Before it or after its end the smaller distance is
    // negative and clamps to 0; half a ramp inside either edge the envelope is 0.5. The extra 1 in
    // the limit leaves room for rounding.
    const double t = static_cast<double>(n) / kRate - secondsOf(start);
    const double envelope = std::clamp(std::min(t, length - t) / ramp, 0.0, 1.0);
    ASSERT_LE(std::abs(samples[n]), SquareSynth::kAmplitude * envelope + 1) << "sample " << n;
    loudest = std::max(loudest, std::abs(static_cast<int>(samples[n])));
  }
  // The limit above would also hold for silence, so the tone must reach full amplitude somewhere.
  EXPECT_EQ(loudest, std::lround(SquareSynth::kAmplitude));
  // The first and last sounding samples are a ramp's step from silence.
  const auto bursts = findBursts(samples, kRate);
  ASSERT_EQ(bursts.size(), 1U);
  const double step = SquareSynth::kAmplitude / (ramp * kRate);
  EXPECT_LE(std::abs(samples[bursts[0].first]), step + 1);
  EXPECT_LE(std::abs(samples[bursts[0].last]), step + 1);
}

TEST(SquareSynth, GapsAndEmptySegmentsAreSilent) {
  constexpr int kRate = 48000;
  const SquareSynth synth(kRate, kOrigin);
  const auto samples = render(synth,
                              {{440, kOrigin + 10ms, 100ms},
                               {0, kOrigin + 112ms, 5ms},
                               {880, kOrigin + 118ms, 0ms},
                               {660, kOrigin + 130ms, 80ms}},
                              300ms);
  // The middle window, 110 to 130 ms, holds both the segment with no pitch and the one with no
  // length.
  for (auto [from, to] : {std::pair{0ms, 10ms}, {110ms, 130ms}, {210ms, 300ms}}) {
    const auto silence = between(samples, kRate, from, to);
    EXPECT_EQ(std::count(silence.begin(), silence.end(), 0), static_cast<long>(silence.size()))
        << from.count() << " ms to " << to.count() << " ms";
  }
  const auto bursts = findBursts(samples, kRate);
  ASSERT_EQ(bursts.size(), 2U);
  EXPECT_NEAR(bursts[0].frequencyHz, 440, 440 * 0.02);
  EXPECT_NEAR(bursts[1].frequencyHz, 660, 660 * 0.02);
}

TEST(SquareSynth, OverlapsLeaveOneVoiceAndInputOrderDoesNotMatter) {
  constexpr int kRate = 48000;
  const SquareSynth synth(kRate, kOrigin);
  // A later tone takes over from one still sounding, like a speaker.
  const std::vector<ToneSegment> segments = {{440, kOrigin, 300ms}, {880, kOrigin + 100ms, 100ms}};
  const auto samples = render(synth, segments, 350ms);
  EXPECT_EQ(render(synth, {segments.rbegin(), segments.rend()}, 350ms), samples);

  const auto loudest = std::max_element(samples.begin(), samples.end(),
                                        [](std::int16_t a, std::int16_t b) { return std::abs(a) < std::abs(b); });
  // Two voices added together could exceed the amplitude of one.
  EXPECT_LE(std::abs(*loudest), std::lround(SquareSynth::kAmplitude));
  EXPECT_NEAR(zeroCrossingHz(between(samples, kRate, 5ms, 95ms), kRate), 440, 440 * 0.02);
  EXPECT_NEAR(zeroCrossingHz(between(samples, kRate, 105ms, 195ms), kRate), 880, 880 * 0.02);
  // The first tone would have run to 300 ms, but once taken over it does not resume when the
  // second ends at 200 ms.
  const auto after = between(samples, kRate, 200ms, 350ms);
  EXPECT_EQ(std::count(after.begin(), after.end(), 0), static_cast<long>(after.size()));
  // The ramp down of the first tone meets the ramp up of the second.
  const auto seam = between(samples, kRate, 100ms - 100us, 100ms + 100us);
  // The window spans nine samples around sample 4800, where the second tone starts.
  const auto seamPeak = std::max_element(seam.begin(), seam.end(),
                                         [](std::int16_t a, std::int16_t b) { return std::abs(a) < std::abs(b); });
  EXPECT_LE(std::abs(*seamPeak), SquareSynth::kAmplitude * 0.1);

  // Of two tones starting together, the one given last sounds.
  const auto same = render(synth, {{440, kOrigin, 100ms}, {660, kOrigin, 100ms}}, 100ms);
  EXPECT_NEAR(zeroCrossingHz(same, kRate), 660, 660 * 0.02);
}

TEST(SquareSynth, SampleNumbersAndTimesConvertBothWays) {
  const SquareSynth synth(44100, kOrigin);
  // The last number, 30 hours of samples plus 17, is 4762800017 and does not fit in 32 bits.
  for (std::int64_t n : {0L, 1L, 44099L, 44100L, 44101L, 44100L * 3600 * 30 + 17}) {
    EXPECT_EQ(synth.sampleAt(synth.timeOf(n)), n) << n;
    // Both checks hold only if timeOf rounds down and sampleAt rounds up. Sample 1 falls at
    // 22675.7 ns: 22675 ns gives back 1, and 22676 ns is already past it and gives 2.
    EXPECT_EQ(synth.sampleAt(synth.timeOf(n) + 1ns), n + 1) << n;
  }
  EXPECT_EQ(synth.timeOf(44100), kOrigin + 1s);
  EXPECT_EQ(synth.sampleAt(kOrigin - 1s), -44100);
  // Rounding up holds before the origin too, where sample numbers are negative: a fraction of a
  // sample early gives 0, not -1.
  EXPECT_EQ(synth.sampleAt(kOrigin - 1ns), 0);
}

}  // namespace
}  // namespace quendarilo::machine

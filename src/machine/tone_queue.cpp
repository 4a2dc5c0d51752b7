/*
 * Lays tones end to end on one clock and tracks the unfinished ones: schedule moves end_ forward,
 * fullUntil drops the ended ones, and admit records when another will end.
 */
#include "machine/tone_queue.h"

#include <algorithm>

namespace quendarilo::machine {

std::optional<ToneSegment> ToneQueue::schedule(double frequencyHz, Nanos duration, Nanos now) {
  if (duration <= Nanos::zero()) return std::nullopt;
  const Nanos start = std::max(end_, now);
  end_ = start + duration;
  // Tested after end_ has moved, so a gap still takes its time; the negated form turns NaN away
  // too.
  if (!(frequencyHz >= kMinFrequencyHz && frequencyHz <= kMaxFrequencyHz)) return std::nullopt;
  return ToneSegment{frequencyHz, start, duration};
}

std::optional<Nanos> ToneQueue::fullUntil(Nanos now) {
  while (!soundingEnds_.empty() && soundingEnds_.front() <= now) soundingEnds_.pop_front();
  if (soundingEnds_.size() < capacity_) return std::nullopt;
  return soundingEnds_.front();
}

void ToneQueue::admit(const ToneSegment& segment) { soundingEnds_.push_back(segment.start + segment.duration); }

}  // namespace quendarilo::machine

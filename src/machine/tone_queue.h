// The speaker's queue: the schedule of the tones the game has asked for, on
// the monotonic clock. It decides when each segment sounds and whether there
// is room for another; the machine does the waiting and hands the segments to
// the host's tone sink.
//
// Rules:
// - A segment starts where the last one queued ends, or now when the queue
//   has run dry: the tones follow each other without gaps or overlaps.
// - Silence (frequency 0) and a pitch the speaker cannot make (outside
//   kMinFrequencyHz..kMaxFrequencyHz) keep their time as a gap in the
//   schedule; they take no room and reach no sink.
// - A segment of no length is nothing at all.
// - The queue has room while fewer than `capacity` sounding segments have
//   not ended yet; a segment ends at its start plus its duration.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>

#include "machine/host.h"

namespace quendarilo::machine {

inline constexpr std::size_t kToneQueueLength = 64;
inline constexpr double kMinFrequencyHz = 37;
inline constexpr double kMaxFrequencyHz = 32767;

class ToneQueue {
 public:
  explicit ToneQueue(std::size_t capacity = kToneQueueLength) : capacity_(capacity) {}

  // Takes the next `duration` of the schedule for a tone of this pitch. The
  // segment to sound is returned (nothing for a gap of silence); it joins
  // the queue by `admit`, once there is room for it.
  std::optional<ToneSegment> schedule(double frequencyHz, Nanos duration, Nanos now);
  // When the queue, full at `now`, next has room; nothing when it has room now.
  std::optional<Nanos> fullUntil(Nanos now);
  // Counts a scheduled segment as sounding until it ends.
  void admit(const ToneSegment& segment);
  // When the last segment scheduled (sound or silence) ends.
  Nanos end() const { return end_; }

 private:
  std::size_t capacity_;
  std::deque<Nanos> soundingEnds_;
  Nanos end_{0};
};

}  // namespace quendarilo::machine

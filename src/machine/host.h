// The narrow interfaces through which the emulated machine reaches a host:
// a display, a source of keys, a clock that can sleep, a tone sink, and a
// log of what happened in the game. The
// terminal and audio hosts implement them for real; the headless machine
// implements them in memory for tests.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "machine/console.h"
#include "machine/keys.h"

namespace quendarilo::machine {

using Nanos = std::chrono::nanoseconds;

class Display {
 public:
  virtual ~Display() = default;
  // Shows the visual page of the console. Called at every safe point before
  // time passes; it must be cheap when nothing has changed.
  virtual void present(const Console& console) = 0;
};

class KeySource {
 public:
  virtual ~KeySource() = default;
  // The next key typed, or nothing; never waits.
  virtual std::optional<Key> nextKey() = 0;
};

class TimeSource {
 public:
  virtual ~TimeSource() = default;
  // Monotonic time.
  virtual Nanos now() = 0;
  // Sleeps until the deadline, or less when input may have arrived (or the
  // host has other business, such as a resize). Never spins.
  virtual void waitUntil(Nanos deadline) = 0;
  // Sleeps until the deadline whatever arrives meanwhile: typed keys wait to
  // be read later (the time drawing takes). A stop signal may still end it.
  virtual void holdUntil(Nanos deadline) = 0;
  // Wall-clock time of day, seconds since midnight local time.
  virtual int secondsOfDay() = 0;
};

// One queued sound: a square wave of frequencyHz (0 for silence) that starts
// at `start` on the TimeSource's monotonic clock and lasts `duration`.
struct ToneSegment {
  double frequencyHz = 0;
  Nanos start{0};
  Nanos duration{0};
  friend bool operator==(const ToneSegment&, const ToneSegment&) = default;
};

class ToneSink {
 public:
  virtual ~ToneSink() = default;
  // Segments arrive in order, each starting where the previous one ended or
  // later. The sink keeps them to the schedule; the machine never waits for it.
  virtual void play(const ToneSegment& segment) = 0;
  // Cuts off everything queued (program end).
  virtual void stop() = 0;
};

// What happened in the game, one short plain sentence a line, in the game's
// own character set (as printText takes it). A host shows the lines beside
// the screen or keeps them; they never reach the emulated screen, and taking
// a line is no safe point: it reads no key, runs no trap and takes no time.
class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void line(std::string_view text) = 0;
};

struct Hosts {
  Display& display;
  KeySource& keys;
  TimeSource& time;
  ToneSink& tones;
};

}  // namespace quendarilo::machine

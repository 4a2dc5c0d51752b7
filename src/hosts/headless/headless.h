// The headless machine that tests drive: virtual time that jumps instead of
// sleeping, scripted keys, scripted random values, recorded tones and page
// dumps, and the game's log lines. It implements every host interface in
// memory.
//
// Scripted keys are delivered in order; each may wait for a virtual time or
// for a text on the visible page. When the game waits for input longer than
// the idle limit and no scripted key can come, ScriptStalled is thrown so a
// test fails instead of hanging. While the game rests (sleeps with no
// deadline) with a present hook set, the screen is presented again every
// kRestLookInterval of virtual time, so the hook can type meanwhile.
#pragma once

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "machine/host.h"
#include "machine/machine.h"

namespace quendarilo::headless {

using machine::Console;
using machine::Display;
using machine::Key;
using machine::LogSink;
using machine::KeySource;
using machine::Machine;
using machine::Nanos;
using machine::TimeSource;
using machine::ToneSegment;
using machine::ToneSink;

struct ScriptStalled : std::runtime_error {
  using std::runtime_error::runtime_error;
};

inline constexpr Nanos kRestLookInterval = std::chrono::milliseconds(250);

class Headless final : public Display, public KeySource, public TimeSource, public ToneSink, public LogSink {
 public:
  explicit Headless(Nanos pacingUnit = std::chrono::microseconds(1500), int speed = 1);
  Headless(const Headless&) = delete;
  Headless& operator=(const Headless&) = delete;
  ~Headless() override;

  Machine& machine() { return *machine_; }
  const Console& console() const { return machine_->console(); }

  // Keys, delivered in the order they were scripted.
  void press(Key key);
  void type(std::string_view text);  // each byte an ordinary key
  void pressAt(Nanos when, Key key);  // not before this virtual time
  void pressWhenShown(std::string text, Key key);  // once the visible page shows text
  void typeWhenShown(std::string text, std::string_view keys);
  std::size_t keysLeft() const { return script_.size(); }
  void setIdleLimit(Nanos limit) { idleLimit_ = limit; }

  // Virtual time.
  Nanos now() override { return now_; }
  void waitUntil(Nanos deadline) override;
  void holdUntil(Nanos deadline) override { now_ = std::max(now_, deadline); }
  int secondsOfDay() override;
  void setSecondsOfDay(int seconds) { baseSecondsOfDay_ = seconds; }

  // Tones played so far.
  const std::vector<ToneSegment>& tones() const { return tones_; }
  void clearTones() { tones_.clear(); }
  bool stopped() const { return stopped_; }

  // The game's log lines so far, in order.
  const std::vector<std::string>& logLines() const { return logLines_; }
  void clearLog() { logLines_.clear(); }

  // The visible page shows this text somewhere in one row (CP437 bytes).
  bool shows(std::string_view text) const;
  // Rows of a page as UTF-8 text, one line a row, trailing blanks kept.
  std::string pageText(int page) const;
  // A page as a golden dump: its text rows, a blank line, then one line of
  // attribute bytes (two hex digits a cell) a row.
  std::string dumpPage(int page) const;
  std::size_t presents() const { return presents_; }
  // Called at every present (every safe point and before every wait); a test
  // may check invariants there, or throw to stop the run.
  void setPresentHook(std::function<void(const Console&)> hook) { presentHook_ = std::move(hook); }

  // Display, KeySource, ToneSink, LogSink.
  void present(const Console& console) override;
  std::optional<Key> nextKey() override;
  void play(const ToneSegment& segment) override { tones_.push_back(segment); }
  void stop() override { stopped_ = true; }
  void line(std::string_view text) override { logLines_.emplace_back(text); }

 private:
  struct Scripted {
    Key key;
    Nanos notBefore{0};
    std::string whenShown;
  };
  bool ready(const Scripted& entry) const;

  std::deque<Scripted> script_;
  Nanos now_{0};
  Nanos lastKeyAt_{0};
  Nanos idleLimit_ = std::chrono::minutes(5);
  int baseSecondsOfDay_ = 12 * 3600;
  std::vector<ToneSegment> tones_;
  bool stopped_ = false;
  std::vector<std::string> logLines_;
  std::size_t presents_ = 0;
  std::function<void(const Console&)> presentHook_;
  std::unique_ptr<Machine> machine_;
};

}  // namespace quendarilo::headless

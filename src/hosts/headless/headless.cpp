/*
 * Runs a Machine on virtual time: a wait moves now_ forward instead of sleeping, and keys come
 * from a script. The script is one queue whose front entry holds back those behind it. nextKey()
 * hands that entry over once ready() accepts it; waitUntil() returns for it, jumps to its time, or
 * throws ScriptStalled when no key can end the wait. Text conditions are checked against the
 * machine's own console.
 */
#include "hosts/headless/headless.h"

#include <algorithm>
#include <cstdio>

#include "machine/cp437.h"

namespace quendarilo::headless {

// machine_ is the last member declared, so the rest of the state exists before the Machine gets
// its references to *this, and outlives it on destruction.
Headless::Headless(Nanos pacingUnit, int speed)
    : machine_(std::make_unique<Machine>(machine::Hosts{*this, *this, *this, *this}, pacingUnit, speed)) {
  machine_->setLogSink(*this);
}

Headless::~Headless() = default;

void Headless::press(Key key) { script_.push_back(Scripted{key, Nanos{0}, {}}); }

void Headless::type(std::string_view text) {
  for (char c : text) press(Key::ordinary(static_cast<std::uint8_t>(c)));
}

void Headless::pressAt(Nanos when, Key key) { script_.push_back(Scripted{key, when, {}}); }

void Headless::pressWhenShown(std::string text, Key key) {
  script_.push_back(Scripted{key, Nanos{0}, std::move(text)});
}

void Headless::typeWhenShown(std::string text, std::string_view keys) {
  bool first = true;
  for (char c : keys) {
    const Key key = Key::ordinary(static_cast<std::uint8_t>(c));
    // Only the first key carries the text condition. The others queue behind it with none, so they
    // still come if the text has left the screen by then.
    if (first) {
      pressWhenShown(text, key);
      first = false;
    } else {
      press(key);
    }
  }
}

bool Headless::ready(const Scripted& entry) const {
  if (now_ < entry.notBefore) return false;
  return entry.whenShown.empty() || shows(entry.whenShown);
}

std::optional<Key> Headless::nextKey() {
  if (script_.empty() || !ready(script_.front())) return std::nullopt;
  const Key key = script_.front().key;
  script_.pop_front();
  lastKeyAt_ = now_;
  return key;
}

void Headless::waitUntil(Nanos deadline) {
  for (;;) {
    if (!script_.empty()) {
      const Scripted& next = script_.front();
      if (ready(next)) return;  // input is waiting
      // A timed key cuts the wait short: at 1 s, with a key for 3 s and a deadline of 10 s, now_
      // becomes 3 s and the next nextKey() takes it.
      if (next.whenShown.empty() && next.notBefore < deadline) {
        now_ = std::max(now_, next.notBefore);
        return;
      }
    }
    // A rest has no deadline: the screen is looked at now and then meanwhile,
    // as a terminal redraws while the game sleeps, so a present hook playing
    // the player can still type.
    const bool resting = deadline == Nanos::max() && presentHook_;
    const Nanos until = resting ? now_ + kRestLookInterval : deadline;
    // Only a key can end a long wait; none will come.
    const bool keyCanCome = !script_.empty() && script_.front().whenShown.empty();
    // Idleness counts from the last key taken, not from the start of this wait. With a limit of 5
    // minutes and a key taken at minute 2, a wait until minute 6 passes, but one until minute 8
    // stops the clock at minute 7 and throws. A front key still waiting for its text counts as one
    // that cannot come.
    if (!keyCanCome && until - lastKeyAt_ > idleLimit_) {
      now_ = std::max(now_, lastKeyAt_ + idleLimit_);
      throw ScriptStalled("the game waited for a key that the script never gives; screen:\n" +
                          pageText(machine_->console().visualPage()));
    }
    // A deadline already past must not turn the clock back.
    now_ = std::max(now_, until);
    if (!resting) return;
    // The hook may script a key here, which the next turn of the loop finds.
    present(machine_->console());
  }
}

int Headless::secondsOfDay() {
  return baseSecondsOfDay_ + static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(now_).count());
}

void Headless::present(const Console& console) {
  ++presents_;
  if (presentHook_) presentHook_(console);
}

bool Headless::shows(std::string_view text) const {
  const Console& c = machine_->console();
  for (int row = 1; row <= machine::kRows; ++row) {
    if (c.rowText(c.visualPage(), row).find(text) != std::string::npos) return true;
  }
  return false;
}

std::string Headless::pageText(int page) const {
  const Console& c = machine_->console();
  std::string out;
  for (int row = 1; row <= machine::kRows; ++row) {
    for (int column = 1; column <= c.width(); ++column) out += machine::utf8(machine::cp437ToUnicode(c.cell(page, row, column).code));
    out += '\n';
  }
  return out;
}

std::string Headless::dumpPage(int page) const {
  const Console& c = machine_->console();
  std::string out = pageText(page);
  out += '\n';
  for (int row = 1; row <= machine::kRows; ++row) {
    for (int column = 1; column <= c.width(); ++column) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02X", c.cell(page, row, column).attr);
      out += hex;
    }
    out += '\n';
  }
  return out;
}

}  // namespace quendarilo::headless

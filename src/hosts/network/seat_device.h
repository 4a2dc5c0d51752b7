// A device at a seat of someone else's game (or watching it): it shows the
// host's screen as the host sends it, sounds its tones, keeps its log, and
// sends the keys typed here on this seat's own subject.
//
// Rules:
// - The screen shown is the host's, cell for cell: a whole screen, then
//   numbered changes. A change that does not follow (a message lost, the
//   connection dropped) is refused and the whole screen is asked for again.
// - Every message is decoded into a value or dropped whole and counted.
// - The device says it is there every kHeartbeat, and asks for the whole
//   screen when it starts and whenever its connection comes back.
// - A watcher sends no keys at all.
// - Log lines and notices reach the log sink in the game's character set,
//   never raw.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "hosts/network/shared_game.h"
#include "machine/console.h"
#include "machine/host.h"
#include "machine/keys.h"
#include "machine/real_clock.h"
#include "net/connection.h"
#include "net/subjects.h"
#include "wire/screen_mirror.h"

namespace quendarilo::network {

class SeatDevice {
 public:
  // `seat` 1..4, or 0 for a watcher.
  SeatDevice(net::Connection& connection, std::string game, int seat);

  // Subscribes to the game's screen and asks for it whole; empty or why not.
  std::string start();
  // Takes what arrived; true when the screen changed. Tones go to `tones` on
  // this device's clock, log lines and notices to `log`.
  bool take(machine::ToneSink& tones, machine::LogSink& log);
  void send(machine::Key key);
  // Says it is still there when that is due.
  void heartbeat();
  machine::Nanos nextHeartbeat() const { return lastSent_ + kHeartbeat; }
  bool watching() const { return seat_ == 0; }

  // The host's screen on a console of this device's own (page 0).
  void showOn(machine::Console& console) const;
  const wire::ScreenMirror& mirror() const { return receiver_.mirror(); }
  std::uint64_t refused() const { return receiver_.refused(); }
  bool hostSeen() const { return receiver_.accepted() > 0; }
  // The host said it has ended the game.
  bool hostLeft() const { return hostLeft_; }

 private:
  void publish(const std::string& subject, const wire::Bytes& bytes);
  void askForScreen();

  net::Connection& connection_;
  std::string game_;
  int seat_;
  wire::Receiver receiver_;
  machine::RealClock clock_;
  machine::Nanos lastSent_{0};
  bool askedSinceRefusal_ = false;
  bool hostLeft_ = false;
};

}  // namespace quendarilo::network

// The host's side of a game played across machines: every frame, tone and
// log line the game makes goes to the other devices too, and what the
// devices send comes back here to be read at the game's safe points.
//
// Rules:
// - The devices get the changes since the last frame, numbered; a whole
//   screen to begin with and whenever a device asks (after a drop or a gap),
//   sent at once from the console last shown, even while the game rests.
// - Which seat a key comes from is the subject it came on, which the broker
//   lets only that seat publish; the seat named inside the message must
//   agree, or the message is dropped. Whatever does not decode, comes in
//   another version or is of a kind a device does not send is dropped and
//   counted, never half taken.
// - A device says it is there every kHeartbeat (any message counts); a seat
//   silent for kSilenceAllowed is dropped: its players hear of it in the log
//   and on every device. Its next message brings it back.
// - Reading what arrived never waits; the wake descriptor is readable while
//   something is queued.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "machine/console.h"
#include "machine/host.h"
#include "machine/keys.h"
#include "machine/marks.h"
#include "machine/real_clock.h"
#include "wire/screen_encoder.h"
#include "wire/wire.h"

namespace quendarilo::network {

inline constexpr std::chrono::seconds kHeartbeat = wire::kHereEvery;
inline constexpr std::chrono::seconds kSilenceAllowed{7};
inline constexpr int kSeats = 4;

// What a shared game speaks through: a broker connection on a terminal
// (connection_channel.h), the page's own connection in a browser.
class Channel {
 public:
  virtual ~Channel() = default;
  // True when the bytes were handed on; false when the connection is down
  // and cannot keep them.
  virtual bool publish(const std::string& subject, std::span<const std::uint8_t> bytes) = 0;
  // The next message that arrived, if any; the connection's other events are
  // passed over.
  virtual bool nextMessage(std::string& subject, std::vector<std::uint8_t>& data) = 0;
};

struct SeatKey {
  int seat = 0;  // 1..4
  machine::Key key;
};

// What happened to a seat's device since the last look.
struct SeatNews {
  enum class Kind { Dropped, Back };
  Kind kind = Kind::Dropped;
  int seat = 0;
};

class SharedGame final : public machine::Display, public machine::ToneSink, public machine::LogSink {
 public:
  SharedGame(Channel& channel, std::string game, machine::MarkRules marks, machine::Palette palette,
             machine::Nanos silenceAllowed = kSilenceAllowed);

  void present(const machine::Console& console) override;
  void play(const machine::ToneSegment& segment) override;
  void stop() override {}
  void line(std::string_view text) override;
  // A notice to every device (a seat dropped, handed to the computer, held back).
  void notify(wire::NoticeCode code, int seat);

  // Takes everything that arrived: the keys in order, and the seats' comings
  // and goings (silence is judged here too).
  struct Arrivals {
    std::vector<SeatKey> keys;
    std::vector<SeatNews> news;
  };
  Arrivals take();
  // When a seat that is there would be judged silent, so a wait can end then.
  std::optional<machine::Nanos> nextSilenceCheck() const;

  bool seatPresent(int seat) const { return seat >= 1 && seat <= kSeats && present_[static_cast<std::size_t>(seat)]; }
  std::uint64_t dropped() const { return dropped_; }
  std::uint64_t bytesSent() const { return bytesSent_; }

 private:
  void publish(const wire::Bytes& bytes);
  void sendScreen();
  // The seat of a key or sync subject of this game, 255 for the watchers', 0 for none.
  int seatOfSubject(std::string_view subject, std::string_view kind) const;
  void heard(int seat, Arrivals& arrivals);

  Channel& channel_;
  std::string game_;
  std::string screenSubject_;
  machine::MarkRules marks_;
  wire::ScreenPalette palette_;
  wire::ScreenEncoder encoder_;
  machine::RealClock clock_;
  const machine::Console* console_ = nullptr;
  std::array<bool, kSeats + 1> present_{};
  std::array<machine::Nanos, kSeats + 1> lastHeard_{};
  machine::Nanos silenceAllowed_;
  std::uint64_t dropped_ = 0;
  std::uint64_t bytesSent_ = 0;
};

}  // namespace quendarilo::network

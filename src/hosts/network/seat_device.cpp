/*
 * Keeps a copy of the host's screen from broker messages, and sends this seat's keys and signs of
 * life back. start() comes first, as it subscribes and asks for a whole screen. take() then drains
 * the connection through receiver_, and its result tells the caller when showOn() has something
 * new to draw. What goes out passes through publish(), and the time it notes in lastSent_ decides
 * when heartbeat() is next due.
 */
#include "hosts/network/seat_device.h"

#include <utility>
#include <variant>

namespace quendarilo::network {

using machine::Nanos;

SeatDevice::SeatDevice(net::Connection& connection, std::string game, int seat)
    : connection_(connection), game_(std::move(game)), seat_(seat) {}

// Any message handed on puts off the next heartbeat, so a player who keeps typing sends no extra
// ones. After a refusal lastSent_ stays as it was, and a heartbeat that was due remains due.
void SeatDevice::publish(const std::string& subject, const wire::Bytes& bytes) {
  // While the connection is down the library keeps a little; a key lost
  // then is lost as on a cut cable, and the screen says what was taken.
  if (connection_.publish(subject, bytes).empty()) lastSent_ = clock_.now();
}

std::string SeatDevice::start() {
  // The subscription must come before the request, or the host's answer could arrive with nobody
  // listening.
  if (std::string why = connection_.subscribe(net::screenSubject(game_)); !why.empty()) return why;
  askForScreen();
  return connection_.flush(3000);
}

void SeatDevice::askForScreen() {
  // The host compares the seat inside the message with the one its subject names, so both must
  // change together for a watcher.
  const wire::Seat seat = watching() ? wire::kWatcherSeat : static_cast<wire::Seat>(seat_);
  publish(watching() ? net::watchSyncSubject(game_) : net::syncSubject(game_, seat_), wire::encodeSync(seat));
}

void SeatDevice::heartbeat() {
  if (watching() || clock_.now() < nextHeartbeat()) return;
  publish(net::syncSubject(game_, seat_), wire::encodeHere(static_cast<wire::Seat>(seat_)));
}

void SeatDevice::send(machine::Key key) {
  if (watching()) return;
  // A key that encodeKey() gives no bytes for is not sent.
  if (auto bytes = wire::encodeKey(static_cast<wire::Seat>(seat_), key)) {
    publish(net::keySubject(game_, seat_), *bytes);
  }
}

bool SeatDevice::take(machine::ToneSink& tones, machine::LogSink& log) {
  bool changed = false;
  net::NetEvent event;
  while (connection_.next(event)) {
    switch (event.kind) {
      case net::NetEvent::Kind::Message:
        break;
      case net::NetEvent::Kind::Disconnected:
        log.line("The connection to the game is lost; trying again.");
        continue;
      case net::NetEvent::Kind::Reconnected:
        log.line("Connected to the game again.");
        // Changes sent during the break may be lost, so the copy cannot be relied on to continue
        // from where it stopped.
        askForScreen();
        continue;
      default:
        continue;
    }
    // The count is compared before and after, so a screen update is noticed whatever receive()
    // returns.
    const std::uint64_t appliedBefore = receiver_.mirror().applied();
    const std::optional<wire::Message> message = receiver_.receive(event.data);
    if (receiver_.mirror().applied() != appliedBefore) {
      changed = true;
      askedSinceRefusal_ = false;
    }
    if (!message) {
      // A gap: the changes that follow cannot apply either, so ask once.
      if (receiver_.needsWholeScreen() && !askedSinceRefusal_) {
        askedSinceRefusal_ = true;
        askForScreen();
      }
      continue;
    }
    if (const auto* tone = std::get_if<wire::Tone>(&*message)) {
      // The message carries a delay, not a time, so the two clocks need not agree; the time spent
      // on the way is added to it. A frequency of 440000 becomes 440 Hz.
      const Nanos start = clock_.now() + std::chrono::microseconds(tone->delayUs);
      tones.play(machine::ToneSegment{static_cast<double>(tone->frequencyMilliHz) / 1000.0, start,
                                      std::chrono::microseconds(tone->durationUs)});
    } else if (const auto* line = std::get_if<wire::LogLine>(&*message)) {
      log.line(line->text);
    } else if (const auto* notice = std::get_if<wire::Notice>(&*message)) {
      if (notice->code == wire::NoticeCode::kHostLeft) hostLeft_ = true;
      const wire::Seat seat = watching() ? wire::kWatcherSeat : static_cast<wire::Seat>(seat_);
      if (const auto text = wire::noticeLine(*notice, seat)) log.line(*text);
    }
  }
  return changed;
}

// Every cell is written again, so the result does not depend on what page 0 held. The width is
// matched first because the loop runs over the mirror's columns.
void SeatDevice::showOn(machine::Console& console) const {
  const wire::ScreenMirror& screen = mirror();
  if (console.width() != screen.width()) console.setTextWidth(screen.width());
  console.setColor(std::nullopt, std::nullopt, screen.border());
  const int width = screen.width();
  for (int row = 1; row <= machine::kRows; ++row) {
    for (int column = 1; column <= width; ++column) {
      const wire::Cell cell = screen.cell(row, column);
      // What the host's display draws: a mark where it stands in for a marble.
      console.setCell(0, row, column, machine::Cell{cell.glyph, cell.attr});
    }
  }
  console.placeCursor(screen.cursorRow(), screen.cursorColumn());
}

}  // namespace quendarilo::network

/*
 * Sends the game's frames, tones and log lines to the other devices on one shared subject, and
 * gathers what they send back. take() drains the channel, checks each message against its subject,
 * notes the seat through heard(), and judges silence once the queue is empty. present_ and
 * lastHeard_ are indexed by seat number, with entry 0 unused. The console given to present() is
 * kept by pointer and must stay alive, since a later take() may encode it again.
 */
#include "hosts/network/shared_game.h"

#include <algorithm>
#include <utility>
#include <variant>

#include "net/subjects.h"

namespace quendarilo::network {

namespace {

using machine::Nanos;

// The last token of a subject, when the subject is `prefix` followed by it.
std::optional<std::string_view> lastToken(std::string_view subject, std::string_view prefix) {
  // The prefix alone, with nothing after it, does not count as a match.
  if (subject.size() <= prefix.size() || subject.substr(0, prefix.size()) != prefix) return std::nullopt;
  return subject.substr(prefix.size());
}

}  // namespace

// screenSubject_ is built from the member game_, because the parameter has been moved from by
// then. This relies on game_ being declared before it.
SharedGame::SharedGame(Channel& channel, std::string game, machine::MarkRules marks,
                       machine::Palette palette, Nanos silenceAllowed)
    : channel_(channel),
      game_(std::move(game)),
      screenSubject_(net::screenSubject(game_)),
      marks_(std::move(marks)),
      palette_(wire::screenPalette(palette)),
      silenceAllowed_(silenceAllowed) {}

void SharedGame::publish(const wire::Bytes& bytes) {
  // A refusal here is the connection's trouble (it is down and its buffer is
  // full); the devices ask for the whole screen once they are back.
  if (channel_.publish(screenSubject_, bytes)) bytesSent_ += bytes.size();
}

void SharedGame::present(const machine::Console& console) {
  console_ = &console;
  if (auto bytes = encoder_.next(console, marks_, palette_)) publish(*bytes);
}

void SharedGame::sendScreen() {
  if (console_ == nullptr) return;  // nothing shown yet: the first frame is whole anyway
  encoder_.wholeScreen();
  if (auto bytes = encoder_.next(*console_, marks_, palette_)) publish(*bytes);
}

// The start is sent as a delay because a device has its own clock. A tone due in 120 ms goes out
// with 120000 microseconds; one whose start is 30 ms past goes out with 0 and its full duration.
void SharedGame::play(const machine::ToneSegment& segment) {
  const Nanos delay = std::max(Nanos::zero(), segment.start - clock_.now());
  publish(wire::encodeTone(segment.frequencyHz, std::chrono::duration_cast<std::chrono::microseconds>(delay),
                           std::chrono::duration_cast<std::chrono::microseconds>(segment.duration)));
}

void SharedGame::line(std::string_view text) {
  if (auto bytes = wire::encodeLog(text)) publish(*bytes);
}

void SharedGame::notify(wire::NoticeCode code, int seat) {
  publish(wire::encodeNotice(code, static_cast<wire::Seat>(seat)));
}

// For a kind of "key", a last token of "3" gives 3, while "0", "5" and "12" give 0.
int SharedGame::seatOfSubject(std::string_view subject, std::string_view kind) const {
  const std::string prefix = "qd." + game_ + "." + std::string(kind) + ".";
  const auto token = lastToken(subject, prefix);
  if (!token) return 0;
  if (*token == "watch") return wire::kWatcherSeat;
  if (token->size() == 1 && (*token)[0] >= '1' && (*token)[0] <= '0' + kSeats) return (*token)[0] - '0';
  return 0;
}

// The range check also turns away the watchers' number, which would index past the arrays. Seats
// begin as not present, so a seat's very first message is reported as Back too.
void SharedGame::heard(int seat, Arrivals& arrivals) {
  if (seat < 1 || seat > kSeats) return;
  const auto at = static_cast<std::size_t>(seat);
  lastHeard_[at] = clock_.now();
  if (!present_[at]) {
    present_[at] = true;
    arrivals.news.push_back(SeatNews{SeatNews::Kind::Back, seat});
  }
}

SharedGame::Arrivals SharedGame::take() {
  Arrivals arrivals;
  std::string subject;
  std::vector<std::uint8_t> data;
  while (channel_.nextMessage(subject, data)) {
    const std::optional<wire::Message> message = wire::decode(data);
    if (!message) {
      ++dropped_;
      continue;
    }
    // A watcher's token on a key subject fails this range, does not match "sync" below either, and
    // ends up dropped.
    if (const int seat = seatOfSubject(subject, "key"); seat >= 1 && seat <= kSeats) {
      const auto* key = std::get_if<wire::KeyPress>(&*message);
      if (key == nullptr || key->seat != seat) {
        ++dropped_;
        continue;
      }
      heard(seat, arrivals);
      arrivals.keys.push_back(SeatKey{seat, key->key});
      continue;
    }
    if (const int seat = seatOfSubject(subject, "sync"); seat != 0) {
      const auto* sync = std::get_if<wire::SyncRequest>(&*message);
      const auto* here = std::get_if<wire::Here>(&*message);
      // The -1 matches no seat, so a message of any other kind on a sync subject is dropped.
      const int said = sync != nullptr ? sync->seat : here != nullptr ? here->seat : -1;
      if (said != seat) {
        ++dropped_;
        continue;
      }
      heard(seat, arrivals);
      // The answer goes out on the shared screen subject, so it reaches the other devices as well
      // as the one that asked.
      if (sync != nullptr) sendScreen();
      continue;
    }
    ++dropped_;
  }
  // Silence is judged after the queue is drained. If the game was busy for 10 s with a seat's
  // message waiting, that message counts as heard now and the seat stays.
  const Nanos now = clock_.now();
  for (int seat = 1; seat <= kSeats; ++seat) {
    const auto at = static_cast<std::size_t>(seat);
    if (present_[at] && now - lastHeard_[at] > silenceAllowed_) {
      present_[at] = false;
      arrivals.news.push_back(SeatNews{SeatNews::Kind::Dropped, seat});
    }
  }
  return arrivals;
}

std::optional<Nanos> SharedGame::nextSilenceCheck() const {
  std::optional<Nanos> next;
  for (int seat = 1; seat <= kSeats; ++seat) {
    const auto at = static_cast<std::size_t>(seat);
    if (!present_[at]) continue;
    // take() drops a seat only when the silence is longer than the limit, so waking exactly on it
    // could find nothing to do. With a seat last heard at 20 s and 7 s allowed, the check falls at
    // 27.01 s.
    const Nanos due = lastHeard_[at] + silenceAllowed_ + std::chrono::milliseconds(10);
    // The earliest due time wins; with no seat present the result stays empty.
    next = next ? std::min(*next, due) : due;
  }
  return next;
}

}  // namespace quendarilo::network

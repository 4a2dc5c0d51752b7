/*
 * Plays one seat of a hosted game, or watches it, as a single loop: sleep until something arrives,
 * a key is typed or a heartbeat is due, then drain the arrivals, then the keys, then see to the
 * heartbeat. Arrivals pass through one buffer into the receiver, whose mirror is drawn once a
 * batch, while tones, log lines and notices go to the host. What is sent goes through publish(),
 * which also restarts the heartbeat period. The loop runs until an arrival ends the seat, so
 * takeSeat() blocks its caller until then.
 */
#include "hosts/web/page_seat.h"

#include <emscripten.h>

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "hosts/web/page_screen.h"
#include "hosts/web/web_host.h"
#include "machine/keys.h"
#include "net/subjects.h"
#include "wire/screen_mirror.h"
#include "wire/wire.h"

// The page's side is web/page/network.js (and panel.js for the page's
// state), through Module.page (web/page.js).

// clang-format off
EM_JS(int, qd_page_join_link, (char* buffer, int size), {
  const text = Module['page'].joinLink();
  stringToUTF8(text, buffer, size);
  return lengthBytesUTF8(text);
});
EM_JS(void, qd_page_forget_join_link, (), {
  Module['page'].leave(true);
});
EM_JS(void, qd_page_begin_seat, (), {
  Module['page'].beginSeat();
});
EM_JS(void, qd_page_seat_status, (const char* state, const char* line), {
  Module['page'].seatStatus(UTF8ToString(state), UTF8ToString(line));
});
// Counts cross as doubles because a JavaScript number is one; whole numbers stay exact up to 2^53.
EM_JS(void, qd_page_seat_counts, (double accepted, double refused), {
  Module['page'].seatCounts(accepted, refused);
});
// The servers cross as one string and are split at single spaces, as run() joins them, so a URL
// holding a space would come apart into two.
EM_JS(void, qd_page_connect, (const char* servers, const char* seed, const char* subject), {
  Module['page'].connect(UTF8ToString(servers).split(' '), UTF8ToString(seed), UTF8ToString(subject));
});
// slice() copies the bytes out of the program's memory: callers pass temporaries that are gone
// soon after the call, so a mere view would not last.
EM_JS(void, qd_page_publish, (const char* subject, const std::uint8_t* bytes, int length), {
  Module['page'].publish(UTF8ToString(subject), HEAPU8.slice(bytes, bytes + length));
});
// The next thing the connection brought: its kind's name in `kind`, a
// message's bytes in `bytes` (as many as fit); its length, or -1 for nothing.
EM_JS(int, qd_page_next_arrival, (char* kind, int kindSize, std::uint8_t* bytes, int size), {
  const arrival = Module['page'].nextArrival();
  if (arrival === null) return -1;
  stringToUTF8(arrival.kind, kind, kindSize);
  const data = arrival.bytes;
  HEAPU8.set(data.subarray(0, Math.min(data.length, size)), bytes);
  return data.length;
});
EM_JS(void, qd_page_seat_ended, (int forgetLink), {
  Module['page'].leave(forgetLink !== 0);
  Module['page'].ended();
});
// clang-format on

namespace quendarilo::web {

namespace {

using machine::Nanos;

// What the page's network module says of its connection, by name.
enum class Arrival { kMessage, kConnected, kLost, kBack, kRefused, kUnreachable, kMissing, kUnknown };

// Compares whole names, case included. A name not in the table becomes kUnknown, which
// takeArrivals() skips, so a new kind needs an entry here and a case there.
Arrival arrivalNamed(std::string_view name) {
  constexpr std::array<std::pair<std::string_view, Arrival>, 7> kNames{{
      {"message", Arrival::kMessage},
      {"connected", Arrival::kConnected},
      {"lost", Arrival::kLost},
      {"back", Arrival::kBack},
      {"refused", Arrival::kRefused},
      {"unreachable", Arrival::kUnreachable},
      {"missing", Arrival::kMissing},
  }};
  for (const auto& [known, arrival] : kNames) {
    if (known == name) return arrival;
  }
  return Arrival::kUnknown;
}

// Why a seat cannot be taken, as the status line says it.
const char* failureLine(Arrival arrival) {
  switch (arrival) {
    case Arrival::kRefused:
      return "The game's server refused this seat's key: the link is not for a game it holds (the game may be over).";
    case Arrival::kMissing:
      return "This page cannot join a game: it was built without nats.ws, which it reaches the game with.";
    default:
      break;
  }
  return "The game's server cannot be reached: is the game still running, and this device on its network?";
}

// One seat from connecting to its end. It keeps a reference to the link, which must outlive it,
// and run() does not reset the flags, so an object serves one run.
class PageSeat {
 public:
  PageSeat(const net::JoinLink& link, int firstSoundKey, int lastSoundKey)
      : link_(link),
        watching_(link.role.kind == net::Role::Kind::Watcher),
        seat_(watching_ ? wire::kWatcherSeat : static_cast<wire::Seat>(link.role.seat)),
        firstSoundKey_(firstSoundKey),
        lastSoundKey_(lastSoundKey),
        host_(ShowSettings{.showLog = true}),
        message_(wire::kMaxMessageBytes) {
    bool encrypted = true;
    for (const std::string& url : link.websocketUrls) encrypted = encrypted && url.starts_with("wss://");
    seatLine_ = watching_ ? "Watching a hosted game." : "Player " + std::to_string(link.role.seat) + " of a hosted game.";
    if (!encrypted) seatLine_ += " LAN game: not encrypted.";
  }

  void run() {
    qd_page_begin_seat();
    status("connecting", seatLine_ + " Connecting...");
    std::string servers;
    for (const std::string& url : link_.websocketUrls) servers += (servers.empty() ? "" : " ") + url;
    qd_page_connect(servers.c_str(), link_.seed.c_str(), net::screenSubject(link_.game).c_str());
    for (;;) {
      // Before the connection is made, and while it is lost, no heartbeat is due, so the wait has
      // no deadline; an arrival or a key still ends it.
      host_.waitUntil(connected_ ? lastSent_ + wire::kHereEvery : Nanos::max());
      // Arrivals come before keys, so once the seat has ended, keys still queued are not sent.
      if (const std::optional<Arrival> end = takeArrivals()) {
        if (*end == Arrival::kMessage) {
          status("left", "The host has left the game.");
        } else {
          status("failed", failureLine(*end));
        }
        // Tones may be scheduled ahead on the page and would sound on after the seat has ended.
        host_.stop();
        // A server not reached may be reached later: a reload tries again.
        qd_page_seat_ended(*end == Arrival::kUnreachable || *end == Arrival::kMissing ? 0 : 1);
        return;
      }
      takeKeys();
      // Whichever way this block goes, lastSent_ must move forward in it. Otherwise the deadline
      // above would stay in the past and the loop would turn without sleeping.
      if (connected_ && host_.now() >= lastSent_ + wire::kHereEvery) {
        // A screen asked for and lost is asked for again.
        if (receiver_.needsWholeScreen()) askForScreen();
        if (!watching_) publish(net::syncSubject(link_.game, link_.role.seat), wire::encodeHere(seat_));
        // A watcher says nothing, and waits out another period.
        if (watching_) lastSent_ = host_.now();
      }
    }
  }

 private:
  void status(const char* state, const std::string& line) { qd_page_seat_status(state, line.c_str()); }

  // lastSent_ moves with each message, whatever it is, so a key or a screen request puts off the
  // next Here: if the period were 5 seconds, a key sent at 3 would move it from 5 to 8.
  void publish(const std::string& subject, const wire::Bytes& bytes) {
    qd_page_publish(subject.c_str(), bytes.data(), static_cast<int>(bytes.size()));
    lastSent_ = host_.now();
  }

  // Sets the flag that keeps take() from asking again at each refused change. The heartbeat in
  // run() and a new connection ask whatever the flag says.
  void askForScreen() {
    askedSinceRefusal_ = true;
    publish(watching_ ? net::watchSyncSubject(link_.game) : net::syncSubject(link_.game, link_.role.seat),
            wire::encodeSync(seat_));
  }

  // Everything that arrived; how the seat ends, if it does: kMessage when
  // the host has left, else why the connection cannot be made.
  std::optional<Arrival> takeArrivals() {
    // Room for the longest known name, unreachable, with its terminator (12 bytes); a name too
    // long for it is cut and matches none.
    std::array<char, 16> kind{};
    // Both counts are taken before the loop so that a batch is drawn and reported once: five
    // changes in a row cost one show().
    const std::uint64_t appliedBefore = receiver_.mirror().applied();
    const std::uint64_t countedBefore = receiver_.accepted() + receiver_.refused();
    std::optional<Arrival> end;
    while (!end) {
      const int length = qd_page_next_arrival(kind.data(), static_cast<int>(kind.size()), message_.data(),
                                              static_cast<int>(message_.size()));
      if (length < 0) break;
      switch (arrivalNamed(kind.data())) {
        case Arrival::kMessage:
          // Longer than any message: refused as one that breaks the layout.
          if (take(static_cast<std::size_t>(length) <= message_.size()
                       ? std::span<const std::uint8_t>(message_.data(), static_cast<std::size_t>(length))
                       : std::span<const std::uint8_t>())) {
            end = Arrival::kMessage;
          }
          break;
        case Arrival::kConnected:
          connected_ = true;
          status("joined", seatLine_);
          // Also sets lastSent_, which starts at zero, so the first heartbeat falls a full period
          // after the connection rather than at once.
          askForScreen();
          break;
        case Arrival::kLost:
          // Stops the heartbeat and take()'s requests for a screen; the whole screen is asked for
          // at kBack instead.
          connected_ = false;
          status("lost", "Connection lost; trying again...");
          host_.line("The connection to the game is lost; trying again.");
          break;
        case Arrival::kBack:
          connected_ = true;
          status("joined", seatLine_);
          host_.line("Connected to the game again.");
          askForScreen();
          break;
        case Arrival::kRefused:
        case Arrival::kUnreachable:
        case Arrival::kMissing:
          end = arrivalNamed(kind.data());
          break;
        case Arrival::kUnknown:
          break;
      }
    }
    // While the receiver still needs a whole screen its mirror is behind the host's, so the last
    // picture stays up.
    if (receiver_.mirror().applied() != appliedBefore && !receiver_.needsWholeScreen()) {
      screen_.show(receiver_.mirror());
    }
    if (receiver_.accepted() + receiver_.refused() != countedBefore) {
      qd_page_seat_counts(static_cast<double>(receiver_.accepted()), static_cast<double>(receiver_.refused()));
    }
    return end;
  }

  // One message from the host; true when it says the host has left.
  bool take(std::span<const std::uint8_t> bytes) {
    const std::uint64_t appliedBefore = receiver_.mirror().applied();
    const std::optional<wire::Message> message = receiver_.receive(bytes);
    // Something applied, so the next gap may ask again. With change 7 lost, 8 is refused and asks,
    // 9 is refused without asking, then the whole screen applies and clears the flag.
    if (receiver_.mirror().applied() != appliedBefore) askedSinceRefusal_ = false;
    if (!message) {
      // A gap: the changes that follow cannot apply either, so ask once.
      if (receiver_.needsWholeScreen() && !askedSinceRefusal_ && connected_) askForScreen();
      return false;
    }
    if (const auto* tone = std::get_if<wire::Tone>(&*message)) {
      // A frequency of zero has nothing to sound, and tones that come while the sound is off are
      // dropped, not kept for later. 440000 millihertz play as 440 Hz, the delay counted from the
      // moment the message is read.
      if (!quiet_ && tone->frequencyMilliHz > 0) {
        host_.play(machine::ToneSegment{static_cast<double>(tone->frequencyMilliHz) / 1000.0,
                                        host_.now() + std::chrono::microseconds(tone->delayUs),
                                        std::chrono::microseconds(tone->durationUs)});
      }
    } else if (const auto* line = std::get_if<wire::LogLine>(&*message)) {
      host_.line(line->text);
    } else if (const auto* notice = std::get_if<wire::Notice>(&*message)) {
      // A notice may have no line for this seat; its code is looked at all the same, so the host's
      // leaving ends the seat either way.
      if (const auto text = wire::noticeLine(*notice, seat_)) host_.line(*text);
      return notice->code == wire::NoticeCode::kHostLeft;
    }
    return false;
  }

  // Empties the page's queue. A key left there would end the next waitUntil() at once, so a
  // watcher's keys are taken out too, and dropped.
  void takeKeys() {
    while (const std::optional<machine::Key> key = host_.nextKey()) {
      const std::optional<int> number = machine::functionKeyNumber(*key);
      // Tested before the watcher's exit below, so a watcher can switch the sound too. Both bounds
      // are included, and each key in the range flips the same switch.
      if (number && *number >= firstSoundKey_ && *number <= lastSoundKey_) {
        quiet_ = !quiet_;
        // Cuts off tones already scheduled; quiet_ by itself holds back just those that come
        // later.
        if (quiet_) host_.stop();
        host_.line(quiet_ ? "Sound off on this device." : "Sound on on this device.");
        continue;
      }
      if (watching_) continue;
      if (const auto bytes = wire::encodeKey(seat_, *key)) {
        publish(net::keySubject(link_.game, link_.role.seat), *bytes);
      }
    }
  }

  const net::JoinLink& link_;
  // Declared before seat_, whose initialiser reads it: members are initialised in the order they
  // are declared.
  const bool watching_;
  const wire::Seat seat_;
  const int firstSoundKey_;
  const int lastSoundKey_;
  std::string seatLine_;
  WebHost host_;
  wire::Receiver receiver_;
  PageScreen screen_;
  // Sized once for the largest message. Each arrival overwrites it, so a span into it holds good
  // until the next one is fetched.
  std::vector<std::uint8_t> message_;
  Nanos lastSent_{0};
  bool connected_ = false;
  bool askedSinceRefusal_ = false;
  bool quiet_ = false;
};

}  // namespace

std::string pageJoinLink() {
  // Room for one byte more than the longest link, and a terminator. Were the limit 100, a text of
  // 101 bytes would come back whole, and one of 102 or more would be replaced by 101 signs, still
  // too long.
  std::vector<char> buffer(net::kMaxLinkLength + 2);
  const int length = qd_page_join_link(buffer.data(), static_cast<int>(buffer.size()));
  // Longer than any link: parsing refuses it as such.
  if (static_cast<std::size_t>(length) >= buffer.size()) return std::string(net::kMaxLinkLength + 1, '#');
  return std::string(buffer.data(), static_cast<std::size_t>(length));
}

void forgetJoinLink() { qd_page_forget_join_link(); }

void takeSeat(const net::JoinLink& link, int firstSoundKey, int lastSoundKey) {
  PageSeat(link, firstSoundKey, lastSoundKey).run();
}

}  // namespace quendarilo::web

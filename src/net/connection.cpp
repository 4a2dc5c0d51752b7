/*
 * Connects to a NATS server as one key's user and turns the library's callbacks into a queue that
 * the owner empties when it likes. open() checks the addresses, signs in and registers the
 * callbacks; these run on the library's threads and push events into the Inbox, the state both
 * sides share under its mutex. An eventfd in the Inbox tells the reader that something waits, and
 * next() takes events out in the order they came. Text results are empty on success and otherwise
 * say what failed. The destructor first ends the library's use of the Inbox and only then frees
 * it.
 */
#include "net/connection.h"

#include <nats/nats.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

#include "net/link.h"

namespace quendarilo::net {

namespace {

constexpr std::size_t kMaxTextLength = 200;
constexpr std::size_t kMaxSubjectLength = 256;
// Chance makes eight enough: all of them failing this way is one in 256^8.
constexpr int kSignInAttempts = 8;
// libnats 3.4 sends no signature at all when its first byte is zero (it takes
// the bytes for an empty string), and the server refuses the sign-in. An
// ed25519 signature of a given challenge is always the same, so such a sign-in
// is given up at once and made again, with a new challenge: one in 256.
constexpr const char* kZeroSignature = "signature starting with a zero byte, signing in again";

// Shared by every connection in the process and raised from the library's threads, hence atomic.
std::atomic<std::uint64_t> signInsAgain{0};
// Bounds how long the destructor may block when a callback does not arrive.
constexpr std::chrono::seconds kSettleLimit{5};

// The library's and the server's words, safe to show a person.
std::string shown(const char* text) {
  std::string line;
  for (const char* c = text; c != nullptr && *c != '\0' && line.size() < kMaxTextLength; ++c) {
    line += (*c >= ' ' && *c <= '~') ? *c : '?';
  }
  return line;
}

// The library keeps its last error per thread, so call this on the thread whose call failed,
// before another library call there.
std::string statusText(natsStatus status) {
  std::string text = shown(natsStatus_GetText(status));
  const char* detail = nats_GetLastError(nullptr);
  if (detail != nullptr && *detail != '\0') {
    std::string details = shown(detail);
    // The library's place in its own source ("(conn.c:1905): ") says nothing to a player.
    if (details.starts_with('(')) {
      // For "(conn.c:1905): Timeout" the match is at 12, so 15 characters go and "Timeout" is
      // left.
      if (const std::size_t end = details.find("): "); end != std::string::npos) details.erase(0, end + 3);
    }
    // A detail that only repeats the status text is not added, which avoids "Timeout: Timeout".
    if (details != text) text += ": " + details;
  }
  return text;
}

// A subject goes into the protocol's lines as it is: a space or a line end in
// it would write another command.
bool plainSubject(std::string_view subject) {
  // A subject of 256 characters passes, one of 257 does not. The wildcards * and > are printable
  // and pass too.
  if (subject.empty() || subject.size() > kMaxSubjectLength) return false;
  for (const char c : subject) {
    if (c <= ' ' || c > '~') return false;
  }
  return true;
}

}  // namespace

// Every callback gets this object as its closure, so it must stay at one address and outlive the
// last callback. Apart from the constants and wakeFd, which is set before connecting, its fields
// are shared between threads and need the mutex.
struct Connection::Inbox {
  Inbox(const UserKey& userKey, std::size_t queueLimit, std::size_t queueLimitBytes)
      : key(userKey), limit(queueLimit), limitBytes(queueLimitBytes) {}

  // Changes of the connection's state are not droppable: a reader that falls behind still learns
  // of them. push() and next() must both go by this test, or the counters drift from the queue.
  static bool droppable(const NetEvent& event) {
    return event.kind == NetEvent::Kind::Message || event.kind == NetEvent::Kind::Refused ||
           event.kind == NetEvent::Kind::Error;
  }

  // Queues an event and wakes the reader; a message or an error beyond the
  // limits is dropped and counted instead.
  void push(NetEvent event) {
    const std::lock_guard lock(mutex);
    if (droppable(event)) {
      const std::size_t size = event.data.size() + event.text.size();
      // With limitBytes 1000 and 900 queued, an event of 100 bytes still fits and one of 101 is
      // dropped. Either limit alone is enough to drop.
      if (droppableQueued >= limit || droppableBytes + size > limitBytes) {
        ++dropped;
        return;
      }
      ++droppableQueued;
      droppableBytes += size;
    }
    if (event.kind == NetEvent::Kind::Closed) closed = true;
    events.push_back(std::move(event));
    // Written under the mutex that next() holds while it resets the descriptor, so a wake-up
    // cannot be lost between the two.
    const std::uint64_t one = 1;
    (void)!write(wakeFd, &one, sizeof one);
    settled.notify_all();
  }

  // A copy, because the library asks for a signature again at each reconnect, long after open()
  // has returned.
  const UserKey key;
  const std::size_t limit;
  const std::size_t limitBytes;
  int wakeFd = -1;
  std::mutex mutex;
  std::condition_variable settled;
  std::deque<NetEvent> events;
  std::size_t droppableQueued = 0;
  std::size_t droppableBytes = 0;
  std::uint64_t dropped = 0;
  // Subscriptions whose completion callback is still to come; the destructor waits for zero.
  int liveSubscriptions = 0;
  bool closed = false;
};

// Kept apart from the Inbox because the destructor always destroys these, while it may have to
// leave the Inbox behind.
struct Connection::Handles {
  natsConnection* connection = nullptr;
  std::vector<natsSubscription*> subscriptions;
};

namespace {

using Inbox = Connection::Inbox;

// Runs at each sign-in, reconnects included. The library takes over the signature and the error
// text and releases them with free(), hence malloc and strdup.
natsStatus signNonce(char** errorText, unsigned char** signature, int* signatureLength, const char* nonce,
                     void* closure) {
  // An exception must not leave through the library's C frames, so it becomes a status here.
  try {
    const auto* inbox = static_cast<Inbox*>(closure);
    const std::vector<std::uint8_t> signed_ =
        inbox->key.sign(std::span(reinterpret_cast<const std::uint8_t*>(nonce), std::strlen(nonce)));
    if (signed_.front() == 0) {
      signInsAgain.fetch_add(1);
      *errorText = strdup(kZeroSignature);
      // open() finds this failure by its text and connects again.
      return NATS_ERR;
    }
    *signature = static_cast<unsigned char*>(std::malloc(signed_.size()));
    if (*signature == nullptr) return NATS_NO_MEMORY;
    std::memcpy(*signature, signed_.data(), signed_.size());
    *signatureLength = static_cast<int>(signed_.size());
    return NATS_OK;
  } catch (const std::exception&) {
    *errorText = strdup("cannot sign the server's challenge");
    return NATS_ERR;
  }
}

void onMessage(natsConnection* /*connection*/, natsSubscription* /*subscription*/, natsMsg* message,
               void* closure) {
  NetEvent event;
  event.kind = NetEvent::Kind::Message;
  event.subject = natsMsg_GetSubject(message);
  // The message owns its subject and data, so both are copied before it is destroyed. The data may
  // hold zero bytes; its length comes from the library.
  const auto* data = reinterpret_cast<const std::uint8_t*>(natsMsg_GetData(message));
  event.data.assign(data, data + natsMsg_GetDataLength(message));
  natsMsg_Destroy(message);
  static_cast<Inbox*>(closure)->push(std::move(event));
}

// Comes after the subscription's last message callback, so from then on that subscription no
// longer touches the Inbox.
void onSubscriptionDone(void* closure) {
  auto* inbox = static_cast<Inbox*>(closure);
  const std::lock_guard lock(inbox->mutex);
  --inbox->liveSubscriptions;
  // Notified with the mutex held: the destructor cannot wake, and delete the Inbox, until this
  // thread has let go of it.
  inbox->settled.notify_all();
}

void onError(natsConnection* connection, natsSubscription* /*subscription*/, natsStatus status, void* closure) {
  NetEvent event;
  event.kind = status == NATS_NOT_PERMITTED ? NetEvent::Kind::Refused : NetEvent::Kind::Error;
  const char* last = nullptr;
  // A slow consumer is described by its status alone; for other errors the connection's last error
  // says more, such as which subject was refused.
  if (status != NATS_SLOW_CONSUMER && natsConnection_GetLastError(connection, &last) != NATS_OK && last != nullptr) {
    event.text = shown(last);
  }
  if (event.text.empty()) event.text = shown(natsStatus_GetText(status));
  static_cast<Inbox*>(closure)->push(std::move(event));
}

void onDisconnected(natsConnection* /*connection*/, void* closure) {
  static_cast<Inbox*>(closure)->push({NetEvent::Kind::Disconnected, {}, {}, {}});
}

void onReconnected(natsConnection* /*connection*/, void* closure) {
  static_cast<Inbox*>(closure)->push({NetEvent::Kind::Reconnected, {}, {}, {}});
}

void onClosed(natsConnection* connection, void* closure) {
  NetEvent event{NetEvent::Kind::Closed, {}, {}, {}};
  const char* last = nullptr;
  // The text stays empty when the connection closed without an error.
  if (natsConnection_GetLastError(connection, &last) != NATS_OK && last != nullptr) event.text = shown(last);
  static_cast<Inbox*>(closure)->push(std::move(event));
}

}  // namespace

Refusable<std::unique_ptr<Connection>> Connection::open(const ConnectionOptions& options, const UserKey& key) {
  using Refused = Refusable<std::unique_ptr<Connection>>;
  if (options.servers.empty() || options.servers.size() > kMaxServers) {
    return Refused::refused("A connection takes 1 to " + std::to_string(kMaxServers) + " server addresses.");
  }
  for (const std::string& server : options.servers) {
    if (const std::string why = urlRefusal(server, {"nats"}, false); !why.empty()) {
      return Refused::refused("The server address " + why);
    }
  }
  // From here on an early return runs the destructor, which clears up whatever has been made so
  // far.
  std::unique_ptr<Connection> connection(new Connection());
  connection->handles_ = std::make_unique<Handles>();
  connection->inbox_ = new Inbox(key, options.queueLimit, options.queueLimitBytes);
  Inbox* inbox = connection->inbox_;
  inbox->wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (inbox->wakeFd < 0) return Refused::refused(std::string("No wake-up descriptor: ") + std::strerror(errno));

  natsOptions* natsOptions = nullptr;
  std::vector<const char*> servers;
  for (const std::string& server : options.servers) servers.push_back(server.c_str());
  // Each step runs only if those before it succeeded, so status keeps the first failure.
  natsStatus status = natsOptions_Create(&natsOptions);
  if (status == NATS_OK) status = natsOptions_SetServers(natsOptions, servers.data(), static_cast<int>(servers.size()));
  if (status == NATS_OK && !options.name.empty()) status = natsOptions_SetName(natsOptions, options.name.c_str());
  if (status == NATS_OK) status = natsOptions_SetNKey(natsOptions, key.publicKey().c_str(), signNonce, inbox);
  if (status == NATS_OK) status = natsOptions_SetTimeout(natsOptions, options.connectTimeoutMs);
  if (status == NATS_OK) status = natsOptions_SetAllowReconnect(natsOptions, true);
  // A negative count means the library never stops trying to reconnect.
  if (status == NATS_OK) status = natsOptions_SetMaxReconnect(natsOptions, -1);
  if (status == NATS_OK) status = natsOptions_SetReconnectWait(natsOptions, options.reconnectWaitMs);
  if (status == NATS_OK) status = natsOptions_SetReconnectBufSize(natsOptions, options.reconnectBufferBytes);
  if (status == NATS_OK) status = natsOptions_SetPingInterval(natsOptions, options.pingIntervalMs);
  if (status == NATS_OK) status = natsOptions_SetMaxPingsOut(natsOptions, 2);
  // Keeps the connection to the addresses checked above, whatever others a server announces.
  if (status == NATS_OK) status = natsOptions_SetIgnoreDiscoveredServers(natsOptions, true);
  if (status == NATS_OK) status = natsOptions_SetSendAsap(natsOptions, true);
  if (status == NATS_OK) status = natsOptions_SetErrorHandler(natsOptions, onError, inbox);
  if (status == NATS_OK) status = natsOptions_SetDisconnectedCB(natsOptions, onDisconnected, inbox);
  if (status == NATS_OK) status = natsOptions_SetReconnectedCB(natsOptions, onReconnected, inbox);
  if (status == NATS_OK) status = natsOptions_SetClosedCB(natsOptions, onClosed, inbox);
  if (status == NATS_OK) {
    for (int attempt = 1; attempt <= kSignInAttempts; ++attempt) {
      status = natsConnection_Connect(&connection->handles_->connection, natsOptions);
      const char* error = nats_GetLastError(nullptr);
      // Only the zero-byte signature is worth another try; success or any other error ends the
      // loop.
      if (status == NATS_OK || error == nullptr || std::strstr(error, kZeroSignature) == nullptr) break;
    }
  }
  // Read before the options are destroyed, while the last error is still the one from connecting.
  const std::string why = status == NATS_OK ? "" : statusText(status);
  natsOptions_Destroy(natsOptions);
  if (status != NATS_OK) return Refused::refused("Cannot connect to the game's server: " + why);
  return connection;
}

Connection::~Connection() {
  // open() makes handles_ before inbox_, so past this line handles_ can be used.
  if (inbox_ == nullptr) return;
  if (handles_->connection != nullptr) {
    // Unsubscribing and closing set off the completion and closed callbacks that the wait below
    // needs; without them it would run to its limit.
    for (natsSubscription* subscription : handles_->subscriptions) natsSubscription_Unsubscribe(subscription);
    natsConnection_Close(handles_->connection);
  } else {
    inbox_->closed = true;  // never connected: the library holds nothing of ours
  }
  // The library's threads may still be in a callback: the inbox goes only when
  // the connection's last callback (closed) and every subscription's have run.
  bool settled = false;
  {
    std::unique_lock lock(inbox_->mutex);
    settled = inbox_->settled.wait_for(lock, kSettleLimit,
                                       [this] { return inbox_->closed && inbox_->liveSubscriptions == 0; });
  }
  for (natsSubscription* subscription : handles_->subscriptions) natsSubscription_Destroy(subscription);
  natsConnection_Destroy(handles_->connection);
  if (settled) {
    if (inbox_->wakeFd >= 0) close(inbox_->wakeFd);
    delete inbox_;
  }
  // Otherwise a callback may yet come: the inbox is left to it (a few bytes)
  // rather than freed under it.
}

std::string Connection::publish(std::string_view subject, std::span<const std::uint8_t> data) {
  if (!plainSubject(subject)) return "A subject is printable letters without spaces.";
  // The C library needs a terminating zero, which a string_view does not promise.
  const std::string subjectText(subject);
  const natsStatus status = natsConnection_Publish(handles_->connection, subjectText.c_str(), data.data(),
                                                   static_cast<int>(data.size()));
  // Success means the library took the message, not that the server has it: while reconnecting it
  // is buffered. flush() waits for the server's answer.
  return status == NATS_OK ? "" : statusText(status);
}

std::string Connection::subscribe(std::string_view subject) {
  if (!plainSubject(subject)) return "A subject is printable letters without spaces.";
  const std::string subjectText(subject);
  natsSubscription* subscription = nullptr;
  natsStatus status = natsConnection_Subscribe(&subscription, handles_->connection, subjectText.c_str(), onMessage,
                                               inbox_);
  if (status != NATS_OK) return statusText(status);
  {
    const std::lock_guard lock(inbox_->mutex);
    // Counted before the callback is set, since it may run at once and would otherwise take the
    // count below zero.
    ++inbox_->liveSubscriptions;
  }
  status = natsSubscription_SetOnCompleteCB(subscription, onSubscriptionDone, inbox_);
  if (status != NATS_OK) {
    // Closed at once (the connection is closing): no callback will count it down.
    const std::lock_guard lock(inbox_->mutex);
    --inbox_->liveSubscriptions;
  }
  // Kept even after a failure, so that the destructor destroys it.
  handles_->subscriptions.push_back(subscription);
  return status == NATS_OK ? "" : statusText(status);
}

std::string Connection::flush(int timeoutMs) {
  const natsStatus status = natsConnection_FlushTimeout(handles_->connection, timeoutMs);
  return status == NATS_OK ? "" : statusText(status);
}

bool Connection::next(NetEvent& event) {
  const std::lock_guard lock(inbox_->mutex);
  // With nothing queued, event is left as it was.
  if (inbox_->events.empty()) return false;
  event = std::move(inbox_->events.front());
  inbox_->events.pop_front();
  if (Inbox::droppable(event)) {
    --inbox_->droppableQueued;
    // The same sum that push() added; it is taken after the move into event, which now holds the
    // data.
    inbox_->droppableBytes -= event.data.size() + event.text.size();
  }
  // The descriptor stays readable until the queue is empty, so a reader may take one event per
  // wake-up. One read resets the eventfd however many pushes it counted.
  if (inbox_->events.empty()) {
    std::uint64_t count = 0;
    (void)!read(inbox_->wakeFd, &count, sizeof count);
  }
  return true;
}

std::uint64_t Connection::signInsMadeAgain() { return signInsAgain.load(); }

int Connection::wakeFd() const { return inbox_->wakeFd; }

std::uint64_t Connection::dropped() const {
  const std::lock_guard lock(inbox_->mutex);
  return inbox_->dropped;
}

bool Connection::connected() const {
  // The library's state at this moment; it can be ahead of the events, with a Disconnected still
  // waiting in the queue.
  return natsConnection_Status(handles_->connection) == NATS_CONN_STATUS_CONNECTED;
}

}  // namespace quendarilo::net

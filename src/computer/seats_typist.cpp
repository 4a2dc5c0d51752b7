/*
 * Feeds a hosted game its computer and remote keys through the machine's typist interface. Remote
 * keys pass a rate limit and a length limit into a queue per player, and hand-over requests only
 * set flags; both wait there under one mutex. When the machine asks for a key, seats are first
 * matched to those flags, then the autopilot is tried, then the queues in rotation against the
 * prompt on screen. What that look finds also decides when the next one is due.
 */
#include "computer/seats_typist.h"

#include "state/seats.h"

namespace quendarilo::computer {

SeatsTypist::SeatsTypist(Game& game, std::uint64_t seed) : game_(game), autopilot_(game, seed) {
  // The autopilot attached itself; this typist speaks for it from now on.
  game_.machine.attachTypist(this);
}

// Detaching keeps the machine from holding a pointer to a destroyed typist.
SeatsTypist::~SeatsTypist() { game_.machine.attachTypist(nullptr); }

void SeatsTypist::remoteKey(int player, machine::Key key) { remoteKey(player, key, game_.machine.now()); }

void SeatsTypist::remoteKey(int player, machine::Key key, machine::Nanos arrivedAt) {
  if (!validPlayer(player)) return;
  const std::lock_guard lock(mutex_);
  Remote& remote = remotes_[player];
  // An arrival exactly one window old has expired: for a key at 1200 ms, one from 700 ms goes and
  // one from 701 ms stays. Only the front is tested, which relies on times being in order.
  while (!remote.arrivals.empty() && remote.arrivals.front() <= arrivedAt - kThrottleWindow) {
    remote.arrivals.pop_front();
  }
  // Refused keys are not added to arrivals, so a flood does not prolong its own block. After ten
  // keys from 0 to 90 ms, one at 100 ms is refused, but one at 500 ms passes because the first has
  // expired.
  if (remote.arrivals.size() >= kMaxRemoteKeysPerWindow) {
    ++remote.counts.throttled;
    remote.lastThrottledAt = arrivedAt;
    return;
  }
  // Recorded before the queue check, so a key lost to a full queue still uses up part of the rate.
  remote.arrivals.push_back(arrivedAt);
  if (remote.queue.size() >= kRemoteQueueLength) {
    ++remote.counts.overflowed;
    return;
  }
  remote.queue.push_back(key);
}

void SeatsTypist::handToComputer(int player) {
  if (!validPlayer(player)) return;
  const std::lock_guard lock(mutex_);
  // Only the flag changes here; the seat itself follows in applyHandOvers, when the machine next
  // calls admits or nextKey.
  remotes_[player].away = true;
  handOverAsked_ = true;
}

void SeatsTypist::handBack(int player) {
  if (!validPlayer(player)) return;
  const std::lock_guard lock(mutex_);
  remotes_[player].away = false;
  handOverAsked_ = true;
}

bool SeatsTypist::away(int player) const {
  const std::lock_guard lock(mutex_);
  return validPlayer(player) && remotes_[player].away;
}

RemoteKeyCounts SeatsTypist::counts(int player) const {
  const std::lock_guard lock(mutex_);
  return validPlayer(player) ? remotes_[player].counts : RemoteKeyCounts{};
}

bool SeatsTypist::throttled(int player) const { return throttled(player, game_.machine.now()); }

bool SeatsTypist::throttled(int player, machine::Nanos now) const {
  const std::lock_guard lock(mutex_);
  if (!validPlayer(player)) return false;
  const auto& last = remotes_[player].lastThrottledAt;
  return last && now - *last < kThrottleWindow;
}

void SeatsTypist::applyHandOvers() {
  // Looked at every safe point, not only after a request: a new game lays
  // its seats out afresh, and whoever is away is handed over again as soon
  // as the count seats them.
  handOverAsked_ = false;
  // Players beyond the current count keep their away flag untouched, ready for a game that seats
  // them.
  for (int player = 1; player <= game_.state.playerCount && player <= kSeats; ++player) {
    const SeatKind kind = game_.playerKind(player);
    if (remotes_[player].away && kind == SeatKind::Remote) game_.seatToComputer(player);
    if (!remotes_[player].away && kind == SeatKind::Computer) game_.seatBack(player);
  }
}

bool SeatsTypist::remoteHasTheKeyboard(const PromptInView& shown) const {
  const GameState& state = game_.state;
  if (game_.machine.handlerRunning() || state.afterGame == 1 || state.playerCount == 0) return false;
  if (game_.remotePlays(state.curSeat)) return true;
  // While names are typed no seat has the turn yet, so the prompt's player decides instead of
  // curSeat.
  return state.curSeat == 0 && shown.kind == Prompt::Name && game_.playerKind(shown.player) == SeatKind::Remote;
}

bool SeatsTypist::mayGo(int player, const machine::Key& key, const PromptInView& shown) const {
  if (game_.playerKind(player) != SeatKind::Remote) return false;
  // Function keys are settled before the prompt is considered, so help needs its trap on but not
  // the player's turn.
  if (const auto number = machine::functionKeyNumber(key)) {
    return (*number == kHelpKey || *number == kInstructionsKey) && game_.machine.functionKeyIsOn(*number);
  }
  const int seat = seatOfPlayer(game_.state.playerCount, player);
  switch (shown.kind) {
    case Prompt::Name:
      return shown.player == player;
    case Prompt::RollOff:
    case Prompt::Die:
    case Prompt::Choice:
      // Both the prompt and the game state must name this seat, so a key cannot act for another
      // seat.
      return shown.seat == seat && game_.state.curSeat == seat;
    case Prompt::Help:
    case Prompt::Instructions:
      return true;
    default:
      return false;
  }
}

bool SeatsTypist::admits(const machine::Key& hostKey) {
  const std::lock_guard lock(mutex_);
  applyHandOvers();
  if (!autopilot_.admits(hostKey)) return false;
  if (!remoteHasTheKeyboard(readPrompt(game_.machine.console()))) return true;
  const auto number = machine::functionKeyNumber(hostKey);
  return number && game_.machine.functionKeyIsOn(*number);
}

std::optional<machine::Key> SeatsTypist::nextKey(machine::Nanos now) {
  const std::lock_guard lock(mutex_);
  applyHandOvers();
  lastLook_ = now;
  // The computer's hands look at every safe point, to keep their pace.
  if (auto key = autopilot_.nextKey(now)) return key;

  const PromptInView shown = readPrompt(game_.machine.console());
  std::optional<machine::Key> chosen;
  bool anyMayGo = false;
  for (int turn = 0; turn < kSeats; ++turn) {
    // Wraps round from nextPlayer_: with four seats and nextPlayer_ at 3, the order is 3, 4, 1, 2.
    const int player = (nextPlayer_ - 1 + turn) % kSeats + 1;
    Remote& remote = remotes_[player];
    // Keys that may not go are used up until one fits. Once a key is chosen, later queues stay as
    // they are, while the outer loop runs on to complete anyMayGo.
    while (!chosen && !remote.queue.empty()) {
      const machine::Key key = remote.queue.front();
      remote.queue.pop_front();
      if (mayGo(player, key, shown)) {
        chosen = key;
        ++remote.counts.handedOn;
        nextPlayer_ = player % kSeats + 1;
      } else {
        ++remote.counts.dropped;
      }
    }
    // Whether a key of this player could go now, for the next look.
    anyMayGo = anyMayGo || mayGo(player, machine::Key::ordinary(machine::code::kSpace), shown);
  }
  remotePromptStands_ = anyMayGo;
  return chosen;
}

std::optional<machine::Nanos> SeatsTypist::nextKeyDue() const {
  const std::lock_guard lock(mutex_);
  std::optional<machine::Nanos> due = autopilot_.nextKeyDue();
  const auto sooner = [&due](machine::Nanos at) { due = due ? std::min(*due, at) : at; };
  bool queued = handOverAsked_;
  for (const Remote& remote : remotes_) queued = queued || !remote.queue.empty();
  // Something to do at once; else a look now and then while a remote key could go.
  if (queued) sooner(lastLook_);
  if (remotePromptStands_) sooner(lastLook_ + kRemoteLookInterval);
  return due;
}

}  // namespace quendarilo::computer

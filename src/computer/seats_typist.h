// Every seat's keys that do not come from the host's keyboard, for a game
// whose players sit at devices of their own: the computer's hands (the
// autopilot, owned here) and each remote player's device. The machine takes
// one typist; this is it for a hosted game.
//
// Rules:
// - A remote player's key waits in that player's own queue, at most
//   kRemoteQueueLength of them; a key over the bound is dropped and counted.
// - A player who sends more than kMaxRemoteKeysPerWindow keys within
//   kThrottleWindow is throttled: the excess is dropped and counted, and the
//   player counts as throttled until a whole window passes without excess.
//   Other players are not affected.
// - At each safe point: hand-overs asked for are made first; then the
//   computer's key if one is due; else one remote key, the players taken in
//   turn. A queued key is handed on only if it may go now, otherwise dropped
//   and counted; so no key waits for a later prompt.
// - A remote player's key may go while that player's own prompt stands (its
//   name while typed, its roll-off die, its die, its marble choice), and on
//   the help and instruction pages from any remote player in the game, as at
//   one table. Of the function keys, help (F1) and instructions (F7) go as
//   at one table, while their trap is on; new game and quit are the host's
//   alone, and the sound switches are each device's own: all refused.
// - The host keyboard's ordinary keys are kept from the game while a remote
//   player has the turn or its name is typed (nobody types for another);
//   function keys whose trap is on still reach it, as during the computer's
//   turn.
// - A player handed to the computer stays the computer's (in later games
//   too) until handed back; while away their keys are dropped.
// - remoteKey with an arrival time, handToComputer and handBack may be
//   called from any thread; the host then wakes the game's wait as for its
//   own keys. Without a wake, keys are still looked at every
//   kRemoteLookInterval while a remote player's prompt stands.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

#include "computer/autopilot.h"
#include "machine/keys.h"
#include "machine/typist.h"
#include "state/game.h"
#include "state/prompt_reader.h"

namespace quendarilo::computer {

inline constexpr std::size_t kRemoteQueueLength = 16;
// 20 keys a second, over half a second: far above any player's typing.
inline constexpr std::size_t kMaxRemoteKeysPerWindow = 10;
inline constexpr machine::Nanos kThrottleWindow = std::chrono::milliseconds(500);
inline constexpr machine::Nanos kRemoteLookInterval = std::chrono::milliseconds(50);

// What became of one remote player's keys so far.
struct RemoteKeyCounts {
  std::uint64_t handedOn = 0;
  std::uint64_t dropped = 0;     // not theirs to press at that moment, or refused outright
  std::uint64_t overflowed = 0;  // their queue was full
  std::uint64_t throttled = 0;   // over the flood rate
  friend bool operator==(const RemoteKeyCounts&, const RemoteKeyCounts&) = default;
};

class SeatsTypist final : public machine::Typist {
 public:
  // Types for the computer and the remote seats of `game` on its machine
  // from now on, until destroyed. `seed` is the autopilot's.
  SeatsTypist(Game& game, std::uint64_t seed);
  ~SeatsTypist() override;
  SeatsTypist(const SeatsTypist&) = delete;
  SeatsTypist& operator=(const SeatsTypist&) = delete;

  // A key from player `player`'s device (1..4), arrived now (the game's
  // thread) or at `arrivedAt` on the machine's clock (any thread).
  void remoteKey(int player, machine::Key key);
  void remoteKey(int player, machine::Key key, machine::Nanos arrivedAt);

  // The player's seat goes to the computer (their device dropped), or back
  // to them, at the next safe point; logged by the game when it changes.
  void handToComputer(int player);
  void handBack(int player);
  bool away(int player) const;

  RemoteKeyCounts counts(int player) const;
  // Whether the player's keys are being throttled, so the host can tell them.
  bool throttled(int player) const;
  bool throttled(int player, machine::Nanos now) const;

  bool admits(const machine::Key& hostKey) override;
  std::optional<machine::Key> nextKey(machine::Nanos now) override;
  std::optional<machine::Nanos> nextKeyDue() const override;

 private:
  struct Remote {
    std::deque<machine::Key> queue;
    std::deque<machine::Nanos> arrivals;  // within the last window
    std::optional<machine::Nanos> lastThrottledAt;
    RemoteKeyCounts counts;
    bool away = false;
  };

  // Makes the seat kinds follow who is away. The lock is held.
  void applyHandOvers();
  bool mayGo(int player, const machine::Key& key, const PromptInView& shown) const;
  // Whether a remote player has the turn, or its name is being typed.
  bool remoteHasTheKeyboard(const PromptInView& shown) const;
  bool validPlayer(int player) const { return player >= 1 && player <= kSeats; }

  Game& game_;
  Autopilot autopilot_;
  mutable std::mutex mutex_;
  std::array<Remote, kSeats + 1> remotes_{};
  bool handOverAsked_ = false;  // asked since the last safe point
  int nextPlayer_ = 1;  // whose queue is looked at first, in turn
  // Set at each safe point: a remote player's prompt stands.
  bool remotePromptStands_ = false;
  machine::Nanos lastLook_{0};
};

}  // namespace quendarilo::computer

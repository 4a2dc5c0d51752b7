// The whole game on the headless machine fed key streams: whatever is typed,
// and whenever, the game never crashes, never breaks its own invariants and
// never gets stuck outside a wait for the players.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/headless.h"
#include "state/game.h"

namespace {

using namespace quendarilo;
using platform::Key;

// The keys a player could press, function keys weighted in.
Key keyFor(std::uint8_t b) {
  static constexpr std::uint8_t kOrdinary[] = {'2', '3', '4', 'a', 'z', '\r', ' ', 27, 'y', 'n', 'Y', 'N', '\b', 9, '1', 0xE9};
  const int pick = b % 32;
  if (pick < 16) return Key::ordinary(kOrdinary[pick]);
  if (pick < 26) return platform::functionKey(pick - 15);
  static constexpr std::uint8_t kScans[] = {platform::scan::kLeft, platform::scan::kRight, platform::scan::kUp,
                                            platform::scan::kDown, platform::scan::kHome, platform::scan::kDelete};
  return Key::extended(kScans[pick - 26]);
}

bool marbleWhereItMayBe(const GameState& s, int seat, int marble) {
  const int pos = s.marblePos[seat][marble];
  if (pos == s.baseCell[seat][marble]) return true;
  if (pos >= 1 && pos <= kTrackCells) return true;
  return pos >= s.homeCell[seat][1] && pos <= s.homeCell[seat][4];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::Headless headless(std::chrono::microseconds(1500));
  headless.setIdleLimit(std::chrono::seconds(20));
  Game game(headless.machine());
  // The first byte picks the seed, so dice differ between inputs.
  if (size > 0) headless.setSecondsOfDay(data[0] % 60);
  auto at = std::chrono::milliseconds(0);
  for (std::size_t i = 1; i < size; ++i) {
    at += std::chrono::milliseconds(50 * (data[i] >> 5));
    headless.pressAt(at, keyFor(data[i]));
  }
  headless.setPresentHook([&](const platform::Console& console) {
    const GameState& s = game.state;
    if (console.visualPage() < 0 || console.visualPage() >= console.pageCount()) std::abort();
    if (s.seatCount != 4 || s.lastMarble[1] == 0) return;  // the board is not loaded yet
    // Every key is off while a move is carried out; only then may two marbles meet.
    bool betweenMoves = false;
    for (int n = 1; n <= 10; ++n) betweenMoves = betweenMoves || headless.machine().functionKeyIsOn(n);
    std::array<int, kCells + 1> holders{};
    for (int seat = 1; seat <= kSeats; ++seat) {
      int home = 0;
      for (int marble = 1; marble <= kMarbles; ++marble) {
        if (!marbleWhereItMayBe(s, seat, marble)) std::abort();
        const int pos = s.marblePos[seat][marble];
        if (++holders[static_cast<std::size_t>(pos)] > 1 && betweenMoves) std::abort();
        if (pos >= s.homeCell[seat][1] && pos <= s.homeCell[seat][4]) ++home;
      }
      if (s.seatFinished[seat] == 1 && home != kMarbles) std::abort();
    }
  });
  try {
    game.setupGame();
  } catch (const platform::ScriptStalled&) {
  } catch (const platform::ProgramEnd&) {
  }
  return 0;
}

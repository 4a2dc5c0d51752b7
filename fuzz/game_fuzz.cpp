// The whole game on the headless machine fed key streams: whatever is typed,
// and whenever, the game never crashes, never breaks its own invariants and
// never gets stuck outside a wait for the players.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "hosts/headless/headless.h"
#include "state/game.h"
#include "support/invariants.h"

namespace {

using namespace quendarilo;
using machine::Key;

// The keys a player could press, function keys weighted in.
Key keyFor(std::uint8_t b) {
  static constexpr std::uint8_t kOrdinary[] = {'2', '3', '4', 'a', 'z', '\r', ' ', 27, 'y', 'n', 'Y', 'N', '\b', 9, '1', 0xE9};
  const int pick = b % 32;
  if (pick < 16) return Key::ordinary(kOrdinary[pick]);
  if (pick < 26) return machine::functionKey(pick - 15);
  static constexpr std::uint8_t kScans[] = {machine::scan::kLeft, machine::scan::kRight, machine::scan::kUp,
                                            machine::scan::kDown, machine::scan::kHome, machine::scan::kDelete};
  return Key::extended(kScans[pick - 26]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  headless::Headless headless(std::chrono::microseconds(1500));
  headless.setIdleLimit(std::chrono::seconds(20));
  Game game(headless.machine());
  // The first byte picks the seed, so dice differ between inputs.
  if (size > 0) headless.setSecondsOfDay(data[0] % 60);
  auto at = std::chrono::milliseconds(0);
  for (std::size_t i = 1; i < size; ++i) {
    at += std::chrono::milliseconds(50 * (data[i] >> 5));
    headless.pressAt(at, keyFor(data[i]));
  }
  // The invariants every whole-game test checks, at every present.
  testing::InvariantWatch watch;
  headless.setPresentHook([&](const machine::Console&) {
    const std::vector<std::string> faults = watch.check(game.state, headless.machine());
    for (const std::string& fault : faults) std::fprintf(stderr, "%s\n", fault.c_str());
    if (!faults.empty()) std::abort();
  });
  try {
    game.setupGame();
  } catch (const headless::ScriptStalled&) {
  } catch (const machine::ProgramEnd&) {
  }
  return 0;
}

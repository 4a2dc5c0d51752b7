// Which terminal descriptions get their frames bracketed: only a Sync
// capability that gives synchronized output's set for 1 and its reset for 2.
#include <gtest/gtest.h>

#include "hosts/terminal/terminal_host.h"

namespace quendarilo::terminal {
namespace {

TEST(SyncCapability, OnlyTheSetAndResetOfSynchronizedOutputBracketFrames) {
  struct Case {
    const char* what;
    const char* sync;
    bool brackets;
  };
  const Case cases[] = {
      {"reset when the parameter less one is true", "\x1b[?2026%?%p1%{1}%-%tl%eh%;", true},
      {"set when the parameter is one", "\x1b[?2026%?%p1%{1}%=%th%el%;", true},
      {"with padding", "$<2>\x1b[?2026%?%p1%{1}%-%tl%eh%;", true},
      {"absent", nullptr, false},
      {"not a string", reinterpret_cast<const char*>(-1), false},
      {"empty", "", false},
      {"the set alone, whatever the parameter", "\x1b[?2026h", false},
      {"set and reset the wrong way round", "\x1b[?2026%?%p1%{1}%-%th%el%;", false},
      {"another mode", "\x1b[?2027%?%p1%{1}%-%tl%eh%;", false},
      {"another protocol", "\x1bP=%p1%ds\x1b\\", false},
  };
  for (const Case& c : cases) EXPECT_EQ(syncBracketsFrames(c.sync), c.brackets) << c.what;
}

}  // namespace
}  // namespace quendarilo::terminal

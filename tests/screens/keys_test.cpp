/*
 * Checks which function-key traps each key-group method of Game switches. Every KeyGroup pairs a
 * method with the keys it must affect and the state they must end in. The test puts F1 to F10 into
 * a known state, calls the method through its pointer, and compares all ten keys.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/fixture.h"

namespace quendarilo::testing {
namespace {

struct KeyGroup {
  const char* name;
  void (Game::*apply)();
  std::set<int> keys;
  bool on;
};

void PrintTo(const KeyGroup& g, std::ostream* os) { *os << g.name; }

class KeyGroups : public ::testing::Test, public GameFixture, public ::testing::WithParamInterface<KeyGroup> {};

// Each group switches exactly its keys, from either starting state, and never F8 or F9.
TEST_P(KeyGroups, SwitchExactlyTheirKeys) {
  const KeyGroup& group = GetParam();
  // Both starting states are needed: from all on, a method that switches on too few keys, or none,
  // would go unnoticed.
  for (bool startOn : {false, true}) {
    for (int n = 1; n <= 10; ++n) {
      if (startOn) {
        machine().functionKeyOn(n);
      } else {
        machine().functionKeyOff(n);
      }
    }
    (game.*group.apply)();
    for (int n = 1; n <= 10; ++n) {
      // Keys outside the group keep their starting state. After screenKeysOn from all off, F1 is
      // on and F3 still off.
      const bool expected = group.keys.count(n) != 0 ? group.on : startOn;
      EXPECT_EQ(machine().functionKeyIsOn(n), expected) << "F" << n << (startOn ? " from on" : " from off");
    }
  }
}

// F7 is only in the two allKeys groups, so the sound, option and screen groups must leave it
// alone.
INSTANTIATE_TEST_SUITE_P(AllGroups, KeyGroups,
                         ::testing::Values(KeyGroup{"allKeysOn", &Game::allKeysOn, {1, 2, 3, 4, 5, 6, 7, 10}, true},
                                           KeyGroup{"allKeysOff", &Game::allKeysOff, {1, 2, 3, 4, 5, 6, 7, 10}, false},
                                           KeyGroup{"screenKeysOn", &Game::screenKeysOn, {1, 2, 10}, true},
                                           KeyGroup{"screenKeysOff", &Game::screenKeysOff, {1, 2, 10}, false},
                                           KeyGroup{"screenKeysAndF3On", &Game::screenKeysAndF3On, {1, 2, 3, 10}, true},
                                           KeyGroup{"soundKeysOn", &Game::soundKeysOn, {3, 4, 5, 6}, true},
                                           KeyGroup{"soundKeysOff", &Game::soundKeysOff, {3, 4, 5, 6}, false},
                                           KeyGroup{"optionKeysOn", &Game::optionKeysOn, {4, 5, 6}, true},
                                           KeyGroup{"optionKeysOff", &Game::optionKeysOff, {4, 5, 6}, false}),
                         [](const ::testing::TestParamInfo<KeyGroup>& testCase) {
                           return std::string(testCase.param.name);
                         });

}  // namespace
}  // namespace quendarilo::testing

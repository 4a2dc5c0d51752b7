// Keys that are not theirs to press, on a hosted game: a joiner's at the
// host's die, the host keyboard's at a joiner's die, a joiner's new-game and
// quit keys, and a watcher's keys; none changes the host's screen, while
// every device keeps showing it.
//
// A device's keys reach the game in the order typed, so a key the game takes
// anywhere (help, F1) typed after the refused ones shows they were looked at
// and dropped: the screen is then the same as before them.
#include <gtest/gtest.h>

#include <string>

#include "e2e_network/hosted_table.h"

namespace quendarilo::e2e {
namespace {

using namespace std::chrono_literals;

bool helpShown(const GameTerminal& shown) { return shown.rowHas(3, "{ H E L P }"); }

// The die of this player, on the board.
auto dieOf(const std::string& name) {
  return [name](const PromptSeen& prompt) { return prompt.kind == PromptSeen::Kind::Roll && prompt.name == name; };
}

// Types the refused keys, then F1 at the same terminal; once help shows,
// leaves it from there and expects the screen from before.
void expectRefused(HostedTable& table, GameTerminal& at, const std::function<void()>& refusedKeys,
                   const std::string& what) {
  const std::string before = table.host().screen();
  const PromptSeen prompt = readPrompt(table.host());
  refusedKeys();
  at.pressFunctionKey(1);
  table.waitUntil([&] { return helpShown(table.host()) && table.allMirror(); }, "help after " + what);
  table.type(at, "x");
  table.waitUntil([&] { return !helpShown(table.host()) && table.allMirror(); }, "the board after help");
  EXPECT_EQ(table.host().screen(), before) << what;
  EXPECT_EQ(readPrompt(table.host()), prompt) << what;
}

TEST(HostedGameKeys, OnlyTheirOwnPromptsTakeAPlayersKeysAndAWatcherTypesNothing) {
  HostedTable table({});
  GameTerminal& bob = table.join("bob's device", table.link(2));
  GameTerminal& watcher = table.join("the watcher", table.link(0));
  table.start();
  TablePlay play(table, 2, {{1, "ann", &table.host()}, {2, "bob", &bob}}, 3);

  play.until([&](const PromptSeen& prompt) { return dieOf("ANN")(prompt) && table.host().rowHas(2, "F1-HELP"); });
  // The watcher sees the game; whatever it types is never sent.
  {
    const std::string before = table.host().screen();
    watcher.type("r \r");
    watcher.pressFunctionKey(1);
    watcher.pressFunctionKey(2);
    watcher.pressFunctionKey(10);
    table.readFor(1500ms);
    EXPECT_EQ(table.host().screen(), before);
    EXPECT_EQ(table.mirrorDifference(watcher), "");
    EXPECT_TRUE(dieOf("ANN")(readPrompt(table.host())));
  }
  expectRefused(table, bob, [&] { table.type(bob, "r \r"); }, "bob's keys at ann's die");

  play.until(dieOf("BOB"));
  expectRefused(table, table.host(), [&] { table.host().type("r \r"); }, "the host's keys at bob's die");
  expectRefused(
      table, bob,
      [&] {
        bob.pressFunctionKey(2);
        bob.pressFunctionKey(10);
      },
      "bob's F2 and F10");
  EXPECT_FALSE(table.host().terminal().showsText("(Y/N)?"));

  // Their own die is still theirs.
  play.answer(readPrompt(table.host()));
  table.waitUntil([&] { return (table.host().text(21, 11, 3) == "BOB" && table.host().text(21, 19, 9) == " Rolled a") || readPrompt(table.host()).name == "ANN"; },
                  "bob's roll");
}

}  // namespace
}  // namespace quendarilo::e2e

// A whole hosted game on real terminals: the host at its keyboard, two
// players joining from terminals of their own and the computer in the last
// seat, each person typing only at their own prompts; every device shows the
// host's screen at every prompt, through the standings, and ends when the
// host quits.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "e2e_network/hosted_table.h"

namespace quendarilo::e2e {
namespace {

using namespace std::chrono_literals;

// The standings' names from top to bottom, as a device shows them.
std::vector<std::string> standings(const GameTerminal& shown, int players) {
  std::vector<std::string> names;
  for (int place = 1; place <= players; ++place) {
    std::string line = shown.text(5 + 2 * place, 28, 8);
    line.erase(line.find_last_not_of(' ') + 1);
    names.push_back(line);
  }
  return names;
}

TEST(HostedGame, TwoJoinersAndTheComputerPlayToTheStandingsThenTheHostQuits) {
  HostedTable table({"--computer", "1", "--speed", "4"});
  GameTerminal& bob = table.join("bob's device", table.link(2));
  GameTerminal& cid = table.join("cid's device", table.link(3));
  table.start();

  TablePlay play(table, 4, {{1, "ann", &table.host()}, {2, "bob", &bob}, {3, "cid", &cid}}, 7);
  play.until();
  // The standings on every screen: four places, each player once.
  const std::vector<std::string> places = standings(table.host(), 4);
  EXPECT_EQ(std::set<std::string>(places.begin(), places.end()),
            (std::set<std::string>{"ANN", "BOB", "CID", "CPU 1"}));
  for (GameTerminal* device : {&bob, &cid}) {
    EXPECT_EQ(table.mirrorDifference(*device), "");
    EXPECT_EQ(standings(*device, 4), places);
  }
  RecordProperty("prompts", play.prompts());

  // Quitting on the host ends every device.
  table.host().type("y");
  table.waitUntil([&] { return table.host().terminal().showsText("<< Press any key >>"); }, "the closing notice");
  table.host().type("x");
  table.waitUntil([&] { return table.host().ended(); }, "the host's end");
  EXPECT_EQ(table.host().terminal().waitForExit(), (pty::ExitStatus{true, 0}));
  for (GameTerminal* device : {&bob, &cid}) {
    table.waitUntil([&] { return device->ended(); }, device->name() + "'s end");
    EXPECT_EQ(device->terminal().waitForExit(), (pty::ExitStatus{true, 0}));
    EXPECT_TRUE(device->terminal().showsText("The host has ended the game.")) << device->terminal().screenText();
    EXPECT_FALSE(device->terminal().altScreen());
  }
}

}  // namespace
}  // namespace quendarilo::e2e

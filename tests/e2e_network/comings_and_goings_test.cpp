// Devices that go away in a hosted game: a joiner killed at its own die is
// told on the host's log within the silence allowed, its seat waits, and the
// same link joined again shows the host's screen and plays on; F9 on the host
// gives a seat whose device is gone to the computer, which plays it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "e2e_network/hosted_table.h"

namespace quendarilo::e2e {
namespace {

using namespace std::chrono_literals;

// Silence allowed (7 s) after the last heartbeat (every 2 s), and a margin.
constexpr Millis kGoneWithin{11000};

auto dieOf(const std::string& name) {
  return [name](const PromptSeen& prompt) { return prompt.kind == PromptSeen::Kind::Roll && prompt.name == name; };
}

// The position of a line in the host's log panel, or -1.
int logged(const GameTerminal& host, const std::string& line) {
  const std::vector<std::string> lines = host.panelLines();
  const auto found = std::find(lines.begin(), lines.end(), line);
  return found == lines.end() ? -1 : static_cast<int>(found - lines.begin());
}

TEST(HostedGameDevices, ADroppedPlayerComesBackWithTheSameLinkAndF9GivesAGoneSeatToTheComputer) {
  HostedTable table({});
  GameTerminal* bob = &table.join("bob's device", table.link(2));
  GameTerminal& cid = table.join("cid's device", table.link(3));
  table.start();
  TablePlay play(table, 3, {{1, "ann", &table.host()}, {2, "bob", bob}, {3, "cid", &cid}}, 5);

  play.until([&](const PromptSeen& prompt) { return dieOf("BOB")(prompt) && table.host().rowHas(2, "F1-HELP"); });
  const std::string waiting = table.host().screen();
  table.kill(*bob);
  play.setPerson(2, nullptr);
  const auto killed = std::chrono::steady_clock::now();
  table.waitUntil([&] { return logged(table.host(), "PLAYER 2 HAS GONE; F9 LETS THE COMPUTER PLAY") >= 0; },
                  "the host's log to tell of bob's going", kGoneWithin);
  RecordProperty("gone_after_ms",
                 static_cast<int>(std::chrono::duration_cast<Millis>(std::chrono::steady_clock::now() - killed).count()));
  // The seat waits for its player; only the log has changed.
  EXPECT_EQ(table.host().screen(), waiting);

  bob = &table.join("bob's device again", table.link(2));
  table.waitUntil([&] { return table.mirrorDifference(*bob).empty() && dieOf("BOB")(readPrompt(*bob)); },
                  "the host's screen on bob's new device");
  table.waitUntil([&] { return logged(table.host(), "PLAYER 2 IS HERE") >= 0; }, "the host's log to tell of bob's return");
  play.setPerson(2, bob);
  // Bob rolls from the new device and the game goes on to cid's die.
  play.until([&](const PromptSeen& prompt) { return dieOf("CID")(prompt); });

  table.kill(cid);
  play.setPerson(3, nullptr);
  table.waitUntil([&] { return logged(table.host(), "PLAYER 3 HAS GONE; F9 LETS THE COMPUTER PLAY") >= 0; },
                  "the host's log to tell of cid's going", kGoneWithin);
  table.host().pressFunctionKey(9);
  table.waitUntil([&] { return logged(table.host(), "The computer plays for CID while they are away.") >= 0; },
                  "the host's log to tell of the computer playing for cid");
  // Nobody types for cid, yet cid's turns are played: ann and bob play on
  // until the computer has rolled cid's die.
  const auto cidRolled = [&] {
    const int handedOver = logged(table.host(), "The computer plays for CID while they are away.");
    const std::vector<std::string> lines = table.host().panelLines();
    return std::any_of(lines.begin() + std::max(handedOver, 0), lines.end(),
                       [](const std::string& line) { return line.rfind("CID rolls a ", 0) == 0; });
  };
  play.until([&](const PromptSeen&) { return cidRolled(); });
  EXPECT_TRUE(cidRolled()) << table.host().terminal().screenText();
}

}  // namespace
}  // namespace quendarilo::e2e

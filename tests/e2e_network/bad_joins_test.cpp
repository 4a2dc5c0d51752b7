// Joins that cannot be: a link whose key belongs to another game, refused by
// the host's broker, and links that are not links at all, refused before any
// connection; each with one line on stderr and its status, the terminal as
// it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>

#include "e2e_network/hosted_table.h"

namespace quendarilo::e2e {
namespace {

using namespace std::chrono_literals;

std::string keyOf(const std::string& link) { return link.substr(link.find("&key=") + 5); }

std::string withKey(const std::string& link, const std::string& key) { return link.substr(0, link.find("&key=") + 5) + key; }

// Runs `--join link` on a terminal of its own; expects it to end with this
// status and one line on stderr naming --join, the terminal untouched.
void expectRefusedJoin(const std::string& link, int status, const std::string& what) {
  pty::Options options;
  options.separateStderr = true;
  pty::PtyTerminal terminal({QUENDARILO_FAST, "--join", link}, options);
  const auto end = terminal.waitForExit(kNetworkTimeout);
  ASSERT_TRUE(end.has_value()) << what << ": still running\n" << terminal.screenText();
  EXPECT_EQ(*end, (pty::ExitStatus{true, status})) << what;
  const std::string errors = terminal.errorOutput();
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << what << ": " << errors;
  EXPECT_NE(errors.find("--join"), std::string::npos) << what << ": " << errors;
  EXPECT_TRUE(std::none_of(errors.begin(), errors.end(), [](char c) { return c != '\n' && (c < ' ' || c == 127); }))
      << what << ": " << errors;
  // No secret is repeated back.
  const std::size_t key = link.find("&key=");
  if (key != std::string::npos && link.size() > key + 5) {
    EXPECT_EQ(errors.find(keyOf(link)), std::string::npos) << what << ": " << errors;
  }
  EXPECT_EQ(terminal.screenText().find_first_not_of(" \n"), std::string::npos) << what << ":\n" << terminal.screenText();
  EXPECT_FALSE(terminal.altScreen()) << what;
  EXPECT_TRUE(pty::sameModes(terminal.modesBefore(), terminal.modesNow())) << what;
}

TEST(HostedGameJoins, AKeyOfAnotherGameIsRefusedByTheBroker) {
  HostedTable game({});
  HostedTable other({});
  // A well-formed seat key, made by a host, that this game's broker does not know.
  expectRefusedJoin(withKey(game.link(2), keyOf(other.link(2))), 1, "another game's key");
  // The host still waits for its players, and its own link still joins.
  GameTerminal& bob = game.join("bob's device", game.link(2));
  game.start();
  game.waitUntil([&] { return readPrompt(game.host()).kind == PromptSeen::Kind::Count && game.allMirror(); },
                 "the player count on both screens");
  EXPECT_EQ(game.mirrorDifference(bob), "");
}

struct MalformedLink {
  const char* name;
  std::function<std::string(const std::string& good)> make;
  friend void PrintTo(const MalformedLink& link, std::ostream* out) { *out << link.name; }
};

class MalformedLinks : public ::testing::TestWithParam<MalformedLink> {};

TEST_P(MalformedLinks, AreRefusedWithStatusTwo) {
  // A real link to start from; the game itself is never reached.
  HostedTable game({});
  expectRefusedJoin(GetParam().make(game.link(3)), 2, GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    HostedGameJoins, MalformedLinks,
    ::testing::Values(
        MalformedLink{"NotALink", [](const std::string&) { return std::string("join me please"); }},
        MalformedLink{"NoKey", [](const std::string& good) { return good.substr(0, good.find("&key=")); }},
        MalformedLink{"KeyWithABrokenChecksum",
                      [](const std::string& good) {
                        std::string key = keyOf(good);
                        key.back() = key.back() == 'A' ? 'B' : 'A';
                        return withKey(good, key);
                      }},
        MalformedLink{"UnknownField", [](const std::string& good) { return good + "&cmd=rm"; }},
        MalformedLink{"ControlCharacter",
                      [](const std::string& good) { return withKey(good, "\x1b]0;owned\x07" + keyOf(good)); }},
        MalformedLink{"NoServerForATerminal",
                      [](const std::string& good) {
                        const std::size_t from = good.find("&nats=");
                        return good.substr(0, from) + good.substr(good.find('&', from + 1));
                      }}),
    [](const ::testing::TestParamInfo<MalformedLink>& link) { return std::string(link.param.name); });

}  // namespace
}  // namespace quendarilo::e2e

// Players at devices of their own, on the headless machine: each remote
// player's keys count only at that player's own prompts, new game and quit
// stay with the host, a flood from one device is throttled without holding
// up the others, and a seat goes to the computer while its player is away.
#include "computer/seats_typist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "support/games_support.h"

namespace quendarilo::testing {
namespace {

using namespace std::chrono_literals;
using computer::SeatsTypist;
using machine::functionKey;
using machine::Key;
using machine::Nanos;

Key letter(char c) { return Key::ordinary(static_cast<std::uint8_t>(c)); }

GameOptions hosted(int computers = 0) { return {.computerPlayers = computers, .seating = Seating::Hosted}; }

// A hosted game: the host at the keyboard plays player 1 (the tests'
// scripted player), the typist takes the remote devices' keys.
struct HostedGame {
  explicit HostedGame(int players, GameOptions options = hosted(), std::uint64_t seed = 3)
      : f(options), typist(f.game, seed), host(f) {
    f.headless.setIdleLimit(std::chrono::hours(6));
    host.playerCount = players;
    host.nextFace = [this] { return std::uniform_int_distribution<int>(1, 6)(random); };
    host.typesFor = [](int seat) { return seat == 1; };
  }

  void run() {
    try {
      f.game.playGames();
    } catch (const StopRun&) {
    }
  }

  Nanos now() { return f.machine().now(); }
  PromptInView prompt() const { return readPrompt(f.console()); }

  BoardFixture f;
  SeatsTypist typist;
  Player host;
  std::mt19937 random{11};
};

// A device that sends one key of its cycle every 100 ms while `sending`
// (looked at when the game shows its screen). Letters before each Enter: a
// name refused as empty is followed by one.
struct Device {
  int player;
  std::string keys;
  std::function<bool(Nanos)> sending = [](Nanos) { return true; };
  std::size_t next = 0;
  Nanos nextAt{0};

  void feed(HostedGame& g) {
    const Nanos now = g.now();
    if (now < nextAt || !sending(now)) return;
    g.typist.remoteKey(player, letter(keys[next++ % keys.size()]));
    nextAt = now + 100ms;
  }
};

bool ownPromptKind(Prompt kind) { return kind == Prompt::RollOff || kind == Prompt::Die || kind == Prompt::Choice; }

TEST(RemoteSeats, AWholeGameWhereEachPlayersKeysCountOnlyAtItsOwnPrompts) {
  HostedGame g(3);
  // The two devices take turns sending, four seconds each, so one of them
  // always sends; the host's own player types only for seat 1 (and tries
  // the others' names, which must be kept out).
  const auto inFirstHalf = [](Nanos t) { return (t / 4s) % 2 == 0; };
  std::array<Device, 2> devices = {Device{2, "PP \r", [&](Nanos t) { return inFirstHalf(t); }},
                                   Device{3, "QQ \r", [&](Nanos t) { return !inFirstHalf(t); }}};
  PromptInView before;
  int remotePromptsAnswered = 0;
  g.host.everyPresent = [&](const machine::Console&) {
    for (Device& device : devices) device.feed(g);
    const PromptInView shown = g.prompt();
    // A remote seat's prompt that just ended was ended by its own device:
    // that device sends now, or did a moment ago (a stopped die shows its
    // value once the dice sound has played).
    if (ownPromptKind(before.kind) && before.seat != 1 && !(shown == before) && shown.kind != Prompt::Help) {
      const Device& owner = devices[before.seat == 2 ? 0 : 1];
      const Nanos t = g.now();
      EXPECT_TRUE(owner.sending(t) || owner.sending(t - 1500ms))
          << promptName(before.kind) << " of seat " << before.seat << " ended at " << t / 1ms << " ms";
      ++remotePromptsAnswered;
    }
    before = shown;
  };
  bool ended = false;
  g.host.atQuitQuestion = [&] {
    ended = true;
    throw StopRun{};
  };
  g.run();
  ASSERT_TRUE(ended) << g.f.headless.pageText(g.f.console().visualPage());
  const GameState& s = g.f.game.state;
  EXPECT_EQ(s.finishedCount, 2);
  EXPECT_GT(remotePromptsAnswered, 40);
  // The names are each device's own letters; the host's tries never got in.
  EXPECT_EQ(s.seatName[1], "ANN");
  EXPECT_EQ(s.seatName[2].find_first_not_of("P "), std::string::npos) << s.seatName[2];
  EXPECT_EQ(s.seatName[3].find_first_not_of("Q "), std::string::npos) << s.seatName[3];
  for (const int player : {2, 3}) {
    const computer::RemoteKeyCounts counts = g.typist.counts(player);
    EXPECT_GT(counts.handedOn, 40U) << player;
    EXPECT_GT(counts.dropped, counts.handedOn) << player;
    EXPECT_EQ(counts.throttled, 0U) << player;
    EXPECT_EQ(counts.overflowed, 0U) << player;
  }
}

// Plays a hosted game of two (the remote player on seat 3) up to that
// player's first die in play, then hands the screen to `atRemoteDie`.
struct AtRemoteDie : HostedGame {
  AtRemoteDie() : HostedGame(2) {
    host.everyPresent = [this](const machine::Console&) {
      const PromptInView shown = prompt();
      if (shown.kind == Prompt::Name && shown.player == 2 && !named_) {
        named_ = true;
        for (const char c : std::string("ZED\r")) typist.remoteKey(2, letter(c));
      }
      if (shown.kind == Prompt::RollOff && shown.seat == 3 && !rolledOff_) {
        rolledOff_ = true;
        typist.remoteKey(2, letter(' '));
      }
      if (shown.kind == Prompt::Die && shown.seat == 3 && f.machine().functionKeyIsOn(kHelpKey)) atRemoteDie();
    };
  }
  std::function<void()> atRemoteDie;
  bool named_ = false;
  bool rolledOff_ = false;
};

TEST(RemoteSeats, NewGameQuitAndSoundStayWithTheHostAndHelpIsForEveryone) {
  AtRemoteDie g;
  GameState& s = g.f.game.state;
  enum Step { Refusals, HostSound, RemoteHelp, HelpShown, BackAtDie, Done };
  int step = Refusals;
  Nanos since{0};
  computer::RemoteKeyCounts countsBefore;
  int soundBefore = 0;
  int diceSoundBefore = 0;
  bool questionSeen = false;
  const auto elapsed = [&] { return g.now() - since; };
  const auto next = [&](int to) {
    step = to;
    since = g.now();
  };
  g.atRemoteDie = [&] {
    const PromptInView shown = g.prompt();
    questionSeen = questionSeen || shown.kind == Prompt::NewGameQuestion || shown.kind == Prompt::QuitQuestion;
    switch (step) {
      case Refusals:
        if (since == Nanos{0}) {
          since = g.now();
          countsBefore = g.typist.counts(2);
          soundBefore = s.soundDisabled;
          diceSoundBefore = s.diceSoundOff;
          // New game, quit and a sound switch from the device; an ordinary
          // key from the host's keyboard at the remote player's die.
          for (const int n : {kNewGameKey, kQuitKey, kSoundKey, kDiceSoundKey}) g.typist.remoteKey(2, functionKey(n));
          g.f.headless.press(letter('x'));
        } else if (elapsed() > 2s) {
          EXPECT_EQ(g.typist.counts(2).dropped, countsBefore.dropped + 4);
          EXPECT_EQ(s.soundDisabled, soundBefore);
          EXPECT_EQ(s.diceSoundOff, diceSoundBefore);
          EXPECT_EQ(g.f.headless.keysLeft(), 0U);
          next(HostSound);
          // The host's function keys work as always.
          g.f.headless.press(functionKey(kDiceSoundKey));
        }
        break;
      case HostSound:
        if (elapsed() > 500ms) {
          EXPECT_EQ(s.diceSoundOff, 1 - diceSoundBefore);
          next(RemoteHelp);
          g.typist.remoteKey(2, functionKey(kHelpKey));
        }
        break;
      default:
        break;
    }
  };
  // Past the die the help page and the end are watched for at every present.
  const auto watched = g.host.everyPresent;
  g.host.everyPresent = [&](const machine::Console& console) {
    const PromptInView shown = g.prompt();
    if (step == RemoteHelp && shown.kind == Prompt::Help) {
      next(HelpShown);
      g.typist.remoteKey(2, letter('k'));  // any key closes the page
    } else if (step == HelpShown && shown.kind == Prompt::Die && shown.seat == 3) {
      next(BackAtDie);
      g.typist.remoteKey(2, letter(' '));
    } else if (step == BackAtDie && !(shown.kind == Prompt::Die && shown.seat == 3)) {
      next(Done);
      throw StopRun{};
    } else if (step == RemoteHelp && elapsed() > 2s) {
      ADD_FAILURE() << "the remote player's help key did not open the help page";
      throw StopRun{};
    }
    watched(console);
  };
  g.run();
  EXPECT_EQ(step, Done);
  EXPECT_FALSE(questionSeen);
  EXPECT_EQ(s.seatName[3], "ZED");
}

TEST(RemoteSeats, AFloodIsThrottledAndQueuesAreBoundedPlayerByPlayer) {
  GameFixture f(hosted());
  SeatsTypist typist(f.game, 1);
  const Nanos t0 = 10s;
  for (int i = 0; i < 30; ++i) typist.remoteKey(2, letter('x'), t0);
  for (int i = 0; i < 5; ++i) typist.remoteKey(3, letter('y'), t0 + Nanos{i});
  EXPECT_EQ(typist.counts(2).throttled, 30U - computer::kMaxRemoteKeysPerWindow);
  EXPECT_TRUE(typist.throttled(2, t0 + 100ms));
  EXPECT_FALSE(typist.throttled(3, t0 + 100ms));
  EXPECT_EQ(typist.counts(3), computer::RemoteKeyCounts{});
  // A whole window later the flood is over; keys at the allowed rate all
  // get in, up to the queue's bound.
  const Nanos t1 = t0 + computer::kThrottleWindow + 1ms;
  EXPECT_FALSE(typist.throttled(2, t1));
  for (int i = 0; i < 20; ++i) typist.remoteKey(2, letter('x'), t1 + i * 60ms);
  const computer::RemoteKeyCounts counts = typist.counts(2);
  EXPECT_EQ(counts.throttled, 20U);
  EXPECT_EQ(counts.overflowed, 10U + 20U - computer::kRemoteQueueLength);
  // Nobody is seated yet: at the next look every queued key is dropped.
  EXPECT_FALSE(typist.nextKey(t0 + 2s).has_value());
  EXPECT_EQ(typist.counts(2).dropped, computer::kRemoteQueueLength);
  EXPECT_EQ(typist.counts(3).dropped, 5U);
  // Out of range players are nobody.
  typist.remoteKey(0, letter('x'), t0);
  typist.remoteKey(5, letter('x'), t0);
  EXPECT_EQ(typist.counts(5), computer::RemoteKeyCounts{});
}

TEST(RemoteSeats, OneDevicesFloodDoesNotHoldUpAnotherPlayer) {
  HostedGame g(3);
  Device player3{3, "CC\r"};
  int seat3Answered = 0;
  PromptInView before;
  bool flooded = false;
  g.host.everyPresent = [&](const machine::Console&) {
    // Player 2 answers nothing of its own: a hundred keys at every look.
    if (g.f.game.state.curSeat != 0) {
      for (int i = 0; i < 100; ++i) g.typist.remoteKey(2, letter('\r'));
      flooded = flooded || g.typist.throttled(2);
      EXPECT_FALSE(g.typist.throttled(3));
    } else if (g.prompt().kind == Prompt::Name && g.prompt().player == 2) {
      g.typist.remoteKey(2, letter('Z'));
      g.typist.remoteKey(2, letter('\r'));
    }
    player3.feed(g);
    const PromptInView shown = g.prompt();
    if (before.kind == Prompt::Die && before.seat == 3 && !(shown == before)) ++seat3Answered;
    before = shown;
    if (seat3Answered == 5) throw StopRun{};
  };
  g.run();
  EXPECT_EQ(seat3Answered, 5);
  EXPECT_TRUE(flooded);
  EXPECT_GT(g.typist.counts(2).throttled, 1000U);
  EXPECT_EQ(g.typist.counts(3).throttled, 0U);
  EXPECT_GT(g.typist.counts(3).handedOn, 5U);
}

TEST(RemoteSeats, AnAwayPlayersSeatIsPlayedByTheComputerUntilTheyAreBack) {
  HostedGame g(3);
  std::array<Device, 2> devices = {Device{2, "BB\r"}, Device{3, "CC\r"}};
  bool away = false;
  bool back = false;
  int computerTurns = 0;
  Nanos waitingSince{-1};
  PromptInView before;
  devices[0].sending = [&](Nanos) { return !away || back; };
  g.host.everyPresent = [&](const machine::Console&) {
    for (Device& device : devices) device.feed(g);
    const PromptInView shown = g.prompt();
    const bool seat2Rolls = shown.kind == Prompt::Die && shown.seat == 2;
    if (seat2Rolls && !away) {
      away = true;
      g.typist.handToComputer(2);
    }
    // Its die stopped by the computer, while player 2 sends nothing.
    if (away && !back && before.kind == Prompt::Die && before.seat == 2 && !(shown == before)) {
      EXPECT_EQ(g.f.game.playerKind(2), SeatKind::Computer);
      ++computerTurns;
    }
    // Given back between turns, once the computer has rolled three times.
    if (computerTurns == 3 && !back && shown.kind == Prompt::Die && shown.seat == 1) {
      g.typist.handBack(2);
      back = true;
      devices[0].sending = [&](Nanos t) { return waitingSince >= Nanos{0} && t - waitingSince > 2s; };
    }
    // Back with the person: their die waits for them again.
    if (back && seat2Rolls && waitingSince < Nanos{0}) waitingSince = g.now();
    if (back && before.kind == Prompt::Die && before.seat == 2 && !(shown == before)) {
      EXPECT_GT(g.now() - waitingSince, 2s);
      EXPECT_EQ(g.f.game.playerKind(2), SeatKind::Remote);
      throw StopRun{};
    }
    before = shown;
  };
  g.run();
  EXPECT_EQ(computerTurns, 3);
  ASSERT_TRUE(back);
  const std::string name = g.f.game.state.seatName[2];
  const auto& lines = g.f.headless.logLines();
  const auto handed = std::find(lines.begin(), lines.end(), "The computer plays for " + name + " while they are away.");
  const auto returned = std::find(lines.begin(), lines.end(), name + " is back and plays again.");
  EXPECT_NE(handed, lines.end());
  EXPECT_NE(returned, lines.end());
  EXPECT_LT(handed, returned);
}

TEST(RemoteSeats, ASeatHandedOverWhileItsNameIsTypedGetsTheComputersName) {
  HostedGame g(3, hosted(1));
  bool handed = false;
  g.host.everyPresent = [&](const machine::Console&) {
    const PromptInView shown = g.prompt();
    if (shown.kind == Prompt::Name && shown.player == 2 && !handed) {
      handed = true;
      for (const char c : std::string("AB")) g.typist.remoteKey(2, letter(c));
    }
    // Once the letters are in the field, the player drops.
    if (handed && g.typist.counts(2).handedOn == 2 && !g.typist.away(2)) g.typist.handToComputer(2);
    if (shown.kind == Prompt::RollOff) throw StopRun{};
  };
  g.run();
  const GameState& s = g.f.game.state;
  EXPECT_EQ(s.seatName[2], "CPU 1");
  EXPECT_EQ(s.seatName[3], "CPU 2");
  EXPECT_EQ(g.f.game.playerKind(2), SeatKind::Computer);
  EXPECT_EQ(g.f.game.playerKind(3), SeatKind::Computer);
}

}  // namespace
}  // namespace quendarilo::testing

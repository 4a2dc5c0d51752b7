// Whole games on the headless machine, from the player count to the quit
// question, with random dice and random marble choices. Between any two moves
// the position keeps its invariants and the board shows exactly the position.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/games_support.h"

namespace quendarilo::testing {
namespace {

constexpr int kGamesPerPlayerCount = 100;
// A game of four players takes a few hundred rolls; far more means it is stuck.
constexpr std::size_t kMostRollsInAGame = 5000;

struct GameRecord {
  int players = 0;
  std::size_t rolls = 0;
  std::vector<std::string> standings;
};

class WholeGames {
 public:
  WholeGames(int players, unsigned seed) : random_(seed), player_(f_) {
    player_.playerCount = players;
    player_.nextFace = [this] { return std::uniform_int_distribution<int>(1, 6)(random_); };
    player_.spaces = [this] { return std::uniform_int_distribution<int>(0, 4)(random_); };
    player_.betweenMoves = [this] { checkPosition("between moves"); };
    player_.atQuitQuestion = [this] { gameEnded(); };
  }

  std::vector<GameRecord> play(int games) {
    wanted_ = games;
    try {
      f_.game.playGames();
    } catch (const StopRun&) {
    }
    return records_;
  }

 private:
  void checkPosition(const char* when) {
    const GameState& s = f_.game.state;
    const auto faults = positionFaults(s);
    const auto shown = boardFaults(f_);
    if (!faults.empty() || !shown.empty()) {
      ADD_FAILURE() << when << ", game " << records_.size() + 1 << ", roll " << player_.rolls.size() << ": "
                    << ::testing::PrintToString(faults) << ::testing::PrintToString(shown);
      throw StopRun{};
    }
    for (const auto& roll : player_.rolls) {
      if (!seatInPlay(s.playerCount, roll.seat)) {
        ADD_FAILURE() << "seat " << roll.seat << " rolled in a game of " << s.playerCount;
        throw StopRun{};
      }
    }
    if (player_.rolls.size() > kMostRollsInAGame) {
      ADD_FAILURE() << "a game of " << s.playerCount << " players goes on past " << kMostRollsInAGame << " rolls";
      throw StopRun{};
    }
  }

  void gameEnded() {
    checkPosition("at the end");
    const GameState& s = f_.game.state;
    GameRecord record{s.playerCount, player_.rolls.size(), {}};
    // Every seat but one finished with all marbles home; the one left has not.
    int unfinished = 0;
    for (int seat = 1; seat <= kSeats; ++seat) {
      if (!seatInPlay(s.playerCount, seat)) continue;
      if (s.seatFinished[seat] == 0) ++unfinished;
    }
    EXPECT_EQ(unfinished, 1);
    EXPECT_EQ(s.finishedCount, s.playerCount - 1);
    for (int place = 1; place <= s.playerCount; ++place)
      record.standings.push_back(f_.row(5 + 2 * place).substr(21, 14));
    records_.push_back(record);
    player_.rolls.clear();
    f_.headless.clearTones();
    if (static_cast<int>(records_.size()) >= wanted_) throw StopRun{};
    f_.headless.press(machine::Key::ordinary('n'));
  }

  std::mt19937 random_;
  BoardFixture f_;
  Player player_;
  int wanted_ = 0;
  std::vector<GameRecord> records_;
};

class WholeGamesOf : public ::testing::TestWithParam<int> {};

TEST_P(WholeGamesOf, RandomGamesRunToTheirEnd) {
  const int players = GetParam();
  WholeGames games(players, 7919U * static_cast<unsigned>(players));
  const std::vector<GameRecord> records = games.play(kGamesPerPlayerCount);
  ASSERT_EQ(records.size(), static_cast<std::size_t>(kGamesPerPlayerCount));
  for (const GameRecord& record : records) {
    EXPECT_EQ(record.players, players);
    // Each finisher needs four marbles out and round: dozens of rolls at the least.
    EXPECT_GE(record.rolls, 30U * static_cast<std::size_t>(players - 1));
    // One line a place, in order, each naming a different player of the game.
    const char* labels[] = {"1st - ", "2nd - ", "3rd - ", "4th - "};
    std::vector<std::string> named;
    for (int place = 0; place < players; ++place) {
      const std::string& line = record.standings[static_cast<std::size_t>(place)];
      EXPECT_EQ(line.substr(0, 6), labels[place]);
      named.push_back(line.substr(6, line.find(' ', 6) - 6));
    }
    std::sort(named.begin(), named.end());
    EXPECT_EQ(std::adjacent_find(named.begin(), named.end()), named.end()) << "a player placed twice";
  }
}

INSTANTIATE_TEST_SUITE_P(WholeGames, WholeGamesOf, ::testing::Values(2, 3, 4),
                         [](const ::testing::TestParamInfo<int>& players) { return std::to_string(players.param) + "Players"; });

}  // namespace
}  // namespace quendarilo::testing

// A game kept at a prompt and resumed on a fresh machine: the board, the
// standings, the turn and a roll already shown come back as they were, and
// the resumed game plays on exactly as the game that was never stopped.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "machine/save_store.h"
#include "state/saved_game.h"
#include "support/games_support.h"

namespace quendarilo::testing {
namespace {

class MemoryStore final : public machine::SaveStore {
 public:
  void save(std::string_view bytes) override { kept = std::string(bytes); }
  void discard() override { kept.reset(); }
  std::optional<std::string> kept;
};

// One run of the program: a machine, its store and a player answering every
// prompt of a two-player game with the faces given.
struct Program {
  explicit Program(const std::vector<int>& faceList, int players = 2) : player(f) {
    f.game.keepSavesIn(store, {});
    player.playerCount = players;
    player.nextFace = faces(faceList);
  }
  // Stops the run at the first roll prompt, or the first marble choice,
  // once `rolls` rolls are made.
  void stopAtRoll(std::size_t rolls) {
    player.betweenMoves = [this, rolls] {
      if (player.rolls.size() >= rolls) throw StopRun{};
    };
  }
  void stopAtChoice(std::size_t rolls) {
    player.everyPresent = [this, rolls](const machine::Console& console) {
      const bool shown = console.rowText(console.visualPage(), kPromptRow).find("to move>") != std::string::npos;
      if (shown && !choiceShown_ && player.rolls.size() >= rolls) throw StopRun{};
      choiceShown_ = shown;
    };
  }
  void playNewGame() {
    try {
      f.game.playGames();
    } catch (const StopRun&) {
    }
  }
  void resume(const std::string& bytes) {
    const SaveReading reading = readSave(bytes);
    ASSERT_TRUE(reading.game.has_value()) << reading.problem;
    try {
      f.game.resumeGame(*reading.game);
    } catch (const StopRun&) {
    }
  }
  // The board page as a player sees it: every character with its colours,
  // except the foreground of a blank, which shows nothing (a line blanked in
  // a seat's colour looks as one blanked in grey).
  std::string board() const {
    const machine::Console& console = f.console();
    std::string shown;
    for (int row = 1; row <= 25; ++row) {
      shown += console.rowText(boardPage, row) + "\n";
      for (int column = 1; column <= console.width(); ++column) {
        const machine::Cell& cell = console.cell(boardPage, row, column);
        const int attr = cell.code == ' ' ? (cell.attr & 0x70) : cell.attr;
        shown += "0123456789abcdef"[attr >> 4];
        shown += "0123456789abcdef"[attr & 0xF];
      }
      shown += "\n";
    }
    return shown;
  }

  BoardFixture f;
  MemoryStore store;
  Player player;

 private:
  bool choiceShown_ = false;
};

// The first row where two page dumps differ, both ways, for a short failure message.
std::string firstDifference(const std::string& got, const std::string& want) {
  std::size_t row = 1;
  std::size_t a = 0;
  std::size_t b = 0;
  while (a < got.size() && b < want.size()) {
    const std::size_t endA = got.find('\n', a);
    const std::size_t endB = want.find('\n', b);
    const std::string lineA = got.substr(a, endA - a);
    const std::string lineB = want.substr(b, endB - b);
    if (lineA != lineB) return "line " + std::to_string(row) + ":\n  " + lineA + "\ninstead of\n  " + lineB;
    if (endA == std::string::npos || endB == std::string::npos) break;
    a = endA + 1;
    b = endB + 1;
    ++row;
  }
  return got == want ? "" : "lengths differ";
}

std::vector<int> randomFaces(unsigned seed, std::size_t count) {
  std::mt19937 random(seed);
  std::vector<int> list;
  for (std::size_t i = 0; i < count; ++i) list.push_back(std::uniform_int_distribution<int>(1, 6)(random));
  return list;
}

std::vector<int> from(const std::vector<int>& list, std::size_t first) {
  return {list.begin() + static_cast<long>(first), list.end()};
}

// Where the first run stops: at a roll prompt once `rolls` faces are used,
// or at the marble choice after that many rolls.
struct StopPoint {
  std::size_t rolls;
  bool atChoice;
};

class Resume : public ::testing::TestWithParam<int> {};

TEST_P(Resume, TheResumedGameShowsTheSameBoardAndPlaysOnAsTheGameNeverStopped) {
  const int players = GetParam();
  const std::vector<int> faceList = randomFaces(7, 5000);
  // The game never stopped, played to its quit question.
  Program whole(faceList, players);
  whole.playNewGame();
  ASSERT_NE(whole.board().find("Quit  (Y/N)?"), std::string::npos) << whole.board();
  EXPECT_FALSE(whole.store.kept.has_value()) << "a finished game left its save";
  const std::size_t allRolls = whole.player.rolls.size();

  // The roll-off takes a roll a player; then stops early, in the middle, and
  // late (with four players, the standings shown), at the die and at the
  // choice.
  const auto rollOff = static_cast<std::size_t>(players);
  for (const StopPoint stop : {StopPoint{rollOff, false}, StopPoint{rollOff + 1, true}, StopPoint{40, false},
                               StopPoint{41, true}, StopPoint{allRolls - 4, false}, StopPoint{allRolls - 3, true}}) {
    Program first(faceList, players);
    if (stop.atChoice) {
      first.stopAtChoice(stop.rolls);
    } else {
      first.stopAtRoll(stop.rolls);
    }
    first.playNewGame();
    const std::size_t made = first.player.rolls.size();
    const std::string where = std::to_string(made) + (stop.atChoice ? " rolls, at the choice" : " rolls, at the die");
    ASSERT_TRUE(first.store.kept.has_value()) << where;
    const GameState stopped = first.f.game.state;

    Program resumed(from(faceList, made), players);
    if (stop.atChoice) {
      resumed.stopAtChoice(0);
    } else {
      resumed.stopAtRoll(0);
    }
    resumed.resume(*first.store.kept);
    EXPECT_EQ(firstDifference(resumed.board(), first.board()), "") << where;
    const GameState& back = resumed.f.game.state;
    EXPECT_EQ(back.curSeat, stopped.curSeat) << where;
    EXPECT_EQ(back.marblePos, stopped.marblePos) << where;
    EXPECT_EQ(back.finishPlace, stopped.finishPlace) << where;
    if (players == 4 && stop.rolls + 10 > allRolls) {
      EXPECT_NE(resumed.board().find("1st - "), std::string::npos) << where << ": no standings to redraw yet";
    }
    if (stop.atChoice) {
      EXPECT_EQ(back.dieValue, stopped.dieValue) << where << ": the roll shown changed";
      EXPECT_EQ(back.curMarble, stopped.curMarble) << where;
    }

    // Played on from the save, the game ends as the one never stopped.
    Program onwards(from(faceList, made), players);
    onwards.resume(*first.store.kept);
    EXPECT_EQ(firstDifference(onwards.board(), whole.board()), "") << where;
    EXPECT_EQ(made + onwards.player.rolls.size(), allRolls) << where;
    EXPECT_FALSE(onwards.store.kept.has_value()) << where << ": the finished game left its save";
  }
}

INSTANTIATE_TEST_SUITE_P(Players, Resume, ::testing::Values(2, 4));

TEST(Resuming, TheSaveFollowsTheSoundSwitchesAndANewGameForgetsIt) {
  // A switch flipped at the roll prompt is in the save at once, while the
  // game still waits there.
  struct Switch {
    int key;
    int GameState::*option;
    std::string line;
  };
  std::optional<std::string> lastSave;
  for (const Switch& flip : {Switch{3, &GameState::soundDisabled, "\nsound off\n"},
                             Switch{5, &GameState::marbleSoundOff, "\nmarble-sound off\n"}}) {
    Program run(randomFaces(3, 40));
    int prompts = 0;
    run.player.betweenMoves = [&] {
      if (++prompts == 3) run.f.headless.press(machine::functionKey(flip.key));
    };
    // Stopped at the first present after the switch, the help page's
    // redrawing included.
    run.player.everyPresent = [&](const machine::Console&) {
      if (run.f.game.state.*flip.option == 1) throw StopRun{};
    };
    run.playNewGame();
    ASSERT_TRUE(run.store.kept.has_value());
    EXPECT_NE(run.store.kept->find("\npoint roll\n"), std::string::npos) << *run.store.kept;
    EXPECT_NE(run.store.kept->find(flip.line), std::string::npos) << *run.store.kept;
    lastSave = run.store.kept;
  }

  // A resumed game abandoned with F2 and "y" leaves nothing to go on with.
  Program resumed({1, 1, 1});
  resumed.player.betweenMoves = [&] {
    resumed.f.headless.press(machine::functionKey(2));
    resumed.f.headless.press(machine::Key::ordinary('y'));
  };
  resumed.player.everyPresent = [&](const machine::Console& console) {
    if (console.rowText(console.visualPage(), 13).find("How many PLAYERS") != std::string::npos) throw StopRun{};
  };
  resumed.store.kept = lastSave;
  resumed.resume(*lastSave);
  EXPECT_FALSE(resumed.store.kept.has_value());
}

}  // namespace
}  // namespace quendarilo::testing

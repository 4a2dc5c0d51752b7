// A saved game with computer seats goes on under the computer: it rolls and
// chooses for its seats in the resumed game as in any other, to the end.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "computer/autopilot.h"
#include "state/saved_game.h"
#include "state/seats.h"
#include "support/games_support.h"

namespace quendarilo::testing {
namespace {

TEST(ResumedComputerPlayers, PlayTheSavedGameToItsEnd) {
  // Two computers, midway: seat 3 waits at its marble choice with a 6 shown.
  SavedGame saved;
  saved.point = SavePoint::Choice;
  saved.options = {.computerPlayers = 2, .level = Level::Easy};
  saved.playerCount = 2;
  saved.seatName = {"", "CPU 1", "", "CPU 2", ""};
  saved.marblePos[1] = {0, 20, 58, 73, 60};
  saved.marblePos[2] = {0, 61, 62, 63, 64};
  saved.marblePos[3] = {0, 65, 66, 67, 68};
  saved.marblePos[4] = {0, 69, 70, 71, 72};
  saved.lastMarble = {0, 1, 1, 1, 1};
  saved.curSeat = 3;
  saved.dieValue = 6;
  saved.rolledSix = 1;
  saved.playerKind = laidOutKinds(saved.options, saved.playerCount);
  ASSERT_TRUE(readSave(writeSave(saved)).game.has_value()) << readSave(writeSave(saved)).problem;

  GameFixture f(saved.options);
  computer::Autopilot autopilot(f.game, 5);
  f.headless.setIdleLimit(std::chrono::hours(6));
  std::string firstRollLine;
  f.headless.setPresentHook([&](const machine::Console& console) {
    const int page = console.visualPage();
    if (firstRollLine.empty() && console.rowText(page, kPromptRow).find("to move>") != std::string::npos) {
      firstRollLine = console.rowText(page, kRollRow);
    }
    if (page == boardPage && console.rowText(page, 18).find("Quit  (Y/N)?") != std::string::npos) throw StopRun{};
  });
  try {
    f.game.resumeGame(saved);
  } catch (const StopRun&) {
  }
  f.headless.setPresentHook(nullptr);
  // The roll on the screen when the game was saved is the one it moves with.
  EXPECT_NE(firstRollLine.find("CPU 2    Rolled a   6"), std::string::npos) << firstRollLine;
  // The standings are complete: one seat placed first, the other second.
  const std::string board = f.headless.pageText(boardPage);
  EXPECT_NE(board.find("1st - CPU"), std::string::npos) << board;
  EXPECT_NE(board.find("2nd - CPU"), std::string::npos) << board;
}

}  // namespace
}  // namespace quendarilo::testing

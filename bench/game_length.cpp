// How long a whole program lasts in virtual time on the headless machine: the
// title, the setup, the roll-off, every turn with its walks, sounds and
// pauses, the quit question answered yes, the thank-you box and the closing
// notice. A driver answers each prompt the moment it shows, with dice and
// marble choices from a fixed seed, so the same build always plays the same
// games and two builds can be compared: the pace of play as a player sees it,
// less the player's own thinking time.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "hosts/headless/headless.h"
#include "scripted_player.h"
#include "state/game.h"

namespace {

using quendarilo::Game;
using quendarilo::bench::ScriptedPlayer;
using quendarilo::headless::Headless;
using quendarilo::machine::Key;
using quendarilo::machine::ProgramEnd;

struct Result {
  double virtualSeconds = 0;
  long rolls = 0;
};

// One whole program from the title to its end, answering yes to the quit question.
Result playProgram(int players, unsigned seed) {
  Headless headless;
  Game game(headless.machine());
  ScriptedPlayer player(headless, players, seed);
  player.atQuitQuestion = [&] { headless.press(Key::ordinary('y')); };
  try {
    game.setupGame();
  } catch (const ProgramEnd&) {
  }
  return Result{std::chrono::duration<double>(headless.now()).count(), player.rolls()};
}

}  // namespace

int main(int argc, char** argv) {
  const int games = argc > 1 ? std::atoi(argv[1]) : 200;
  std::printf("%-8s %8s %14s %12s %16s\n", "players", "games", "virtual s/game", "rolls/game", "virtual s/roll");
  double allSeconds = 0;
  for (int players = 2; players <= 4; ++players) {
    double seconds = 0;
    long rolls = 0;
    for (int game = 0; game < games; ++game) {
      const Result result = playProgram(players, 7000U + 10U * static_cast<unsigned>(game) + static_cast<unsigned>(players));
      seconds += result.virtualSeconds;
      rolls += result.rolls;
    }
    allSeconds += seconds;
    std::printf("%-8d %8d %14.2f %12.1f %16.3f\n", players, games, seconds / games, static_cast<double>(rolls) / games,
                seconds / static_cast<double>(rolls));
  }
  std::printf("all      %8d %14.2f\n", 3 * games, allSeconds / (3 * games));
  return 0;
}

// How many whole games per second the game code plays on the headless machine:
// setup, roll-off, every turn with its walks and sounds, and the quit
// question, with virtual time, so the figure is the game logic's own cost
// (drawing into pages, the tone queue, the trap and key machinery included).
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

struct Enough {};

// Plays `games` games one after another ("N" at each quit question) and
// returns the number of rolls made.
long playGames(int players, int games, unsigned seed) {
  Headless headless;
  Game game(headless.machine());
  ScriptedPlayer player(headless, players, seed);
  int played = 0;
  player.atQuitQuestion = [&] {
    headless.clearTones();
    if (++played >= games) throw Enough{};
    headless.press(Key::ordinary('n'));
  };
  try {
    game.playGames();
  } catch (const Enough&) {
  }
  return player.rolls();
}

}  // namespace

int main(int argc, char** argv) {
  const int games = argc > 1 ? std::atoi(argv[1]) : 2000;
  std::printf("%-8s %8s %10s %12s %12s\n", "players", "games", "seconds", "games/s", "rolls/game");
  for (int players = 2; players <= 4; ++players) {
    const auto start = std::chrono::steady_clock::now();
    const long rolls = playGames(players, games, 1000U + static_cast<unsigned>(players));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-8d %8d %10.3f %12.1f %12.1f\n", players, games, seconds, games / seconds,
                static_cast<double>(rolls) / games);
  }
  return 0;
}

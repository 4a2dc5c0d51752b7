// How many whole games per second the game code plays on the headless machine:
// setup, roll-off, every turn with its walks and sounds, and the quit
// question, with virtual time, so the figure is the game logic's own cost
// (drawing into pages, the tone queue, the trap and key machinery included).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "platform/headless.h"
#include "state/game.h"

namespace {

using quendarilo::Game;
using quendarilo::platform::Console;
using quendarilo::platform::Headless;
using quendarilo::platform::Key;

struct Enough {};

// Answers every prompt the moment it shows, with random dice and choices.
class Driver {
 public:
  Driver(int players, int games, unsigned seed) : players_(players), games_(games), random_(seed) {
    headless_.setPresentHook([this](const Console& console) { onPresent(console); });
  }

  // Plays the games and returns the number of rolls made.
  long play() {
    try {
      game_.playGames();
    } catch (const Enough&) {
    }
    return rolls_;
  }

 private:
  bool edge(bool& high, bool now) {
    const bool rising = now && !high;
    high = now;
    return rising;
  }

  void onPresent(const Console& console) {
    const int page = console.visualPage();
    const std::string prompt = console.rowText(page, 23);
    if (edge(rolling_, prompt.find("<Press any key>") != std::string::npos)) {
      ++rolls_;
      headless_.machine().scriptRandom({std::uniform_real_distribution<float>(0.0F, 0.999F)(random_)});
      headless_.press(Key::ordinary('r'));
    }
    if (edge(choosing_, prompt.find("to move>") != std::string::npos)) {
      for (int i = std::uniform_int_distribution<int>(0, 3)(random_); i > 0; --i) headless_.press(Key::ordinary(' '));
      headless_.press(Key::ordinary('\r'));
    }
    if (edge(counting_, console.rowText(page, 13).find("How many PLAYERS") != std::string::npos)) {
      headless_.press(Key::ordinary(static_cast<std::uint8_t>('0' + players_)));
    }
    const std::string nameRow = console.rowText(page, 12);
    const bool naming = nameRow.find("Enter name of player #") != std::string::npos;
    const int asked = naming ? nameRow[nameRow.find('#') + 2] - '0' : 0;
    if (asked != nameAsked_ && asked != 0) {
      headless_.type("P" + std::to_string(asked));
      headless_.press(Key::ordinary('\r'));
    }
    nameAsked_ = asked;
    if (edge(quitting_, console.rowText(page, 18).find("Quit  (Y/N)?") != std::string::npos)) {
      headless_.clearTones();
      if (++played_ >= games_) throw Enough{};
      headless_.press(Key::ordinary('n'));
    }
  }

  Headless headless_;
  Game game_{headless_.machine()};
  int players_;
  int games_;
  std::mt19937 random_;
  bool rolling_ = false;
  bool choosing_ = false;
  bool counting_ = false;
  bool quitting_ = false;
  int nameAsked_ = 0;
  int played_ = 0;
  long rolls_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const int games = argc > 1 ? std::atoi(argv[1]) : 2000;
  std::printf("%-8s %8s %10s %12s %12s\n", "players", "games", "seconds", "games/s", "rolls/game");
  for (int players = 2; players <= 4; ++players) {
    Driver driver(players, games, 1000U + static_cast<unsigned>(players));
    const auto start = std::chrono::steady_clock::now();
    const long rolls = driver.play();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-8d %8d %10.3f %12.1f %12.1f\n", players, games, seconds, games / seconds,
                static_cast<double>(rolls) / games);
  }
  return 0;
}

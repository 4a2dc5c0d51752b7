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
#include <random>
#include <string>

#include "platform/headless.h"
#include "state/game.h"

namespace {

using quendarilo::Game;
using quendarilo::platform::Console;
using quendarilo::platform::Headless;
using quendarilo::platform::Key;
using quendarilo::platform::ProgramEnd;

struct Result {
  double virtualSeconds = 0;
  long rolls = 0;
};

class Driver {
 public:
  Driver(int players, unsigned seed) : players_(players), random_(seed) {
    headless_.setPresentHook([this](const Console& console) { onPresent(console); });
  }

  Result play() {
    try {
      game_.setupGame();
    } catch (const ProgramEnd&) {
    }
    return Result{std::chrono::duration<double>(headless_.now()).count(), rolls_};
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
      headless_.type(std::string("P").append(std::to_string(asked)));
      headless_.press(Key::ordinary('\r'));
    }
    nameAsked_ = asked;
    if (edge(quitting_, console.rowText(page, 18).find("Quit  (Y/N)?") != std::string::npos)) {
      headless_.press(Key::ordinary('y'));
    }
    if (edge(closing_, console.width() == 80 && console.rowText(page, 23).find("Press any key") != std::string::npos)) {
      headless_.press(Key::ordinary(' '));
    }
  }

  Headless headless_;
  Game game_{headless_.machine()};
  int players_;
  std::mt19937 random_;
  bool rolling_ = false;
  bool choosing_ = false;
  bool counting_ = false;
  bool quitting_ = false;
  bool closing_ = false;
  int nameAsked_ = 0;
  long rolls_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const int games = argc > 1 ? std::atoi(argv[1]) : 200;
  std::printf("%-8s %8s %14s %12s %16s\n", "players", "games", "virtual s/game", "rolls/game", "virtual s/roll");
  double allSeconds = 0;
  for (int players = 2; players <= 4; ++players) {
    double seconds = 0;
    long rolls = 0;
    for (int game = 0; game < games; ++game) {
      const Result result = Driver(players, 7000U + 10U * static_cast<unsigned>(game) + static_cast<unsigned>(players)).play();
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

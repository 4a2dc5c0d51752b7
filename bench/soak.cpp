// The long soak: many whole games on the headless machine under a restless
// player (random counts, names, dice, choices, function keys, restarts,
// declined quits), the game's invariants checked at every present. Games are
// shared out over one worker a core, each with a seed of its own.
//
//   bench_soak [games] [seed]      (10000 games, seed 1 by default)
//
// Prints the figures and every fault; exits 1 when there was any.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "soak/soak_driver.h"

int main(int argc, char** argv) {
  using quendarilo::soak::Figures;
  const long games = argc > 1 ? std::atol(argv[1]) : 10000;
  const unsigned long long seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
  if (games <= 0) {
    std::fprintf(stderr, "usage: bench_soak [games] [seed]\n");
    return 2;
  }
  const long workers = std::clamp<long>(std::thread::hardware_concurrency(), 1, games);

  const auto start = std::chrono::steady_clock::now();
  std::vector<Figures> results(static_cast<std::size_t>(workers));
  std::vector<std::thread> threads;
  for (long worker = 0; worker < workers; ++worker) {
    const long share = games / workers + (worker < games % workers ? 1 : 0);
    threads.emplace_back([&results, worker, share, seed] {
      results[static_cast<std::size_t>(worker)] =
          quendarilo::soak::soak(share, seed * 1000 + static_cast<unsigned long long>(worker));
    });
  }
  for (std::thread& thread : threads) thread.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  Figures total;
  for (const Figures& figures : results) total.add(figures);
  for (const std::string& fault : total.faults) std::printf("FAULT: %s\n", fault.c_str());
  std::printf("seed %llu, %ld workers, %.1f s\n", seed, workers, seconds);
  std::printf("games finished   %ld (2 players %ld, 3 players %ld, 4 players %ld)\n", total.gamesFinished,
              total.gamesByPlayers[2], total.gamesByPlayers[3], total.gamesByPlayers[4]);
  std::printf("rolls            %ld (most in one game %ld)\n", total.rolls, total.mostRollsInAGame);
  std::printf("new games        %ld confirmed, %ld declined\n", total.restarts, total.newGameDeclined);
  std::printf("quits declined   %ld; programs ended %ld\n", total.quitDeclined, total.programsEnded);
  std::printf("function keys    %ld; names refused %ld\n", total.functionKeys, total.namesRefused);
  std::printf("positions checked between moves %ld\n", total.checks);
  std::printf("faults           %zu\n", total.faults.size());
  return total.faults.empty() && total.gamesFinished >= games ? 0 : 1;
}

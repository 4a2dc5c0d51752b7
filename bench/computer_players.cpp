// How strong the computer players are and how fast they think, on the rules
// model alone (no machine, no screens): whole games between pairs of movers,
// the thinking time of hard per decision, and the model's own speed.
//
//   bench_computer_players [games] [threads] [--only NAME] [--set key=value ...]
//                          [--seed SERIES] [--first GAME]
//
// `games` (10000) per pairing; `threads` (all cores) for the win-rate games;
// the timings always run on one thread. --only plays the pairings whose name
// contains NAME; --set changes a weight of hard and easy (base, base2, home, homestep, convex, danger,
// torun, leader, depth, mistakes) or of hard's search (samples, srolls, guard, greedyfrom) for tuning. The win
// rates are played without hard's time guard, so that they repeat on a loaded machine; the timings
// keep it and count the decisions it cut short. Each game is seeded from its
// pairing and number, so the figures do not depend on the thread count.
// --seed plays another series of games than the table's (series 0), to tune
// on games other than those that confirm; --first numbers the games from
// GAME, so that a longer run can go on where a shorter one stopped.
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "computer/model.h"
#include "computer/strategy.h"

namespace {

using namespace quendarilo::computer;

enum class Mover { Random, Greedy, Hard, Lookahead, Previous, Easy };

const char* nameOf(Mover mover) {
  switch (mover) {
    case Mover::Random: return "random";
    case Mover::Greedy: return "greedy";
    case Mover::Hard: return "hard";
    case Mover::Lookahead: return "lookahead";
    case Mover::Previous: return "previous hard";
    case Mover::Easy: return "easy";
  }
  return "?";
}

struct Pairing {
  Mover side;      // the side whose wins are counted
  Mover opponent;  // every other seat
  int players;
};

// Hard as it played before its sampled continuations: the look-ahead alone,
// with a marble in the base worth 10 squares less than one on the start
// square whatever the number of players.
const Weights& previousHard() {
  static const Weights previous = [] {
    Weights w;
    w.basePenalty = 10.0;
    w.basePenaltyTwoPlayers = 10.0;
    return w;
  }();
  return previous;
}

// A mover of one seat, with randomness of its own.
struct SeatMover {
  Mover kind;
  const Weights* weights;
  Rng rng;
  int operator()(const Match& match, int seat, int roll, const MoveList& moves) {
    switch (kind) {
      case Mover::Random: return randomMove(moves, rng);
      case Mover::Greedy: return greedyMove(match, seat, moves);
      case Mover::Hard: return hardMove(match, seat, roll, moves, rng.next(), *weights);
      case Mover::Lookahead: return lookaheadMove(match, seat, roll, moves, *weights);
      case Mover::Previous: return lookaheadMove(match, seat, roll, moves, previousHard());
      case Mover::Easy: return easyMove(match, seat, moves, rng.next(), *weights);
    }
    return 0;
  }
};

std::uint64_t seriesSeed = 0;  // --seed; the table's games are series 0
long firstGame = 0;            // --first

std::uint64_t gameSeed(int pairing, long game) {
  Rng mix(0x51A7E0ULL + static_cast<std::uint64_t>(pairing) * 0x100000001ULL + static_cast<std::uint64_t>(game) +
          seriesSeed * 0x9E3779B97F4A7C15ULL);
  return mix.next();
}

// Game `game` of a pairing: the side takes each seat in play in turn, so no
// seat's place in the order favours it. Returns true when the side wins.
bool sideWins(const Pairing& pairing, int pairingNumber, long game, const Weights& weights) {
  std::vector<int> seats;
  for (int seat = 0; seat < kModelSeats; ++seat) {
    if (quendarilo::seatInPlay(pairing.players, seat + 1)) seats.push_back(seat);
  }
  const int sideSeat = seats[static_cast<std::size_t>(game % static_cast<long>(seats.size()))];
  Rng seeds(gameSeed(pairingNumber, game));
  Rng dice(seeds.next());
  std::vector<SeatMover> movers;
  for (int seat = 0; seat < kModelSeats; ++seat) {
    movers.push_back({seat == sideSeat ? pairing.side : pairing.opponent, &weights, Rng(seeds.next())});
  }
  Match match = newMatch(pairing.players);
  const int first = rollOff(match, dice);
  playGame(match, first, dice, [&](int seat) -> SeatMover& { return movers[static_cast<std::size_t>(seat)]; });
  return match.winner() == sideSeat;
}

struct Interval {
  double low;
  double high;
};

// Wilson score interval, 95%.
Interval wilson(long wins, long games) {
  const double z = 1.959964;
  const double n = static_cast<double>(games);
  const double p = static_cast<double>(wins) / n;
  const double centre = (p + z * z / (2 * n)) / (1 + z * z / n);
  const double half = z * std::sqrt(p * (1 - p) / n + z * z / (4 * n * n)) / (1 + z * z / n);
  return {centre - half, centre + half};
}

long playPairing(const Pairing& pairing, int pairingNumber, long games, int threads, const Weights& weights) {
  std::atomic<long> next{0};
  std::atomic<long> wins{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      long mine = 0;
      for (long game = next++; game < games; game = next++) {
        if (sideWins(pairing, pairingNumber, firstGame + game, weights)) ++mine;
      }
      wins += mine;
    });
  }
  for (std::thread& worker : workers) worker.join();
  return wins.load();
}

double percentile(std::vector<double>& sorted, double fraction) {
  const auto at = static_cast<std::size_t>(fraction * static_cast<double>(sorted.size() - 1) + 0.5);
  return sorted[at];
}

// This thread's processor time and context switches, to tell thinking from
// waiting: a switch it did not ask for is the scheduler taking its core, one
// it asked for is a wait on something (a page fault, a lock).
struct ThreadUse {
  double cpuMillis;
  long involuntarySwitches;
  long voluntarySwitches;
};

ThreadUse threadUse() {
  timespec cpu{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
  rusage use{};
  getrusage(RUSAGE_THREAD, &use);
  return {static_cast<double>(cpu.tv_sec) * 1e3 + static_cast<double>(cpu.tv_nsec) * 1e-6, use.ru_nivcsw, use.ru_nvcsw};
}

// Thinking time of hard per decision with at least two marbles to choose
// from, on this thread, in games against greedy; how often its guard cut a
// decision short; and, for the slowest decision, how much of its time this
// thread spent on a core (the rest it waited for one).
void timeHard(int players, long games, const Weights& weights) {
  struct Decision {
    double wallMillis;
    ThreadUse use;  // during the decision
  };
  std::vector<Decision> decisions;
  for (long game = 0; game < games; ++game) {
    Rng seeds(gameSeed(99 + players, game));
    Rng dice(seeds.next());
    const int hardSeat = static_cast<int>(game % 2) * 2;
    SeatMover greedy{Mover::Greedy, &weights, Rng(seeds.next())};
    auto timedHard = [&](const Match& match, int seat, int roll, const MoveList& moves) {
      const ThreadUse before = threadUse();
      const auto start = std::chrono::steady_clock::now();
      const int pick = hardMove(match, seat, roll, moves, seeds.next(), weights);
      const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      const ThreadUse after = threadUse();
      decisions.push_back({wall,
                           {after.cpuMillis - before.cpuMillis, after.involuntarySwitches - before.involuntarySwitches,
                            after.voluntarySwitches - before.voluntarySwitches}});
      return pick;
    };
    Match match = newMatch(players);
    const int first = rollOff(match, dice);
    playGame(match, first, dice, [&](int seat) {
      return [&, seat](const Match& m, int s, int roll, const MoveList& moves) {
        return seat == hardSeat ? timedHard(m, s, roll, moves) : greedy(m, s, roll, moves);
      };
    });
  }
  std::sort(decisions.begin(), decisions.end(),
            [](const Decision& a, const Decision& b) { return a.wallMillis < b.wallMillis; });
  std::vector<double> wall;
  std::vector<double> cpu;
  for (const Decision& d : decisions) {
    wall.push_back(d.wallMillis);
    cpu.push_back(d.use.cpuMillis);
  }
  std::sort(cpu.begin(), cpu.end());
  const auto guarded = std::count_if(wall.begin(), wall.end(), [&](double ms) { return ms >= weights.guardMillis; });
  const ThreadUse& slowest = decisions.back().use;
  std::printf(
      "| hard, %d players (vs greedy), %ld games | %zu | %.3f ms | %.3f ms | %.3f ms "
      "(%.3f ms on a core, taken off it %ld times, waited %ld times) | %.3f ms | %ld |\n",
      players, games, wall.size(), percentile(wall, 0.5), percentile(wall, 0.99), wall.back(), slowest.cpuMillis,
      slowest.involuntarySwitches, slowest.voluntarySwitches, cpu.back(), static_cast<long>(guarded));
}

void timeModel(long games) {
  Rng dice(7);
  Rng choices(11);
  long rolls = 0;
  long firstWins = 0;
  auto mover = [&choices](const Match&, int, int, const MoveList& moves) { return randomMove(moves, choices); };
  const auto start = std::chrono::steady_clock::now();
  for (long game = 0; game < games; ++game) {
    Match match = newMatch(2);
    const int first = rollOff(match, dice);
    rolls += playGame(match, first, dice, [&mover](int) -> decltype(mover)& { return mover; });
    firstWins += match.winner() == 0 ? 1 : 0;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("| random play, 2 players, one thread | %ld games in %.2f s | %.0f games/s | %.1f rolls/game | seat 1 won %.1f%% |\n",
              games, seconds, static_cast<double>(games) / seconds, static_cast<double>(rolls) / static_cast<double>(games),
              100.0 * static_cast<double>(firstWins) / static_cast<double>(games));
}

bool setWeight(Weights& w, const std::string& assignment) {
  const auto eq = assignment.find('=');
  if (eq == std::string::npos) return false;
  const std::string key = assignment.substr(0, eq);
  const double value = std::atof(assignment.c_str() + eq + 1);
  if (key == "base") w.basePenalty = value;
  else if (key == "base2") w.basePenaltyTwoPlayers = value;
  else if (key == "home") w.homeBonus = value;
  else if (key == "convex") w.convexity = value;
  else if (key == "homestep") w.homeStep = value;
  else if (key == "danger") w.danger = value;
  else if (key == "torun") w.dangerWhenToRoll = value;
  else if (key == "leader") w.leaderShare = value;
  else if (key == "depth") w.lookaheadRolls = static_cast<int>(value);
  else if (key == "samples") w.samples = static_cast<int>(value);
  else if (key == "srolls") w.sampleRolls = static_cast<int>(value);
  else if (key == "guard") w.guardMillis = value;
  else if (key == "greedyfrom")
    w.greedyOthersFrom = static_cast<int>(value);
  else if (key == "mistakes") w.easyMistakeRate = value;
  else return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  long games = 10000;
  int threads = static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
  std::string only;
  Weights weights;
  // The guard makes a decision depend on the machine's load; the win rates
  // are measured without it, so that they repeat, and the timings with it.
  weights.guardMillis = std::numeric_limits<double>::infinity();
  bool guardSet = false;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--only" && i + 1 < argc) {
      only = argv[++i];
    } else if (arg == "--first" && i + 1 < argc) {
      firstGame = std::atol(argv[++i]);
    } else if (arg == "--seed" && i + 1 < argc) {
      seriesSeed = std::strtoull(argv[++i], nullptr, 10);
    } else if (arg == "--set" && i + 1 < argc) {
      guardSet = guardSet || std::string(argv[i + 1]).starts_with("guard=");
      if (!setWeight(weights, argv[++i])) {
        std::fprintf(stderr, "unknown weight: %s\n", argv[i]);
        return 2;
      }
    } else {
      positional.push_back(arg);
    }
  }
  if (!positional.empty()) games = std::atol(positional[0].c_str());
  if (positional.size() > 1) threads = std::atoi(positional[1].c_str());
  if (games <= 0 || threads <= 0) {
    std::fprintf(stderr, "usage: bench_computer_players [games] [threads] [--only NAME] [--set key=value] [--seed SERIES] [--first GAME]\n");
    return 2;
  }

  const std::vector<Pairing> pairings = {
      {Mover::Hard, Mover::Random, 2},
      {Mover::Hard, Mover::Greedy, 2},
      {Mover::Hard, Mover::Greedy, 4},
      {Mover::Easy, Mover::Hard, 2},
      {Mover::Greedy, Mover::Random, 2},
      {Mover::Greedy, Mover::Random, 4},
      {Mover::Hard, Mover::Previous, 2},
      {Mover::Lookahead, Mover::Greedy, 2},
      {Mover::Lookahead, Mover::Greedy, 4},
      {Mover::Previous, Mover::Greedy, 2},
      {Mover::Previous, Mover::Greedy, 4},
      // Against opponents other than the greedy rule that hard's continuations
      // assume for them with four players.
      {Mover::Hard, Mover::Previous, 4},
  };
  std::printf("Win rates: %ld games a pairing, %d threads; the side takes every seat in turn; 95%% Wilson intervals\n\n",
              games, threads);
  std::printf("| pairing | players | games | side won | rate | 95%% interval | chance |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  for (std::size_t p = 0; p < pairings.size(); ++p) {
    const Pairing& pairing = pairings[p];
    const std::string others = pairing.players == 2 ? nameOf(pairing.opponent)
                                                    : std::string("three ") + nameOf(pairing.opponent);
    const std::string name = std::string(nameOf(pairing.side)) + " vs " + others;
    if (!only.empty() && name.find(only) == std::string::npos) continue;
    const auto start = std::chrono::steady_clock::now();
    const long wins = playPairing(pairing, static_cast<int>(p), games, threads, weights);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const Interval ci = wilson(wins, games);
    std::printf("| %s | %d | %ld | %ld | %.1f%% | %.1f%% - %.1f%% | %.0f%% |\n", name.c_str(), pairing.players, games,
                wins, 100.0 * static_cast<double>(wins) / static_cast<double>(games), 100.0 * ci.low,
                100.0 * ci.high, 100.0 / pairing.players);
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %.1f s\n", name.c_str(), seconds);
  }
  if (!only.empty() && only != "time") return 0;

  std::printf("\nThinking time of hard per decision with at least two marbles to choose from, one thread\n\n");
  std::printf(
      "| games | decisions timed | median | 99th percentile | worst | most time on a core | reached the guard |\n"
      "|---|---|---|---|---|---|---|\n");
  Weights timed = weights;
  if (!guardSet) timed.guardMillis = Weights{}.guardMillis;
  timeHard(2, 400, timed);
  timeHard(4, 100, timed);
  std::printf("\nSpeed of the rules model\n\n");
  timeModel(500000);
  return 0;
}

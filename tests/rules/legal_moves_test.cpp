// Which marbles may move, and how: a table of chosen positions, then a model
// that walks each marble cell by cell, compared over every position of a
// marble and one blocker, and over a large random sample of whole positions.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "rules/legal_moves.h"
#include "state/game_state.h"

namespace quendarilo {
namespace {

// Indexed by seat, with slot 0 unused because seats count from 1. Each entry square lies two
// behind the seat's start on the ring of 56: 15 - 2 = 13 for seat 2, and 1 - 2 wraps to 55 for
// seat 1.
constexpr std::array<int, 5> kStart = {0, 1, 15, 29, 43};
constexpr std::array<int, 5> kEntry = {0, 55, 13, 27, 41};

// Base cells follow the track without a gap, four to a seat: 57 to 60 for seat 1, up to 69 to 72
// for seat 4.
int baseOf(int seat, int marble) { return 56 + 4 * (seat - 1) + marble; }
// Home cells come after the last base cell, and place 4 is the deepest: 73 to 76 for seat 1, 81 to
// 84 for seat 3.
int homeOf(int seat, int place) { return 72 + 4 * (seat - 1) + place; }

// The seat tables the rules read, every marble in its base.
GameState startPosition() {
  GameState s;
  for (int seat = 1; seat <= kSeats; ++seat) {
    s.startSquare[seat] = kStart[seat];
    s.entrySquare[seat] = kEntry[seat];
    for (int m = 1; m <= kMarbles; ++m) {
      s.baseCell[seat][m] = baseOf(seat, m);
      s.homeCell[seat][m] = homeOf(seat, m);
      s.marblePos[seat][m] = baseOf(seat, m);
    }
  }
  return s;
}

// Moves one marble out of the start position; marbles a case does not list stay in their base.
struct Placed {
  int seat;
  int marble;
  int cell;
};

// One row of the table: seat and roll go into the state, and marbles override the start position
// before the rules run.
struct Case {
  const char* what;
  int seat;
  int roll;
  std::vector<Placed> marbles;
  int marble;  // the marble whose kind is checked; 0 checks all four
  MoveKind kind;
};

TEST(LegalMoves, TableOfPositions) {
  // Several rows sit where plain addition would mislead. For seat 2, 56 + 5 is 61, the number of
  // its first base cell, but the marble wraps round the track to 5, so the own marbles in the base
  // must not block it.
  const std::vector<Case> cases = {
      {"own marble on the start square keeps the base shut", 1, 6, {{1, 2, 1}}, 1, NoMove},
      {"another seat's marble on the start square is captured", 1, 6, {{2, 1, 1}}, 1, LeaveBase},
      {"a 1 opens the base too", 1, 1, {}, 0, LeaveBase},
      {"a 2 leaves every marble in the base", 1, 2, {}, 0, NoMove},
      {"a 3 leaves every marble in the base", 2, 3, {}, 0, NoMove},
      {"a 4 leaves every marble in the base", 3, 4, {}, 0, NoMove},
      {"a 5 leaves every marble in the base", 4, 5, {}, 0, NoMove},
      {"own marble just past the start square does not block", 3, 6, {{3, 2, 30}}, 1, LeaveBase},

      {"50 + 6 goes home", 1, 6, {{1, 1, 50}}, 1, EnterHome},
      {"50 + 6 lands on 73: own marble there blocks", 1, 6, {{1, 1, 50}, {1, 2, 73}}, 1, NoMove},
      {"50 + 6 lands on 73: own marble on 74 does not block", 1, 6, {{1, 1, 50}, {1, 2, 74}}, 1, EnterHome},
      {"53 + 4 lands on 74: own marble there blocks", 1, 4, {{1, 1, 53}, {1, 2, 74}}, 1, NoMove},
      {"53 + 4 lands on 74: own marble on 75 does not block", 1, 4, {{1, 1, 53}, {1, 2, 75}}, 1, EnterHome},
      {"54 + 2 turns into the home, never onto 56", 1, 2, {{1, 1, 54}}, 1, EnterHome},
      {"entry square + 1", 1, 1, {{1, 1, 55}}, 1, EnterHome},
      {"entry square + 4", 1, 4, {{1, 1, 55}}, 1, EnterHome},
      {"entry square + 5 overshoots", 1, 5, {{1, 1, 55}}, 1, NoMove},
      {"entry square + 6 overshoots", 1, 6, {{1, 1, 55}}, 1, NoMove},
      {"seat 4: 40 + 5 reaches the deepest home cell", 4, 5, {{4, 1, 40}}, 1, EnterHome},
      {"seat 4: 40 + 6 overshoots", 4, 6, {{4, 1, 40}}, 1, NoMove},

      {"seat 3: 25 + 4 goes home", 3, 4, {{3, 1, 25}}, 1, EnterHome},
      {"seat 3: own marble on 26 blocks", 3, 4, {{3, 1, 25}, {3, 2, 26}}, 1, NoMove},
      {"seat 3: own marble on the entry square blocks", 3, 4, {{3, 1, 25}, {3, 2, 27}}, 1, NoMove},
      {"seat 3: own marble on 81 blocks", 3, 4, {{3, 1, 25}, {3, 2, 81}}, 1, NoMove},
      {"seat 3: own marble on the landing cell 82 blocks", 3, 4, {{3, 1, 25}, {3, 2, 82}}, 1, NoMove},
      {"seat 3: own marble deeper, on 83, does not block", 3, 4, {{3, 1, 25}, {3, 2, 83}}, 1, EnterHome},
      {"seat 3: own marble on 28, past the entry, does not block", 3, 4, {{3, 1, 25}, {3, 2, 28}}, 1, EnterHome},

      {"home 74 + 2", 1, 2, {{1, 1, 74}}, 1, HomeMove},
      {"home 74 + 2: own marble on 75 blocks", 1, 2, {{1, 1, 74}, {1, 2, 75}}, 1, NoMove},
      {"home 74 + 2: own marble on 76 blocks", 1, 2, {{1, 1, 74}, {1, 2, 76}}, 1, NoMove},
      {"home 74 + 2: own marble behind, on 73, does not block", 1, 2, {{1, 1, 74}, {1, 2, 73}}, 1, HomeMove},
      {"home 74 + 3 overshoots", 1, 3, {{1, 1, 74}}, 1, NoMove},
      {"deepest home cell + 1", 1, 1, {{1, 1, 76}}, 1, NoMove},
      {"deepest home cell + 6", 1, 6, {{1, 1, 76}}, 1, NoMove},

      {"seat 2: 54 + 6 wraps to 4", 2, 6, {{2, 1, 54}}, 1, TrackMove},
      {"seat 2: 54 + 6, own marble on 55", 2, 6, {{2, 1, 54}, {2, 2, 55}}, 1, NoMove},
      {"seat 2: 54 + 6, own marble on 56", 2, 6, {{2, 1, 54}, {2, 2, 56}}, 1, NoMove},
      {"seat 2: 54 + 6, own marble on 1", 2, 6, {{2, 1, 54}, {2, 2, 1}}, 1, NoMove},
      {"seat 2: 54 + 6, own marble on 2", 2, 6, {{2, 1, 54}, {2, 2, 2}}, 1, NoMove},
      {"seat 2: 54 + 6, own marble on 3", 2, 6, {{2, 1, 54}, {2, 2, 3}}, 1, NoMove},
      {"seat 2: 54 + 6, own marble on the landing square 4", 2, 6, {{2, 1, 54}, {2, 2, 4}}, 1, NoMove},
      {"seat 2: 54 + 6, own marble on 5 is beyond", 2, 6, {{2, 1, 54}, {2, 2, 5}}, 1, TrackMove},
      {"seat 2: 56 + 5 with own marbles in the base", 2, 5, {{2, 1, 56}}, 1, TrackMove},
      {"seat 2: 20 + 3 onto its own marble", 2, 3, {{2, 1, 20}, {2, 2, 23}}, 1, NoMove},
      {"seat 2: 20 + 3 with its own marble one further", 2, 3, {{2, 1, 20}, {2, 2, 24}}, 1, TrackMove},
      {"seat 1: 30 + 5 over other seats' marbles",
       1,
       5,
       {{1, 1, 30}, {2, 1, 31}, {3, 1, 32}, {4, 1, 33}, {2, 2, 34}, {3, 2, 35}},
       1,
       TrackMove},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameState s = startPosition();
    for (const Placed& p : c.marbles) s.marblePos[p.seat][p.marble] = p.cell;
    s.curSeat = c.seat;
    s.dieValue = c.roll;
    // Taken after the seat and roll are set, so that any later difference comes from
    // computeLegalMoves alone.
    const GameState before = s;
    computeLegalMoves(s);

    for (int m = 1; m <= kMarbles; ++m) {
      if (c.marble != 0 && m != c.marble) continue;
      EXPECT_EQ(s.marbleMoveKind[m], c.kind) << "marble " << m;
      EXPECT_EQ(s.marbleMovable[m], c.kind != NoMove ? 1 : 0) << "marble " << m;
    }
    // Nothing but the two result tables changes.
    GameState onlyResults = before;
    // Copying the two result tables into the old state leaves every other field to be compared, so
    // a change to a position or to the die would show up here.
    onlyResults.marbleMovable = s.marbleMovable;
    onlyResults.marbleMoveKind = s.marbleMoveKind;
    EXPECT_EQ(s, onlyResults);
  }
}

// ---------------------------------------------------------------- the model

bool onTrack(int cell) { return cell >= 1 && cell <= 56; }
bool inBaseOf(int seat, int cell) { return cell >= baseOf(seat, 1) && cell <= baseOf(seat, 4); }
bool inHomeOf(int seat, int cell) { return cell >= homeOf(seat, 1) && cell <= homeOf(seat, 4); }

// The cell one step further for a marble of `seat`, or 0 where there is none.
int nextCell(int seat, int cell) {
  // Must come before the track test, since the entry square is itself on the track: seat 1 goes
  // from 55 to 73, while the other seats walk on from 55 to 56 and then to 1.
  if (cell == kEntry[seat]) return homeOf(seat, 1);
  if (onTrack(cell)) return cell == 56 ? 1 : cell + 1;
  if (inHomeOf(seat, cell) && cell < homeOf(seat, 4)) return cell + 1;
  // Reached from the deepest home cell and from base cells. The walk takes 0 as an overshoot.
  return 0;
}

// Walks the marble one cell at a time; any other own marble on the way stops it.
MoveKind modelKind(const GameState& s, int seat, int marble, int roll) {
  // Looks only at the seat's own marbles, so marbles of other seats never stop a move in the
  // model.
  const auto ownOn = [&](int cell, bool countSelf) {
    for (int k = 1; k <= kMarbles; ++k) {
      if ((countSelf || k != marble) && s.marblePos[seat][k] == cell) return true;
    }
    return false;
  };
  const int from = s.marblePos[seat][marble];
  if (inBaseOf(seat, from)) {
    // Leaving the base is not a walk: it needs a 1 or a 6 and a start square free of own marbles,
    // whatever else stands on it.
    return (roll == 1 || roll == 6) && !ownOn(kStart[seat], true) ? LeaveBase : NoMove;
  }
  int cell = from;
  for (int step = 0; step < roll; ++step) {
    cell = nextCell(seat, cell);
    // The landing cell is tested like the cells passed over. Seat 1 on 74 with a 3 goes 75, 76,
    // then 0, so there is no move.
    if (cell == 0 || ownOn(cell, false)) return NoMove;
  }
  // The starting cell has to be asked first, because a move inside the home also ends there. Seat
  // 1 on 53 with a 4 walks 54, 55, 73, 74 and gets EnterHome; from 73 to 74 it is HomeMove.
  if (inHomeOf(seat, from)) return HomeMove;
  return inHomeOf(seat, cell) ? EnterHome : TrackMove;
}

// Every cell a marble of `seat` can reach: its own base cell, the track but
// for the square behind its start, its home.
std::vector<int> reachableCells(int seat, int marble) {
  std::vector<int> cells = {baseOf(seat, marble)};
  // The square between entry and start: 56 for seat 1, 14 for seat 2. A marble turns home before
  // it, so the list holds 1 + 55 + 4 = 60 cells.
  const int behindStart = kStart[seat] == 1 ? 56 : kStart[seat] - 1;
  for (int square = 1; square <= 56; ++square) {
    if (square != behindStart) cells.push_back(square);
  }
  for (int place = 1; place <= 4; ++place) cells.push_back(homeOf(seat, place));
  return cells;
}

std::string describe(const GameState& s, int seat, int roll) {
  std::ostringstream out;
  out << "seat " << seat << " roll " << roll << " marbles";
  for (int m = 1; m <= kMarbles; ++m) out << ' ' << s.marblePos[seat][m];
  return out.str();
}

// Runs all six rolls on one position and returns the number of disagreements. It overwrites the
// seat, the die and the result tables in s. The model reads the positions after the rules have
// run, so it relies on the table test to show that they stay unchanged.
int compareWithModel(GameState& s, int seat) {
  int mismatches = 0;
  s.curSeat = seat;
  for (int roll = 1; roll <= 6; ++roll) {
    s.dieValue = roll;
    computeLegalMoves(s);
    for (int m = 1; m <= kMarbles; ++m) {
      const MoveKind want = modelKind(s, seat, m, roll);
      if (s.marbleMoveKind[m] != want || s.marbleMovable[m] != (want != NoMove ? 1 : 0)) {
        // Only the first five disagreements of a call are printed, but all of them are counted.
        if (++mismatches <= 5) {
          ADD_FAILURE() << describe(s, seat, roll) << ": marble " << m << " got kind " << s.marbleMoveKind[m]
                        << " movable " << s.marbleMovable[m] << ", the model says " << want;
        }
      }
    }
  }
  return mismatches;
}

// Every cell of marble 1 against every cell of marble 2, for every seat and
// roll, marbles 3 and 4 in their base.
TEST(LegalMoves, AgreesWithModelForEveryMarbleAndBlocker) {
  int positions = 0;
  for (int seat = 1; seat <= kSeats; ++seat) {
    for (int first : reachableCells(seat, 1)) {
      for (int second : reachableCells(seat, 2)) {
        // Two marbles cannot share a cell.
        if (first == second) continue;
        GameState s = startPosition();
        s.marblePos[seat][1] = first;
        s.marblePos[seat][2] = second;
        ASSERT_EQ(compareWithModel(s, seat), 0);
        ++positions;
      }
    }
  }
  // Guards against loops that quietly test too little. Each seat has 60 * 60 pairs less the 59
  // cells both marbles can share, 3541, so four seats give 14164, above the bound of 13924.
  EXPECT_GT(positions, 4 * 59 * 59);
}

// Whole random positions: four own marbles anywhere they can be, and other
// seats' marbles on free cells, which must never change the answer.
TEST(LegalMoves, AgreesWithModelOnRandomPositions) {
  // The fixed seed repeats the same sequence of draws on each run, so a failing position can be
  // reproduced.
  std::mt19937 random(20240611);
  int withOthers = 0;
  for (int sample = 0; sample < 40000; ++sample) {
    GameState s = startPosition();
    // Shared by all seats, so no two marbles of a sample end up on one cell; indexed directly by
    // cell number.
    std::vector<bool> taken(kCells + 1, false);
    for (int seat = 1; seat <= kSeats; ++seat) {
      for (int m = 1; m <= kMarbles; ++m) {
        const std::vector<int> cells = reachableCells(seat, m);
        // Half the marbles of the other seats stay at home in their base.
        int cell = cells[std::uniform_int_distribution<std::size_t>(0, cells.size() - 1)(random)];
        // The fallback is sure to be free, because a base cell is in the list of its own marble
        // only.
        if (taken[cell]) cell = baseOf(seat, m);
        s.marblePos[seat][m] = cell;
        taken[cell] = true;
      }
    }
    // Takes the seats in turn, sample 0 testing seat 1 and sample 1 seat 2.
    const int seat = sample % kSeats + 1;
    for (int other = 1; other <= kSeats; ++other) {
      for (int m = 1; m <= kMarbles; ++m) {
        if (other != seat && onTrack(s.marblePos[other][m])) ++withOthers;
      }
    }
    ASSERT_EQ(compareWithModel(s, seat), 0);
  }
  // Shows that the samples did put other seats' marbles on the track, more than one per sample on
  // average; without them the comparison would say nothing about ignoring them.
  EXPECT_GT(withOthers, 40000);
}

}  // namespace
}  // namespace quendarilo

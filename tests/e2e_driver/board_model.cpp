/*
 * Keeps a four-seat marble race as plain cell numbers and works out from them what may move, what
 * is captured and how a cell should look. Track cells are 1 to 56, bases 57 to 72, homes 73 to 88
 * and the centre 89, and the range tests below rest on that layout. The rules of movement sit in
 * target(): movableCount() counts its non-zero answers, move() throws on a zero one, and GameModel
 * builds the offered marble and the turn order on top. Seats and marbles count from 1, so index 0
 * of the position arrays stays unused.
 */
#include "e2e_driver/board_model.h"

#include <algorithm>
#include <stdexcept>

namespace quendarilo::e2e {

namespace {

constexpr int kTrackLength = 56;
constexpr char32_t kMarble = U'\u25A0';

// Grid row and column (1..15) of every cell, in cell order: the track
// clockwise from seat 1's start square, the four bases from their corners
// inwards, the four homes from their entry squares inwards, the centre.
constexpr std::array<std::pair<int, int>, kCellCount> kGrid = {{
    {1, 10},  {2, 10},  {3, 10},  {4, 10},  {5, 10},  {6, 10},  {6, 11},  {6, 12},  {6, 13},  {6, 14},
    {6, 15},  {7, 15},  {8, 15},  {9, 15},  {10, 15}, {10, 14}, {10, 13}, {10, 12}, {10, 11}, {10, 10},
    {11, 10}, {12, 10}, {13, 10}, {14, 10}, {15, 10}, {15, 9},  {15, 8},  {15, 7},  {15, 6},  {14, 6},
    {13, 6},  {12, 6},  {11, 6},  {10, 6},  {10, 5},  {10, 4},  {10, 3},  {10, 2},  {10, 1},  {9, 1},
    {8, 1},   {7, 1},   {6, 1},   {6, 2},   {6, 3},   {6, 4},   {6, 5},   {6, 6},   {5, 6},   {4, 6},
    {3, 6},   {2, 6},   {1, 6},   {1, 7},   {1, 8},   {1, 9},   {1, 1},   {2, 2},   {3, 3},   {4, 4},
    {1, 15},  {2, 14},  {3, 13},  {4, 12},  {15, 15}, {14, 14}, {13, 13}, {12, 12}, {15, 1},  {14, 2},
    {13, 3},  {12, 4},  {2, 8},   {3, 8},   {4, 8},   {5, 8},   {8, 14},  {8, 13},  {8, 12},  {8, 11},
    {14, 8},  {13, 8},  {12, 8},  {11, 8},  {8, 2},   {8, 3},   {8, 4},   {8, 5},   {8, 8},
}};

}  // namespace

std::pair<int, int> cellPlace(int cell) {
  // Cell 0 wraps to a huge index, so at() throws for it just as it does above 89.
  const auto [row, column] = kGrid.at(static_cast<std::size_t>(cell - 1));
  // The table's 1..15 grid sits two rows down and two columns in: cell 1 at {1, 10} lands on
  // screen row 3, column 12.
  return {row + 2, column + 2};
}

int seatColour(int seat) { return std::array{0, 1, 2, 4, 5}.at(static_cast<std::size_t>(seat)); }
int startSquare(int seat) { return 1 + 14 * (seat - 1); }
// Two squares before the start: seat 2 starts on 15 and turns off at 13. Seat 1 would get -1,
// which on a ring of 56 is 55.
int entrySquare(int seat) { return seat == 1 ? 55 : startSquare(seat) - 2; }
int baseCell(int seat, int marble) { return 56 + 4 * (seat - 1) + marble; }
int homeCell(int seat, int place) { return 72 + 4 * (seat - 1) + place; }

BoardModel::BoardModel() {
  for (int seat = 1; seat <= 4; ++seat) {
    for (int marble = 1; marble <= 4; ++marble) position_[seat][marble] = baseCell(seat, marble);
  }
}

bool BoardModel::ownMarbleOn(int seat, int marble, int cell) const {
  for (int other = 1; other <= 4; ++other) {
    if (other != marble && position_[seat][other] == cell) return true;
  }
  return false;
}

// Checks the cells one by one, because a seat's own marble blocks passing as well as landing.
// Marbles of other seats do not block.
int BoardModel::target(int seat, int marble, int roll) const {
  const int from = position_[seat][marble];
  const int start = startSquare(seat);
  const int entry = entrySquare(seat);
  const int firstHome = homeCell(seat, 1);
  const int lastHome = homeCell(seat, 4);

  if (from > kTrackLength && from <= 72) {  // in its base
    // A 1 and a 6 both bring the marble to the start square itself, not further.
    if (roll != 1 && roll != 6) return 0;
    for (int any = 1; any <= 4; ++any) {
      if (position_[seat][any] == start) return 0;
    }
    return start;
  }
  if (from <= kTrackLength) {
    // A marble beyond its entry square still has the round ahead of it, so seat 2 on 54 with a 4
    // wraps to cell 2. One before the entry stays on the track only if the roll ends there at the
    // latest.
    if (entry < from || from + roll <= entry) {
      int cell = from;
      for (int step = 0; step < roll; ++step) {
        cell = cell % kTrackLength + 1;
        if (ownMarbleOn(seat, marble, cell)) return 0;
      }
      return cell;
    }
    for (int cell = from + 1; cell <= entry; ++cell) {
      if (ownMarbleOn(seat, marble, cell)) return 0;
    }
    // Steps left after the entry count from home place 1: seat 2 on 12 with a 3 gets 77 + (12 + 3
    // - 13) - 1 = 78, its second place. A roll past place 4 is no move at all, not a shorter one.
    const int to = firstHome + (from + roll - entry) - 1;
    if (to > lastHome) return 0;
    for (int cell = firstHome; cell <= to; ++cell) {
      if (ownMarbleOn(seat, marble, cell)) return 0;
    }
    return to;
  }
  if (from < firstHome || from + roll > lastHome) return 0;
  for (int cell = from + 1; cell <= from + roll; ++cell) {
    if (ownMarbleOn(seat, marble, cell)) return 0;
  }
  return from + roll;
}

int BoardModel::movableCount(int seat, int roll) const {
  int count = 0;
  for (int marble = 1; marble <= 4; ++marble) count += target(seat, marble, roll) != 0 ? 1 : 0;
  return count;
}

void BoardModel::move(int seat, int marble, int roll) {
  const int to = target(seat, marble, roll);
  if (to == 0) throw std::logic_error("the model was asked to move a marble that cannot move");
  position_[seat][marble] = to;
  // Home cells belong to one seat, so only a move that ends on the track can capture.
  if (to > kTrackLength) return;
  for (int other = 1; other <= 4; ++other) {
    if (other == seat) continue;
    for (int captured = 1; captured <= 4; ++captured) {
      if (position_[other][captured] == to) {
        // Each marble has its own base cell, which is therefore free. One capture is enough, since
        // no move leaves two marbles on one track cell.
        position_[other][captured] = baseCell(other, captured);
        return;
      }
    }
  }
}

bool BoardModel::allHome(int seat) const {
  return std::all_of(position_[seat].begin() + 1, position_[seat].end(),
                     [&](int cell) { return cell >= homeCell(seat, 1) && cell <= homeCell(seat, 4); });
}

CellLook BoardModel::look(int cell) const {
  for (int seat = 1; seat <= 4; ++seat) {
    for (int marble = 1; marble <= 4; ++marble) {
      if (position_[seat][marble] == cell) return {kMarble, seatColour(seat)};
    }
  }
  if (cell > kTrackLength && cell <= 72) return {U' ', 0};  // its marble is in play
  for (int seat = 1; seat <= 4; ++seat) {
    if (cell == startSquare(seat)) return {U's', seatColour(seat)};
  }
  // An empty cell has the same glyph as a marble; colour 7, which no seat has, tells them apart.
  return {kMarble, 7};
}

std::array<int, 3> BoardModel::census(int seat) const {
  std::array<int, 3> counts{};
  for (int marble = 1; marble <= 4; ++marble) {
    const int cell = position_[seat][marble];
    counts[cell <= kTrackLength ? 0 : cell <= 72 ? 1 : 2] += 1;
  }
  return counts;
}

GameModel::GameModel(int players, std::vector<std::string> names) {
  seats_ = players == 2 ? std::vector<int>{1, 3} : players == 3 ? std::vector<int>{1, 2, 3} : std::vector{1, 2, 3, 4};
  // Throws when there are fewer names than seats.
  for (std::size_t player = 0; player < seats_.size(); ++player) names_[seats_[player]] = names.at(player);
}

int GameModel::seatNamed(const std::string& name) const {
  for (int seat : seats_) {
    if (names_[seat] == name) return seat;
  }
  return 0;
}

int GameModel::offeredMarble(int seat, int roll, int spaces) const {
  if (board_.movableCount(seat, roll) == 0) throw std::logic_error("no marble can be offered");
  // Starts one before the last moved marble, so that marble is offered first if it can move. With
  // 1 and 3 movable and 3 moved last, no space offers 3, one space 1, two spaces 3 again. The
  // check above guarantees that the inner loop ends.
  int marble = lastMarble_[seat] == 1 ? 4 : lastMarble_[seat] - 1;
  for (int offer = 0; offer <= spaces; ++offer) {
    do {
      marble = marble % 4 + 1;
    } while (board_.target(seat, marble, roll) == 0);
  }
  return marble;
}

int GameModel::playTurn(int seat, int roll, int marble) {
  // Counted before the move changes the board, because the extra roll below depends on it.
  const int movable = board_.movableCount(seat, roll);
  if ((marble == 0) != (movable == 0)) throw std::logic_error("a turn that does not fit the roll");
  if (marble != 0) {
    lastMarble_[seat] = marble;
    board_.move(seat, marble, roll);
  } else {
    // A turn without a move shifts the next offer back by one marble: after 3 it begins at 2,
    // after 1 at 4.
    lastMarble_[seat] = lastMarble_[seat] == 1 ? 4 : lastMarble_[seat] - 1;
  }
  // A seat that finishes on a 6 still rolls again, so finished_ keeps it from being placed twice.
  if (!finished_[seat] && board_.allHome(seat)) {
    finished_[seat] = true;
    places_.push_back(seat);
    std::vector<int> left;
    for (int other : seats_) {
      if (!finished_[other]) left.push_back(other);
    }
    if (left.size() == 1) {
      places_.push_back(left.front());
      over_ = true;
    }
  }
  if (over_) return 0;
  // A 6 that moves nothing passes the turn on like any other roll.
  if (roll == 6 && movable > 0) return seat;
  return nextSeatAfter(seat);
}

int GameModel::nextSeatAfter(int seat) const {
  // The fourth step comes back to the seat itself. With two players, seat 1 skips the unused seat
  // 2 and gives 3.
  for (int step = 1; step <= 4; ++step) {
    const int next = (seat - 1 + step) % 4 + 1;
    if (std::find(seats_.begin(), seats_.end(), next) != seats_.end() && !finished_[next]) return next;
  }
  return 0;
}

}  // namespace quendarilo::e2e

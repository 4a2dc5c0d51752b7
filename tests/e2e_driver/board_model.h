// What the board should show, kept by the test beside the real game: where
// every marble stands, which marbles a roll lets move, whose turn comes next
// and the finishing order. It is written from the rules of the game, not from
// the game's code, so the two can disagree and the screen decides.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace quendarilo::e2e {

inline constexpr int kCellCount = 89;

// Screen row and column (from 1) of a board cell 1..89.
std::pair<int, int> cellPlace(int cell);

int seatColour(int seat);
int startSquare(int seat);
int entrySquare(int seat);
int baseCell(int seat, int marble);
int homeCell(int seat, int place);

// How a board cell should look: a glyph and its foreground colour. A blank
// glyph is a cell drawn in the background colour (an emptied base cell).
struct CellLook {
  char32_t glyph = U' ';
  int foreground = 7;
  friend bool operator==(const CellLook&, const CellLook&) = default;
};

class BoardModel {
 public:
  BoardModel();

  int position(int seat, int marble) const { return position_[seat][marble]; }
  // The cell the marble would end on with this roll, or 0 when it cannot move.
  int target(int seat, int marble, int roll) const;
  int movableCount(int seat, int roll) const;
  // Moves the marble and sends a marble of another seat on its target cell
  // back to its base.
  void move(int seat, int marble, int roll);
  bool allHome(int seat) const;
  CellLook look(int cell) const;
  // How many marbles of the seat stand on the track, in the base and home.
  std::array<int, 3> census(int seat) const;

 private:
  bool ownMarbleOn(int seat, int marble, int cell) const;

  std::array<std::array<int, 5>, 5> position_{};
};

// The whole game as far as the players can see it: seats, turns, places.
class GameModel {
 public:
  GameModel(int players, std::vector<std::string> names);

  const BoardModel& board() const { return board_; }
  const std::vector<int>& seats() const { return seats_; }
  const std::string& name(int seat) const { return names_[seat]; }
  int seatNamed(const std::string& name) const;  // 0 when nobody has it
  const std::vector<int>& places() const { return places_; }
  bool over() const { return over_; }

  // The marble the choice offers first, and after each press of the space bar.
  int offeredMarble(int seat, int roll, int spaces) const;
  // One turn: the roll, and the marble moved (0 when none could move).
  // Returns the seat that rolls next (0 once the game is over).
  int playTurn(int seat, int roll, int marble);

 private:
  int nextSeatAfter(int seat) const;

  BoardModel board_;
  std::vector<int> seats_;
  std::array<std::string, 5> names_;
  std::array<int, 5> lastMarble_{0, 1, 1, 1, 1};
  std::array<bool, 5> finished_{};
  std::vector<int> places_;
  bool over_ = false;
};

}  // namespace quendarilo::e2e

// The finishing order. A seat gets its place on the call after the move that
// brought its fourth marble home; when that leaves a single seat without a
// place, that seat takes the last place in the same call and the game is over.
#include <array>
#include <string>

#include "state/game.h"

namespace quendarilo {

namespace {

constexpr int kStandingsColumn = 22;
constexpr std::array<int, 5> kPlaceRow = {0, 7, 9, 11, 13};
constexpr std::array<const char*, 5> kPlaceLabel = {"", "1st - ", "2nd - ", "3rd - ", "4th - "};

void writePlace(Game& game, int place, int seat) {
  game.machine.locate(kPlaceRow[place], kStandingsColumn);
  game.machine.setColor(game.state.seatColour[seat]);
  game.machine.printText(std::string(kPlaceLabel[place]) + game.state.seatName[seat]);
}

// The first of seats 1..lastSeat still without a place.
int firstUnplacedSeat(const GameState& state, int lastSeat) {
  for (int seat = 1; seat <= lastSeat; ++seat) {
    if (state.seatFinished[seat] == 0) return seat;
  }
  return lastSeat;
}

}  // namespace

void Game::updateStandings() {
  const int seat = state.curSeat;
  state.marblesHome = 0;
  for (int marble = 1; marble <= kMarbles; ++marble) {
    const int cell = state.marblePos[seat][marble];
    if (cell >= state.homeCell[seat][1] && cell <= state.homeCell[seat][kMarbles]) ++state.marblesHome;
  }
  const bool justFinished = state.seatFinished[seat] == 0 && state.marblesHome == kMarbles;

  if (state.finishedCount == 0 && justFinished) {
    drawStandingsBox();
    state.seatFinished[seat] = 1;
    state.finishedCount = 1;
    writePlace(*this, 1, seat);
    playFinishTune();
  }

  if (state.playerCount == 2 && state.finishedCount == 1 && (seat == 1 || seat == 3)) {
    writePlace(*this, 2, seat == 1 ? 3 : 1);
    state.gameOver = 1;
    return;
  }

  if (state.finishedCount == 1 && state.seatFinished[seat] == 0 && state.marblesHome == kMarbles) {
    state.seatFinished[seat] = 1;
    state.finishedCount = 2;
    writePlace(*this, 2, seat);
  }

  if (state.playerCount == 3 && state.finishedCount == 2) {
    writePlace(*this, 3, firstUnplacedSeat(state, 3));
    state.gameOver = 1;
    return;
  }

  if (state.finishedCount == 2 && state.seatFinished[seat] == 0 && state.marblesHome == kMarbles) {
    state.seatFinished[seat] = 1;
    state.finishedCount = 3;
    writePlace(*this, 3, seat);
  }

  if (state.finishedCount == 3) {
    writePlace(*this, 4, firstUnplacedSeat(state, 4));
    state.gameOver = 1;
  }
}

void Game::drawStandingsBox() {
  machine.setColor(3);
  // The double-line characters are a frame's defaults.
  drawFrame(FrameParams{.width = 20, .height = 11, .top = 5, .left = 20});
  machine.setColor(3);
  machine.locate(5, 23);
  machine.printText(" {");
  machine.setColor(15);
  machine.printText(" Standings");
  machine.setColor(3);
  machine.printText(" } ");
}

}  // namespace quendarilo

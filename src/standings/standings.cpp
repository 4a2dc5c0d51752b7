// The finishing order. A seat gets its place on the call after the move that
// brought its fourth marble home; when that leaves a single seat without a
// place, that seat takes the last place in the same call and the game is over.
#include <array>
#include <string>

#include "state/game.h"
#include "state/log_lines.h"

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

// The first seat in play still without a place.
int firstUnplacedSeat(const GameState& state) {
  for (int seat = 1; seat <= kSeats; ++seat) {
    if (seatInPlay(state.playerCount, seat) && state.seatFinished[seat] == 0) return seat;
  }
  return kSeats;
}

}  // namespace

void Game::updateStandings() {
  const int seat = state.curSeat;
  state.marblesHome = marblesInHome(state, seat);

  // The seat that has just finished takes the next place; the first place
  // also opens the box and plays the tune.
  if (state.seatFinished[seat] == 0 && state.marblesHome == kMarbles) {
    state.seatFinished[seat] = 1;
    ++state.finishedCount;
    state.finishPlace[seat] = state.finishedCount;
    if (state.finishedCount == 1) drawStandingsBox();
    writePlace(*this, state.finishedCount, seat);
    machine.log(log_lines::finished(state.seatName[seat], state.finishedCount));
    if (state.finishedCount == 1) playFinishTune();
  }

  // The last seat in play takes the last place, and the game is over. It
  // keeps seatFinished 0 and is not counted: nothing reads them again.
  if (state.finishedCount == state.playerCount - 1) {
    const int lastSeat = firstUnplacedSeat(state);
    writePlace(*this, state.finishedCount + 1, lastSeat);
    machine.log(log_lines::lastPlace(state.seatName[lastSeat], state.finishedCount + 1));
    state.gameOver = 1;
  }
}

void Game::redrawStandings() {
  if (state.finishedCount == 0) return;
  drawStandingsBox();
  for (int place = 1; place <= state.finishedCount; ++place) {
    for (int seat = 1; seat <= kSeats; ++seat) {
      if (state.finishPlace[seat] == place) writePlace(*this, place, seat);
    }
  }
}

void Game::drawStandingsBox() {
  machine.setColor(Cyan);
  // The double-line characters are a frame's defaults.
  drawFrame(FrameParams{.width = 20, .height = 11, .top = 5, .left = 20});
  machine.setColor(Cyan);
  machine.locate(5, 23);
  machine.printText(" {");
  machine.setColor(White);
  machine.printText(" Standings");
  machine.setColor(Cyan);
  machine.printText(" } ");
}

}  // namespace quendarilo

// The start of every game: a clean state, the pages prepared, the board drawn
// behind a cover, then the player count and the names. Faults at the prompts
// are told on the screen only, and the same question is asked again.
#include <string>

#include "state/game.h"
#include "state/log_lines.h"
#include "state/seats.h"

namespace quendarilo {

namespace {

constexpr std::size_t kMaxNameLength = 8;
constexpr int kMessageRow = 20;
constexpr int kBlinkingGrey = LightGrey + kBlink;
constexpr long kErrorPauseUnits = 800;
// Nine letters still fit in the field, for the refusal.
static_assert(kNameFieldLength > kMaxNameLength);

// The numeric value of a key's text: a digit gives its value, anything else 0.
int keyValue(const std::string& key) {
  if (key.size() == 1 && key[0] >= '0' && key[0] <= '9') return key[0] - '0';
  return 0;
}

// Only a to z change; everything else a player typed stays as it is.
std::string upperCase(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

}  // namespace

SeatKind Game::playerKind(int player) const {
  if (player < 1 || player > state.playerCount || player > kSeats) return SeatKind::Here;
  return state.playerKind[player];
}

bool Game::computerPlays(int seat) const {
  return seatInPlay(state.playerCount, seat) && playerKind(playerOfSeat(state.playerCount, seat)) == SeatKind::Computer;
}

bool Game::remotePlays(int seat) const {
  return seatInPlay(state.playerCount, seat) && playerKind(playerOfSeat(state.playerCount, seat)) == SeatKind::Remote;
}

bool Game::seatToComputer(int player) {
  if (playerKind(player) != SeatKind::Remote || !kindFits(options, state.playerCount, player, SeatKind::Computer)) {
    return false;
  }
  state.playerKind[player] = SeatKind::Computer;
  machine.log(log_lines::playedByComputer(nameOfPlayer(player)));
  keepGameAgain();
  return true;
}

bool Game::seatBack(int player) {
  if (playerKind(player) != SeatKind::Computer || !kindFits(options, state.playerCount, player, SeatKind::Remote)) {
    return false;
  }
  state.playerKind[player] = SeatKind::Remote;
  machine.log(log_lines::back(nameOfPlayer(player)));
  keepGameAgain();
  return true;
}

std::string Game::nameOfPlayer(int player) const {
  const std::string& name = state.seatName[seatOfPlayer(state.playerCount, player)];
  return name.empty() ? "Player " + std::to_string(player) : name;
}

void Game::newGameRestart() {
  machine.log(log_lines::newGame());
  prepareBoard();

  machine.selectPages(coverPage, coverPage);
  machine.clearPage();
  machine.selectPages(setupPage, coverPage);
  machine.clearPage();

  askPlayerCount();
  askPlayerNames();
  machine.log(log_lines::players(state));
  rollOff();
  turnCycle();
}

void Game::prepareBoard() {
  // Nothing of an earlier game survives, not even the sound switches.
  state = GameState{};
  resumeAt_.reset();
  waitingAt_.reset();
  machine.unbindAllTraps();

  machine.setTextMode();
  machine.clearPage();
  machine.selectPages(helpPage, boardPage);
  machine.clearPage();
  machine.selectPages(boardPage, boardPage);

  const std::string time = machine.timeOfDay();
  machine.seedRandom(std::stoi(time.substr(time.size() - 2)));

  state.seatCount = kSeats;
  state.marbleCount = kMarbles;
  state.pauseCount = 100;
  allKeysOff();

  machine.selectPages(coverPage, boardPage);
  machine.clearPage();
  machine.setColor(White + kBlink);
  state.msgRow = 13;
  state.msg = "One moment please...";
  showCentred();
  machine.selectPages(coverPage, coverPage);

  loadColourTable();
  buildInstructionPages();
  machine.selectPages(boardPage, coverPage);
  drawBoard();
}

void Game::askPlayerCount() {
  machine.setColor(Green, Black);
  FrameParams frame{.screenWidth = 40, .width = 28, .height = 5};
  drawCentredFrame(frame);
  machine.setColor(White);
  machine.locate(kPlayerCountRow, 9);
  machine.printText(kPlayerCountQuestion);
  machine.selectPages(setupPage, setupPage);

  allKeysOn();
  int count = 0;
  while (count < 2 || count > 4) count = keyValue(machine.pollKey());
  state.playerCount = count;
  state.playerKind = laidOutKinds(options, count);
}

void Game::askPlayerNames() {
  allKeysOff();
  machine.clearPage();
  machine.selectPages(setupPage, coverPage);

  machine.setColor(White, Black);
  FrameParams frame{.screenWidth = 40, .width = 28, .height = 7};
  drawCentredFrame(frame);
  machine.selectPages(setupPage, setupPage);
  allKeysOn();

  for (int player = 1; player <= state.playerCount; ++player) {
    const int seat = seatOfPlayer(state.playerCount, player);
    // Only the people are asked; a computer seat comes with its name.
    if (computerPlays(seat)) {
      state.seatName[seat] = computerName(state.playerKind, player);
      continue;
    }
    machine.setColor(state.seatColour[seat]);
    machine.locate(kNameQuestionRow, 9);
    machine.printText(kNameQuestion);
    machine.printNumber(player);

    std::string name;
    for (;;) {
      machine.locate(kNameFieldRow, kNameColumn);
      machine.printText(std::string(24, ' '));
      machine.locate(kMessageRow, 5);
      machine.printText(std::string(35, ' '));
      machine.setColor(LightGrey);
      machine.locate(kNameFieldRow, kNameColumn - 1);
      name = machine.inputLine(">", kNameFieldLength);

      const auto refuse = [this](const char* message) {
        state.msgRow = kMessageRow;
        machine.setColor(kBlinkingGrey);
        state.msg = message;
        showCentred();
        playErrorSound();
        state.pauseCount = kErrorPauseUnits;
        pause();
      };
      if (name.size() > kMaxNameLength) refuse("- To many letters! -");
      if (name.empty()) refuse("- Enter at least one letter! -");
      if (!name.empty() && name.size() <= kMaxNameLength) break;
    }
    state.seatName[seat] = upperCase(name);
  }
}

}  // namespace quendarilo

// The six sound operations and the counted pause. Each sound first looks at
// the switches F3 to F6 set; a silenced sound also skips its own pauses.
#include "state/game.h"

namespace quendarilo {

namespace {
constexpr double kCaptureSweepTicks = 0.5;
constexpr double kCaptureRiseTicks = 0.2;
}  // namespace

void Game::pause() { machine.pauseUnits(state.pauseCount); }

void Game::playStepSound() {
  if (state.soundDisabled == 1 || state.marbleSoundOff == 1) return;
  machine.playMusic("O2 L32 F A");
}

void Game::playErrorSound() {
  if (state.soundDisabled == 1 || state.errorSoundOff == 1) return;
  machine.playMusic("O2 L8 G G");
}

void Game::playCaptureSound() {
  if (state.soundDisabled == 1 || state.marbleSoundOff == 1) return;
  state.pauseCount = 300;
  pause();
  for (int hz = 350; hz <= 500; hz += 5) machine.tone(hz, kCaptureSweepTicks);
  for (int hz = 501; hz <= 651; hz += 15) machine.tone(hz, kCaptureRiseTicks);
}

void Game::playDiceSound() {
  if (state.soundDisabled == 1 || state.diceSoundOff == 1) return;
  machine.playMusic("L32 O2 A C D A C D A C D A C D A C D");
}

void Game::playHomeTune() {
  if (state.soundDisabled == 1 || state.marbleSoundOff == 1) return;
  state.pauseCount = 300;
  pause();
  machine.playMusic("O3 L16 N31 N33 N35 N37 N39 N41");
}

void Game::playFinishTune() {
  if (state.soundDisabled == 1 || state.marbleSoundOff == 1) return;
  state.pauseCount = 400;
  pause();
  machine.playMusic("O2 L16 BCD CDB DBC BCD CDB DBC BCD ");
  state.pauseCount = 400;
  pause();
}

}  // namespace quendarilo

// The emulated machine the game runs on: the console, the key buffer, the
// function-key and timer traps, the tone queue with its music player, the
// clock and the random generator.
//
// Rules:
// - Host input is read at every safe point. A function key whose trap is on
//   becomes a pending trap (its key never reaches pollKey); any other key goes
//   to the key buffer. functionKeyOff forgets pending presses.
// - Safe points: every pollKey, every wake-up of a pacing wait, and after
//   Enter in inputLine. There pending traps run their handlers, on the
//   game's own thread. A trap is held while its handler runs; a press that
//   arrives meanwhile is delivered once the handler has ended, whether it
//   returned or left by an exception (a restart).
// - Every wait shows the screen first, then sleeps until a deadline or input;
//   no wait spins. A pollKey that finds nothing right after another empty one,
//   with nothing drawn in between, sleeps a little, so poll loops cost no CPU.
// - A pacing wait interrupted by a handler resumes with what it had left; the
//   handler's time does not count.
// - Tones are scheduled on the monotonic clock; tone waits only while the
//   queue holds kToneQueueLength segments that have not ended.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/host.h"
#include "platform/keys.h"
#include "platform/music.h"
#include "platform/typist.h"
#include "platform/unwind.h"

namespace quendarilo::platform {

// Thrown by endProgram; main catches it, restores the terminal and exits 0.
struct ProgramEnd : Unwind {};

inline constexpr std::size_t kKeyBufferLength = 64;
inline constexpr std::size_t kToneQueueLength = 64;
inline constexpr int kMaxInputLine = 255;
// A clock tick of the tone service: 1/18.2 second.
inline constexpr double kTickSeconds = 1.0 / 18.2;

class Machine {
 public:
  using Handler = std::function<void()>;

  Machine(Hosts hosts, Nanos pacingUnit);

  // Console.
  void setTextMode() { console_.setTextMode(); }
  void setTextWidth(int columns) { console_.setTextWidth(columns); }
  void selectPages(std::optional<int> active, std::optional<int> visual) { console_.selectPages(active, visual); }
  void clearPage() { console_.clearPage(); }
  void locate(int row, int column) { console_.locate(row, column); }
  void setColor(std::optional<int> foreground, std::optional<int> background = std::nullopt,
                std::optional<int> border = std::nullopt) {
    console_.setColor(foreground, background, border);
  }
  void printText(std::string_view text);
  void printNewline();
  void printNumber(long value);
  int readCellChar(int row, int column) const { return console_.readCellChar(row, column); }
  int readCellAttr(int row, int column) const { return console_.readCellAttr(row, column); }
  // Row 25 is ordinary screen space on this machine; kept so start-up reads as intended.
  void hideFunctionKeyLabels() {}
  const Console& console() const { return console_; }

  // Keyboard.
  std::string pollKey();
  std::string inputLine(std::string_view prompt);
  void onFunctionKey(int n, Handler handler);
  void functionKeyOn(int n);
  void functionKeyOff(int n);
  bool functionKeyIsOn(int n) const;

  // Timer.
  void onTimer(int seconds, Handler handler);
  void timerOn();
  void timerOff();
  bool timerIsOn() const { return timer_.on; }

  // Whether a trap's handler is running (the game is inside a menu).
  bool handlerRunning() const { return handlersRunning_ > 0; }

  // A typist's keys join the host's from now on; nullptr detaches it.
  void attachTypist(Typist* typist) { typist_ = typist; }

  // Unbinds every trap and switches all of them off (a game restart).
  void unbindAllTraps();

  // Clock and pacing.
  std::string timeOfDay();
  // Waits `units` pacing units; every wake-up is a safe point.
  void pauseUnits(long units);
  Nanos pacingUnit() const { return pacingUnit_; }
  Nanos now() { return hosts_.time.now(); }

  // Sound.
  void tone(double frequencyHz, double durationTicks);
  void playMusic(std::string_view music);
  // When the last queued segment ends.
  Nanos toneQueueEnd() const { return queueEnd_; }

  // Random numbers.
  float randomUnit();
  void seedRandom(double seed);
  // Test hook: values returned by randomUnit before the generator is used again.
  void scriptRandom(std::vector<float> values);

  [[noreturn]] void endProgram();

  // Shows the screen, reads host input and runs pending traps.
  void safePoint();

 private:
  struct Trap {
    Handler handler;
    bool on = false;
    bool pending = false;
    bool held = false;
  };

  void readHostInput();
  void routeKey(Key key);
  void runPendingTraps();
  void runTrap(Trap& trap);
  // Sleeps until the deadline, waking early for input or the timer.
  void sleepUntil(Nanos deadline);
  // Sleeps until the time, reading input on the way but running no trap.
  void waitUntilTime(Nanos target);
  // The next key for inputLine, sleeping a little when there is none.
  std::optional<Key> waitForLineKey();
  void queueSegment(double frequencyHz, Nanos duration);
  void dropEndedSegments();
  void waitForQueueRoom();
  void checkTimer();
  float nextGenerated();

  Hosts hosts_;
  Nanos pacingUnit_;
  Console console_;

  Typist* typist_ = nullptr;
  int handlersRunning_ = 0;

  std::deque<Key> keyBuffer_;
  bool lastPollWasEmpty_ = false;
  std::uint64_t changesAtEmptyPoll_ = 0;
  std::array<Trap, 11> functionTraps_{};  // indexed 1..10
  Trap timer_;
  Nanos timerPeriod_{0};
  Nanos timerDue_{0};

  MusicPlayer music_;
  std::deque<Nanos> segmentEnds_;
  Nanos queueEnd_{0};

  std::uint64_t randomState_ = 0x853c49e6748fea9bULL;
  std::deque<float> scriptedRandom_;
};

}  // namespace quendarilo::platform

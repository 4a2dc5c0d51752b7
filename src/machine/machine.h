// The emulated machine the game runs on: the console, the key buffer, the
// function-key and timer traps, the tone queue with its music player, the
// clock and the random generator. This is the game's one view of the
// machine; the devices with rules of their own keep them in their own
// classes (Console, Traps, ToneQueue, MusicPlayer, TimedRandom), and the machine
// ties them to the host's clock, input and waits.
//
// Rules:
// - Host input is read at every safe point. A function key whose trap is on
//   becomes a pending trap (its key never reaches pollKey); any other key goes
//   to the key buffer, which drops keys while it is full.
// - Safe points: every pollKey, every wake-up of a pacing wait, and after
//   Enter in inputLine. There pending traps run their handlers, on the
//   game's own thread, by the traps' own rules (held while running, a press
//   meanwhile delivered once the handler has ended, however it ended).
// - A typist (the computer players) types through the same path: its keys
//   are read at safe points where no host key got through and are routed
//   alike, and it decides which of the host's keys still reach the machine.
// - Drawing takes time, as on the machine the game was written for: a print
//   or a clear on the page in view costs one pacing unit, and every character
//   written costs a sixteenth of one on any page. The cost is owed and paid
//   by waiting, with the screen shown as drawn so far, once a display frame's
//   worth is owed and before anything that reads the clock (safe points,
//   pauses, sounds, inputLine, randomUnit). Paying reads no input and runs
//   no trap: a key typed meanwhile waits for the next safe point.
// - Every wait shows the screen first, then sleeps until a deadline or input;
//   no wait spins. A poll loop (empty polls with nothing drawn and no wait in
//   between) rests until something can change the screen: input, the timer's
//   tick or a typist's next key (nextWake), or the host's own business
//   (blink edges, resizes, signals). The poll that rested returns empty;
//   the key that woke it comes with the next poll, as in a loop that kept
//   polling the whole time.
// - The random generator runs on with time, a value a pacing unit, so the
//   die's value depends on when the key stopped it, not on how often the
//   loop woke.
// - A pacing wait interrupted by a handler resumes with what it had left; the
//   handler's time does not count.
// - Tones are scheduled on the monotonic clock; tone and playMusic wait
//   only while the queue is full (the queue's own rules say when).
// - Log lines go straight to the host's log sink (none until one is set):
//   they touch neither the screen nor the clock nor the traps.
// - A speed above 1 divides the pacing unit and the length of every note and
//   tone by it; pitches stay. Speed 1 is the game's own pace.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "machine/console.h"
#include "machine/host.h"
#include "machine/keys.h"
#include "machine/music.h"
#include "machine/null_hosts.h"
#include "machine/timed_random.h"
#include "machine/tone_queue.h"
#include "machine/traps.h"
#include "machine/typist.h"
#include "machine/unwind.h"

namespace quendarilo::machine {

// Thrown by endProgram; main catches it, restores the terminal and exits 0.
struct ProgramEnd : Unwind {};

inline constexpr std::size_t kKeyBufferLength = 64;
inline constexpr int kMaxInputLine = 255;
// A clock tick of the tone service: 1/18.2 second.
inline constexpr double kTickSeconds = 1.0 / 18.2;
// Drawing speed, in pacing units: a print or clear on the page in view, and
// each character written on any page (bench/README.md says why).
inline constexpr long kStatementCostDivisor = 1;
inline constexpr long kCharacterCostDivisor = 16;
// Owed drawing time is shown at least this often: about one display frame.
inline constexpr Nanos kDrawingFrame = std::chrono::milliseconds(20);

class Machine {
 public:
  using Handler = Traps::Handler;

  // `pacingUnit` is the unit at speed 1.
  Machine(Hosts hosts, Nanos pacingUnit, int speed = 1);

  // Console.
  void setTextMode() { console_.setTextMode(); }
  void setTextWidth(int columns) { console_.setTextWidth(columns); }
  void selectPages(std::optional<int> active, std::optional<int> visual) { console_.selectPages(active, visual); }
  void clearPage();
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
  // A line holds at most `maxLength` characters (never more than
  // kMaxInputLine); keys typed past it are ignored, so a field on the screen
  // can keep the line inside itself.
  std::string inputLine(std::string_view prompt, std::size_t maxLength = kMaxInputLine);
  void onFunctionKey(int n, Handler handler) { traps_.bindKey(n, std::move(handler)); }
  void functionKeyOn(int n) { traps_.keyOn(n); }
  void functionKeyOff(int n) { traps_.keyOff(n); }
  bool functionKeyIsOn(int n) const { return traps_.keyIsOn(n); }

  // Timer.
  void onTimer(int seconds, Handler handler);
  void timerOn();
  void timerOff() { traps_.timerOff(); }
  bool timerIsOn() const { return traps_.timerIsOn(); }

  // Whether a trap's handler is running (the game is inside a menu).
  bool handlerRunning() const { return traps_.handlerRunning(); }

  // A typist's keys join the host's from now on; nullptr detaches it.
  void attachTypist(Typist* typist) { typist_ = typist; }

  // Unbinds every trap and switches all of them off (a game restart).
  void unbindAllTraps() { traps_.unbindAll(); }

  // Clock and pacing.
  std::string timeOfDay();
  // Waits `units` pacing units; every wake-up is a safe point.
  void pauseUnits(long units);
  // The unit in force, the speed already applied.
  Nanos pacingUnit() const { return pacingUnit_; }
  int speed() const { return speed_; }
  Nanos now() { return hosts_.time.now(); }

  // Sound.
  void tone(double frequencyHz, double durationTicks);
  void playMusic(std::string_view music);

  // The game's account of what happened; see LogSink. The sink must outlive
  // the machine or be replaced first.
  void setLogSink(LogSink& sink) { log_ = &sink; }
  void log(std::string_view line) { log_->line(line); }

  // Random numbers.
  float randomUnit();
  void seedRandom(double seed);
  // Test hook: values returned by randomUnit before the generator is used again.
  void scriptRandom(std::vector<float> values);

  [[noreturn]] void endProgram();

  // Shows the screen, reads host input and runs pending traps.
  void safePoint();
  // Drawing time owed and not yet waited for.
  Nanos drawingOwed() const { return drawingOwed_; }
  // True while the screen is shown in the middle of the game's drawing (its
  // time being paid), not at a safe point or a wait: what a display is shown
  // then may be half drawn, and the traps may be half switched.
  bool midDrawing() const { return payingDrawing_; }
  // Waits what drawing owes, with the screen shown as drawn (done by itself
  // before anything reads the clock; a test calls it to start its clock after
  // the drawing it set up).
  void payDrawing();

 private:
  void readHostInput();
  // Runs one screen statement and owes its time; `countCells` charges the
  // cells it wrote as well (a newline's scroll and a clear do not count).
  template <typename Statement>
  void drawStatement(Statement statement, bool countCells);
  // The earliest moment, no later than `deadline`, at which something of the
  // machine's own may need the game. Every sleep ends there at the latest.
  Nanos nextWake(Nanos deadline) const;
  // Sleeps until input or nextWake; the host also wakes for its own business.
  void rest();
  void routeKey(Key key);
  void runPendingTraps();
  // Keys read, traps run and waits so far: what a poll loop watches for.
  std::uint64_t activity() const { return activity_ + traps_.runs(); }
  // Sleeps until the deadline, waking early for input or nextWake.
  void sleepUntil(Nanos deadline);
  // Sleeps until the time, reading input on the way but running no trap.
  void waitUntilTime(Nanos target);
  // The next key for inputLine, sleeping a little when there is none.
  std::optional<Key> waitForLineKey();
  void queueSegment(double frequencyHz, Nanos duration);
  // A note or tone length at the speed in force.
  Nanos soundLength(double seconds) const;

  Hosts hosts_;
  int speed_;
  Nanos pacingUnit_;
  Console console_;

  Typist* typist_ = nullptr;
  LogSink* log_ = &noLog_;
  static inline NoLog noLog_;
  Nanos drawingOwed_{0};
  bool payingDrawing_ = false;

  std::deque<Key> keyBuffer_;
  // A poll loop is a run of empty polls with nothing drawn and nothing
  // happening between them: no key read, no trap run, no wait (so a poll made
  // by a handler at each wake-up of a pause is no poll loop).
  bool lastPollWasEmpty_ = false;
  std::uint64_t changesAtEmptyPoll_ = 0;
  std::uint64_t activity_ = 0;
  std::uint64_t activityAtEmptyPoll_ = 0;
  Traps traps_;

  MusicPlayer music_;
  ToneQueue toneQueue_;
  TimedRandom random_;
};

}  // namespace quendarilo::machine

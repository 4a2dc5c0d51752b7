// Whole programs on the headless machine, played by a restless player: random
// player counts, names (some refused), dice stopped at random moments, random
// marble choices, and function keys wherever their traps are live (help,
// sound switches, instructions, a new game confirmed or declined, quitting
// declined). Or, as a key masher, by one who presses a key at every wait:
// mostly what the screen asks for, the rest anything from a weighted pool of
// every key the game knows and some it does not. Every present checks the
// game's invariants (support/invariants.h); no key waits minutes to be read;
// a computer seat answers its own prompts within seconds; every game must end
// within a bound of rolls. What the screen asks is the game's prompt reader's
// answer. Used by the soak tests and by bench/soak.cpp.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "computer/autopilot.h"
#include "hosts/headless/headless.h"
#include "state/game.h"
#include "state/prompt_reader.h"
#include "support/invariants.h"

namespace quendarilo::soak {

using machine::Key;

struct Figures {
  long gamesFinished = 0;
  std::array<long, 5> gamesByPlayers{};  // finished games by player count
  long restarts = 0;                     // a new game confirmed with F2
  long newGameDeclined = 0;
  long quitDeclined = 0;  // F10 during play, then "n"
  long functionKeys = 0;  // pressed while some trap was live
  long rolls = 0;
  long namesRefused = 0;
  long programsEnded = 0;  // quit through the closing screens
  long mostRollsInAGame = 0;
  long checks = 0;  // positions checked between moves
  long keysPressed = 0;  // by the key masher
  std::vector<std::string> faults;

  void add(const Figures& other) {
    gamesFinished += other.gamesFinished;
    for (std::size_t i = 0; i < gamesByPlayers.size(); ++i) gamesByPlayers[i] += other.gamesByPlayers[i];
    restarts += other.restarts;
    newGameDeclined += other.newGameDeclined;
    quitDeclined += other.quitDeclined;
    functionKeys += other.functionKeys;
    rolls += other.rolls;
    namesRefused += other.namesRefused;
    programsEnded += other.programsEnded;
    mostRollsInAGame = std::max(mostRollsInAGame, other.mostRollsInAGame);
    checks += other.checks;
    keysPressed += other.keysPressed;
    faults.insert(faults.end(), other.faults.begin(), other.faults.end());
  }
};

// How long after seeing a screen the key masher presses its key.
inline constexpr auto kMasherReaction = std::chrono::milliseconds(50);
// A game that has not ended after this many rolls is stuck.
inline constexpr long kMaxRollsPerGame = 5000;
// Nothing the game does keeps it from the keyboard this long.
inline constexpr auto kLongestUnreadKey = std::chrono::minutes(10);
// The computer answers its die and its marble choice within a few seconds; a
// prompt of its own that stays up this long means it stopped typing.
inline constexpr auto kLongestComputerPrompt = std::chrono::seconds(30);

using testing::keysOn;
using testing::kNoKeys;
using testing::positionFaults;

struct StuckGame : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Player {
 public:
  // With `computers`, every program lets the computer play some of the seats
  // (1 to 4 of them, at either level) while the restless player types on.
  Player(std::uint64_t seed, long gamesWanted, bool computers = false)
      : random_(seed), gamesWanted_(gamesWanted), computers_(computers) {}

  // A key masher, who stops once `keys` keys have been pressed.
  static Player masher(std::uint64_t seed, long keys) {
    Player player(seed, 0);
    player.keysWanted_ = keys;
    return player;
  }

  // Runs programs until gamesWanted games have ended (the masher: until its
  // keys are pressed) or faults pile up.
  Figures run() {
    if (keysWanted_ > 0) {
      while (figures_.keysPressed < keysWanted_ && figures_.faults.size() < 5) runProgram();
    } else {
      while (figures_.gamesFinished < gamesWanted_ && figures_.faults.size() < 10) runProgram();
    }
    return figures_;
  }

 private:
  void runProgram() {
    headless::Headless headless;
    GameOptions options;
    if (computers_) {
      options.computerPlayers = pick(1, 4);
      options.level = chance(0.5) ? Level::Easy : Level::Hard;
    }
    Game game(headless.machine(), options);
    std::optional<computer::Autopilot> autopilot;
    if (computers_) autopilot.emplace(game, random_());
    headless_ = &headless;
    game_ = &game;
    headless.setSecondsOfDay(pick(0, 86399));
    headless.setIdleLimit(std::chrono::minutes(2));
    programSteps_ = 0;
    watch_ = {};
    afterGame_ = 0;
    lastKeyRead_ = headless.now();
    titleKeyAt_ = chance(0.5) ? pick(1, 400) : -1;
    gamesLeftInProgram_ = pick(1, 12);
    shown_ = Prompt::None;
    computerPrompt_ = {};
    startGame();
    headless.setPresentHook([this](const machine::Console& c) { onPresent(c); });
    try {
      game.setupGame();
      fault("the program returned without ending");
    } catch (const machine::ProgramEnd&) {
      ++figures_.programsEnded;
      const machine::Console& c = headless.console();
      if (c.width() != 80 || c.visualPage() != 0) fault("ended off the blank wide screen");
    } catch (const headless::ScriptStalled&) {
      // The masher's keys ran out and the game waits for the next one, as it should.
      if (figures_.keysPressed < keysWanted_ || keysWanted_ == 0) {
        fault("the game waits for something the player cannot see");
      }
    } catch (const std::exception& error) {
      fault(error.what());
    }
    headless.setPresentHook(nullptr);
    figures_.checks += watch_.checksBetweenMoves();
    headless_ = nullptr;
    game_ = nullptr;
  }

  void startGame() {
    playerCount_ = pick(2, 4);
    rollsThisGame_ = 0;
  }

  void fault(const std::string& what) {
    std::ostringstream text;
    text << what << " [game " << figures_.gamesFinished + 1 << ", roll " << rollsThisGame_ << ", players "
         << playerCount_ << "]";
    if (headless_ != nullptr) text << "\n" << headless_->pageText(headless_->console().visualPage());
    figures_.faults.push_back(text.str());
  }

  void check() {
    std::vector<std::string> faults = watch_.check(game_->state, headless_->machine());
    if (headless_->keysLeft() == 0) lastKeyRead_ = headless_->now();
    if (headless_->now() - lastKeyRead_ > kLongestUnreadKey) faults.push_back("no key read for minutes");
    for (const std::string& f : faults) fault(f);
    if (!faults.empty()) throw StuckGame("the game broke its invariants");
  }

  // What the player answers: the prompt in view, where a roll-off is a roll
  // like any other, a roll that moves nothing asks nothing, and the help page
  // waits for a key only when F1 opened it (after the roll-off it shows for
  // a moment by itself).
  Prompt prompt(const PromptInView& shown) const {
    switch (shown.kind) {
      case Prompt::RollOff:
        return Prompt::Die;
      case Prompt::NoMove:
        return Prompt::None;
      case Prompt::Help:
        return game_->state.helpShowing == 1 ? Prompt::Help : Prompt::None;
      default:
        return shown.kind;
    }
  }

  // Fails the run at once when a computer seat's die or marble choice stays
  // in view far longer than the computer takes to answer it.
  void watchComputer(const PromptInView& shown) {
    const bool asksToPlay =
        shown.kind == Prompt::RollOff || shown.kind == Prompt::Die || shown.kind == Prompt::Choice;
    const bool computers = asksToPlay && game_->computerPlays(shown.seat);
    if (!computers || !(shown == computerPrompt_)) {
      computerPrompt_ = computers ? shown : PromptInView{};
      computerPromptSince_ = headless_->now();
      return;
    }
    if (headless_->now() - computerPromptSince_ > kLongestComputerPrompt) {
      fault(std::string("the computer stopped answering its ") + promptName(shown.kind) + " (seat " +
            std::to_string(shown.seat) + ")");
      throw StuckGame("a computer that does not answer");
    }
  }

  void onPresent(const machine::Console& c) {
    ++programSteps_;
    // The tones of earlier games are of no interest here.
    if (headless_->tones().size() > 4096) headless_->clearTones();
    check();
    if (keysWanted_ > 0) {
      mash(c);
      return;
    }
    const PromptInView shown = readPrompt(c);
    if (computers_) watchComputer(shown);
    if (headless_->keysLeft() > 0) return;
    const Prompt now = prompt(shown);
    const bool fresh = now != shown_;
    shown_ = now;
    const machine::Nanos time = headless_->now();
    // A prompt still up long after its answer was read did not take it (a
    // refused name, a key that means nothing there): answer again.
    if (!fresh && now != Prompt::None && time - answeredAt_ > std::chrono::seconds(8)) {
      answer(now);
    } else if (fresh && now != Prompt::None) {
      answer(now);
    } else if (now == Prompt::None) {
      idle(c);
    }
  }

  void answer(Prompt now) {
    answeredAt_ = headless_->now();
    const bool keysLive = keysOn(headless_->machine()) != kNoKeys;
    switch (now) {
      case Prompt::None:
      case Prompt::RollOff:  // read as the die
      case Prompt::NoMove:   // asks nothing
        break;
      case Prompt::PlayerCount:
        if (chance(0.1)) press(Key::ordinary(static_cast<std::uint8_t>("01579x "[pick(0, 6)])));
        press(Key::ordinary(static_cast<std::uint8_t>('0' + playerCount_)));
        break;
      case Prompt::Name: {
        const double roll = std::uniform_real_distribution<double>(0, 1)(random_);
        const int length = roll < 0.04 ? 0 : roll < 0.08 ? pick(9, 14) : pick(1, 8);
        if (length == 0 || length > 8) ++figures_.namesRefused;
        for (int i = 0; i < length; ++i) press(Key::ordinary(static_cast<std::uint8_t>("abcxyzAQ7-"[pick(0, 9)])));
        press(Key::ordinary(machine::code::kEnter));
        break;
      }
      case Prompt::Die:
        if (keysLive && chance(0.02)) {
          pressFunctionKey();
          break;
        }
        ++figures_.rolls;
        if (++rollsThisGame_ > kMaxRollsPerGame) throw StuckGame("a game that does not end");
        figures_.mostRollsInAGame = std::max(figures_.mostRollsInAGame, rollsThisGame_);
        press(Key::ordinary(static_cast<std::uint8_t>(" \rr5n"[pick(0, 4)])));
        break;
      case Prompt::Choice:
        if (keysLive && chance(0.02)) {
          pressFunctionKey();
          break;
        }
        if (chance(0.05)) press(Key::ordinary(static_cast<std::uint8_t>("xq1\t"[pick(0, 3)])));
        for (int spaces = pick(0, 5); spaces > 0; --spaces) press(Key::ordinary(' '));
        press(Key::ordinary(machine::code::kEnter));
        break;
      case Prompt::Help:
        if (chance(0.3)) {
          pressFunctionKey();
        } else {
          press(Key::ordinary(static_cast<std::uint8_t>(" \rq"[pick(0, 2)])));
        }
        break;
      case Prompt::Instructions:
        press(Key::ordinary(chance(0.3) ? machine::code::kEscape : machine::code::kSpace));
        break;
      case Prompt::NewGameQuestion:
        if (chance(0.3)) {
          ++figures_.restarts;
          startGame();
          press(Key::ordinary(chance(0.5) ? 'y' : 'Y'));
        } else {
          ++figures_.newGameDeclined;
          press(Key::ordinary(chance(0.5) ? 'n' : 'N'));
        }
        break;
      case Prompt::QuitQuestion:
        ++figures_.quitDeclined;
        if (chance(0.2)) press(Key::ordinary('x'));
        press(Key::ordinary('n'));
        break;
      case Prompt::AfterGameQuestion:
        gameEnded();
        if (--gamesLeftInProgram_ <= 0 || figures_.gamesFinished >= gamesWanted_) {
          press(Key::ordinary('y'));
        } else {
          startGame();
          press(Key::ordinary('n'));
        }
        break;
      case Prompt::ClosingNotice:
        press(Key::ordinary(' '));
        break;
    }
  }

  // The masher presses a key wherever the game waits with none to read; a
  // game ended is counted when the quit question after it shows.
  void mash(const machine::Console& c) {
    const GameState& s = game_->state;
    if (s.afterGame == 1 && afterGame_ == 0) countGame();
    afterGame_ = s.afterGame;
    if (headless_->keysLeft() > 0 || headless_->machine().midDrawing() || figures_.keysPressed >= keysWanted_) return;
    ++figures_.keysPressed;
    // Mostly what the screen asks for, so games get to their end; the rest
    // anything at all.
    std::vector<Key> keys;
    if (chance(0.6)) keys = sensibleKeys(prompt(readPrompt(c)));
    if (keys.empty()) keys = {randomKey()};
    for (const Key& key : keys) headless_->pressAt(headless_->now() + kMasherReaction, key);
  }

  // The simple answer to each prompt: two players, a short name, no to every
  // question, the space bar for the die, Enter for the marble.
  static std::vector<Key> sensibleKeys(Prompt now) {
    switch (now) {
      case Prompt::PlayerCount:
        return {Key::ordinary('2')};
      case Prompt::Name:
        return {Key::ordinary('a'), Key::ordinary('b'), Key::ordinary(machine::code::kEnter)};
      case Prompt::NewGameQuestion:
      case Prompt::QuitQuestion:
      case Prompt::AfterGameQuestion:
        return {Key::ordinary('n')};
      case Prompt::Die:
        return {Key::ordinary(' ')};
      case Prompt::Choice:
        return {Key::ordinary(machine::code::kEnter)};
      default:
        return {};
    }
  }

  // Every key the game knows and some it does not, function keys included.
  Key randomKey() {
    struct Weighted {
      Key key;
      int weight;
    };
    static const std::vector<Weighted> kPool = [] {
      std::vector<Weighted> pool{
          {Key::ordinary(machine::code::kEnter), 10},
          {Key::ordinary(' '), 10},
          {Key::ordinary('a'), 4},
          {Key::ordinary('b'), 3},
          {Key::ordinary('c'), 3},
          {Key::ordinary('2'), 2},
          {Key::ordinary('3'), 2},
          {Key::ordinary('4'), 2},
          {Key::ordinary('0'), 1},
          {Key::ordinary('n'), 5},
          {Key::ordinary('y'), 1},
          {Key::ordinary(machine::code::kEscape), 3},
          {Key::ordinary(machine::code::kBackspace), 2},
          {Key::ordinary(machine::code::kTab), 1},
          {Key::extended(machine::scan::kUp), 1},
          {Key::extended(machine::scan::kLeft), 1},
          {Key::extended(machine::scan::kPageDown), 1},
      };
      for (int n = 1; n <= 10; ++n) pool.push_back({machine::functionKey(n), 1});
      return pool;
    }();
    int total = 0;
    for (const Weighted& k : kPool) total += k.weight;
    int at = pick(0, total - 1);
    for (const Weighted& k : kPool) {
      if (at < k.weight) return k.key;
      at -= k.weight;
    }
    return kPool.back().key;
  }

  void countGame() {
    const GameState& s = game_->state;
    ++figures_.gamesFinished;
    ++figures_.gamesByPlayers[static_cast<std::size_t>(s.playerCount)];
    int finished = 0;
    for (int seat = 1; seat <= kSeats; ++seat) finished += s.seatFinished[seat];
    if (finished == 0) fault("a game ended with no seat finished");
  }

  void gameEnded() {
    const GameState& s = game_->state;
    countGame();
    if (s.playerCount != playerCount_) fault("played with " + std::to_string(s.playerCount) + " players");
  }

  // Whatever else shows: the title (a key may skip it), and the pauses and
  // messages where a function key may come at any moment.
  void idle(const machine::Console& c) {
    if (programSteps_ == titleKeyAt_ && game_->state.seatCount == 0) {
      press(Key::ordinary('t'));
      return;
    }
    if (c.width() == 40 && keysOn(headless_->machine()) != kNoKeys && chance(0.005)) {
      pressFunctionKey();
    }
  }

  void pressFunctionKey() {
    // Mostly the keys that show something; a new game and quitting less often.
    static constexpr std::array<int, 14> kKeys = {1, 1, 1, 2, 3, 3, 4, 5, 6, 7, 7, 8, 9, 10};
    ++figures_.functionKeys;
    press(machine::functionKey(kKeys[static_cast<std::size_t>(pick(0, static_cast<int>(kKeys.size()) - 1))]));
  }

  // A key a moment later, as a person reacts; the moment also decides the die.
  void press(Key key) {
    const auto delay = std::chrono::milliseconds(pick(20, 400));
    headless_->pressAt(headless_->now() + delay, key);
  }

  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool chance(double p) { return std::bernoulli_distribution(p)(random_); }

  std::mt19937_64 random_;
  long gamesWanted_;
  long keysWanted_ = 0;
  bool computers_;
  Figures figures_;
  headless::Headless* headless_ = nullptr;
  Game* game_ = nullptr;
  long programSteps_ = 0;
  long titleKeyAt_ = -1;
  int gamesLeftInProgram_ = 0;
  int playerCount_ = 2;
  long rollsThisGame_ = 0;
  Prompt shown_ = Prompt::None;
  PromptInView computerPrompt_;
  machine::Nanos computerPromptSince_{0};
  testing::InvariantWatch watch_;
  int afterGame_ = 0;
  machine::Nanos lastKeyRead_{0};
  machine::Nanos answeredAt_{0};
};

// Plays `games` whole games from this seed.
inline Figures soak(long games, std::uint64_t seed, bool computers = false) {
  return Player(seed, games, computers).run();
}

// Mashes `keys` keys through whole programs from this seed.
inline Figures mashKeys(long keys, std::uint64_t seed) { return Player::masher(seed, keys).run(); }

}  // namespace quendarilo::soak

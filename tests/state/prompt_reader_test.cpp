// The prompt reader over the game's real screens: whole programs of two,
// three and four players on the headless machine, from the title to the
// closing notice, with every menu key opened once. Every prompt kind must be
// read for every seat it belongs to, and at every present what the reader
// says must agree with what the game is doing.
#include "state/prompt_reader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "support/games_support.h"

namespace quendarilo::testing {
namespace {

using machine::functionKey;
using machine::Key;

constexpr auto kReaction = std::chrono::milliseconds(200);

struct Reading {
  Prompt kind;
  int seat;
  int player;
  friend auto operator<=>(const Reading&, const Reading&) = default;
};

std::string describe(const Reading& r) {
  return std::string(promptName(r.kind)) + " seat " + std::to_string(r.seat) + " player " + std::to_string(r.player);
}

// Every reading a program of `players` people must show: the prompts of the
// whole program once, and each seat's own prompts for every seat in play.
std::set<Reading> expectedReadings(int players) {
  std::set<Reading> wanted = {
      {Prompt::PlayerCount, 0, 0},     {Prompt::Help, 0, 0},         {Prompt::Instructions, 0, 0},
      {Prompt::NewGameQuestion, 0, 0}, {Prompt::QuitQuestion, 0, 0}, {Prompt::AfterGameQuestion, 0, 0},
      {Prompt::ClosingNotice, 0, 0},
  };
  for (int player = 1; player <= players; ++player) {
    const int seat = seatOfPlayer(players, player);
    wanted.insert({Prompt::Name, seat, player});
    for (Prompt kind : {Prompt::RollOff, Prompt::Die, Prompt::Choice, Prompt::NoMove}) wanted.insert({kind, seat, 0});
  }
  return wanted;
}

// Plays one whole program, opening each menu once at a roll, and checks every
// reading against the game's own state as it goes.
class ReadingsOfAProgram {
 public:
  ReadingsOfAProgram(int players, unsigned seed) : random_(seed), player_(f_) {
    player_.playerCount = players;
    player_.nextFace = [this] { return std::uniform_int_distribution<int>(1, 6)(random_); };
    player_.spaces = [this] { return std::uniform_int_distribution<int>(0, 3)(random_); };
    player_.atQuitQuestion = [this] { f_.headless.press(Key::ordinary('y')); };
    player_.everyPresent = [this](const machine::Console& console) { onPresent(console); };
  }

  std::set<Reading> play() {
    try {
      f_.game.setupGame();
      ADD_FAILURE() << "the program returned without ending";
    } catch (const machine::ProgramEnd&) {
    } catch (const StopRun&) {
    } catch (const headless::ScriptStalled&) {
      ADD_FAILURE() << "the game waits for a key the reader did not ask for:\n"
                    << f_.headless.pageText(f_.console().visualPage());
    }
    return seen_;
  }

 private:
  void onPresent(const machine::Console& console) {
    const PromptInView shown = readPrompt(console);
    if (const std::string fault = disagreement(shown, console); !fault.empty()) {
      ADD_FAILURE() << describe({shown.kind, shown.seat, shown.player}) << ": " << fault << "\n"
                    << f_.headless.pageText(console.visualPage());
      throw StopRun{};
    }
    seen_.insert({shown.kind, shown.seat, shown.player});
    if (shown.kind == Prompt::Die) lastRollSeat_ = shown.seat;
    if (!cameIntoView(lastShown_, shown)) return;
    // The menus' own answers, a moment later as a person reacts (a page
    // reads only keys pressed once it shows): close the help page, leave the
    // instructions, decline both questions, end on the closing notice.
    const auto answer = [this](Key key) { f_.headless.pressAt(f_.headless.now() + kReaction, key); };
    switch (shown.kind) {
      case Prompt::Help:
      case Prompt::ClosingNotice:
        answer(Key::ordinary(' '));
        break;
      case Prompt::Instructions:
        answer(Key::ordinary(machine::code::kEscape));
        break;
      case Prompt::NewGameQuestion:
      case Prompt::QuitQuestion:
        answer(Key::ordinary('n'));
        break;
      case Prompt::Die:
        // One menu key at each of the first rolls, before the die's own key.
        if (menusOpened_ < menuKeys_.size()) f_.headless.press(functionKey(menuKeys_[menusOpened_++]));
        break;
      default:
        break;
    }
  }

  static bool cameIntoView(PromptInView& last, const PromptInView& now) {
    const bool changed = !(now == last);
    last = now;
    return changed;
  }

  // What the game's state says against the reading; empty when they agree.
  std::string disagreement(const PromptInView& shown, const machine::Console& console) const {
    const GameState& s = f_.game.state;
    const bool ownsSeat = shown.kind == Prompt::Name || shown.kind == Prompt::RollOff || shown.kind == Prompt::Die ||
                          shown.kind == Prompt::Choice || shown.kind == Prompt::NoMove;
    if (!ownsSeat && (shown.seat != 0 || shown.player != 0)) return "a seat for a prompt of no seat";
    if (shown.kind != Prompt::Name && shown.player != 0) return "a player number off the name question";
    if (s.seatCount == 0 && shown.kind != Prompt::None) return "a prompt during the title";
    switch (shown.kind) {
      case Prompt::None:
        return "";
      case Prompt::PlayerCount:
        return s.playerCount == 0 ? "" : "the count asked once it is known";
      case Prompt::Name:
        if (!console.cursorVisible()) return "a name while no line is typed";
        if (seatOfPlayer(s.playerCount, shown.player) != shown.seat) return "the player's number and seat disagree";
        return s.seatName[shown.seat].empty() ? "" : "a seat named already";
      case Prompt::RollOff:
      case Prompt::Die:
        if (shown.seat != s.curSeat) return "not the seat that rolls";
        return (shown.kind == Prompt::RollOff) == (console.visualPage() == setupPage) ? ""
                                                                                      : "roll-off off the setup page";
      case Prompt::Choice:
        if (shown.seat != s.curSeat) return "not the seat that moves";
        return s.movableCount > 0 && s.marbleMovable[s.curMarble] == 1 ? "" : "a choice with no movable marble";
      case Prompt::NoMove:
        // The message stays up while the turn passes on to the next seat.
        if (shown.seat != lastRollSeat_) return "not the seat that rolled";
        return s.movableCount == 0 ? "" : "no move while a marble can move";
      case Prompt::Help:
      case Prompt::Instructions:
        return s.helpBuilt == 1 ? "" : "a page shown before it was built";
      case Prompt::NewGameQuestion:
      case Prompt::QuitQuestion:
        return f_.game.machine.handlerRunning() ? "" : "a menu's question outside its menu";
      case Prompt::AfterGameQuestion:
        return s.afterGame == 1 ? "" : "the last question before the game's end";
      case Prompt::ClosingNotice:
        return console.width() == 80 ? "" : "the closing notice on a narrow screen";
    }
    return "an unknown prompt";
  }

  std::mt19937 random_;
  GameFixture f_;
  Player player_;
  std::set<Reading> seen_;
  PromptInView lastShown_;
  int lastRollSeat_ = 0;
  std::vector<int> menuKeys_ = {kHelpKey, kInstructionsKey, kNewGameKey, kQuitKey};
  std::size_t menusOpened_ = 0;
};

TEST(PromptReader, ReadsEveryPromptForEverySeatOnTheGamesOwnScreens) {
  for (int players = 2; players <= 4; ++players) {
    SCOPED_TRACE(std::to_string(players) + " players");
    const std::set<Reading> seen = ReadingsOfAProgram(players, 300U + static_cast<unsigned>(players)).play();
    for (const Reading& wanted : expectedReadings(players)) {
      EXPECT_TRUE(seen.contains(wanted)) << "never read: " << describe(wanted);
    }
    // Nothing else: no seat out of play, no kind the program never asks.
    for (const Reading& got : seen) {
      EXPECT_TRUE(got.kind == Prompt::None || expectedReadings(players).contains(got)) << "read: " << describe(got);
    }
  }
}

}  // namespace
}  // namespace quendarilo::testing

// Helpers for the tests of the menu screens: a game put straight into play
// (board drawn, help page built, keys bound and on) without going through
// setup, and a record of what the display was shown.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "machine/keys.h"
#include "support/fixture.h"
#include "support/invariants.h"

namespace quendarilo::testing {

using namespace std::chrono_literals;
using machine::functionKey;
using machine::Key;
using machine::Nanos;

inline constexpr Key kEscapeKey = Key::ordinary(machine::code::kEscape);
inline constexpr Key kEnterKey = Key::ordinary(machine::code::kEnter);
inline Key letter(char c) { return Key::ordinary(static_cast<std::uint8_t>(c)); }

// What the display showed at one present.
struct Shown {
  Nanos at;
  int visualPage;
  int border;
  int width;
};

// How long after seeing a screen a scripted player presses a key.
inline constexpr Nanos kReactionTime = std::chrono::milliseconds(50);

struct ScreensFixture : GameFixture {
  // Every change of visual page, border or width, from the start.
  std::vector<Shown> shown;
  // Called at every present, after the fixture's own bookkeeping.
  std::function<void(const machine::Console&)> observe;
  // Asked at every present when no scripted key is waiting and the game is
  // not halfway through its drawing: the keys a player types now (a moment
  // later), or none.
  std::function<std::vector<Key>()> player;

  ScreensFixture() {
    headless.setPresentHook([this](const machine::Console& c) { onPresent(c); });
  }

  // The board on page 0 in view, the help page built, every key bound and on:
  // the game as it stands at the first turn.
  void startPlay() {
    game.state.seatCount = kSeats;
    game.state.marbleCount = kMarbles;
    game.loadColourTable();
    game.buildInstructionPages();
    machine().selectPages(boardPage, coverPage);
    game.drawBoard();
    game.drawHelpPage();
    game.installKeyTraps();
    machine().selectPages(boardPage, boardPage);
    game.allKeysOn();
    // Drawing takes time: the test's clock starts once it is done.
    machine().payDrawing();
    shown.clear();
  }

  // Presses the key a moment after the display has shown the text and every
  // key scripted before it has been read: a player answers what is on the
  // screen, so a routine that empties the keyboard before it waits does not
  // eat the answer.
  void pressOnceShown(std::string text, Key key) { onceShown_.push_back({std::move(text), {key}}); }
  // Several keys typed together, once the text is shown.
  void typeOnceShown(std::string text, std::vector<Key> keys) {
    onceShown_.push_back({std::move(text), std::move(keys)});
  }
  // Keys scripted and not yet read by the game.
  std::size_t keysLeft() const {
    std::size_t left = headless.keysLeft();
    for (const Pending& pending : onceShown_) left += pending.keys.size();
    return left;
  }

  std::vector<int> shownPages() const {
    std::vector<int> pages;
    for (const Shown& s : shown) {
      if (pages.empty() || pages.back() != s.visualPage) pages.push_back(s.visualPage);
    }
    return pages;
  }

  // Which of F1..F10 have their traps on, as a ten-letter string ("1" on, "." off).
  std::string keysOn() { return testing::keysOn(machine()); }

  // Lets the game wait for a while, as it does between its steps, so pending
  // traps run.
  void idle(long units = 2000) { machine().pauseUnits(units); }

  std::string text(int page, int row, int firstColumn, int lastColumn) const {
    return console().rowText(page, row).substr(static_cast<std::size_t>(firstColumn - 1),
                                               static_cast<std::size_t>(lastColumn - firstColumn + 1));
  }
  int foreground(int page, int row, int column) const { return machine::attrForeground(cell(page, row, column).attr); }

 private:
  struct Pending {
    std::string text;
    std::vector<Key> keys;
  };

  void onPresent(const machine::Console& c) {
    const Shown now{headless.now(), c.visualPage(), c.border(), c.width()};
    if (shown.empty() || shown.back().visualPage != now.visualPage || shown.back().border != now.border ||
        shown.back().width != now.width) {
      shown.push_back(now);
    }
    if (!onceShown_.empty() && headless.keysLeft() == 0 && headless.shows(onceShown_.front().text)) {
      for (const Key& key : onceShown_.front().keys) headless.pressAt(headless.now() + kReactionTime, key);
      onceShown_.pop_front();
    }
    if (observe) observe(c);
    // The player answers where the game waits, not halfway through its drawing.
    if (player && onceShown_.empty() && headless.keysLeft() == 0 && !machine().midDrawing()) {
      for (const Key& key : player()) headless.pressAt(headless.now() + kReactionTime, key);
    }
  }

  std::deque<Pending> onceShown_;
};

inline constexpr const char* kDiePrompt = "<Press any key>";

// Answers every prompt of a two-player game the simple way, and no to every
// question.
inline std::vector<Key> sensibleKeys(const ScreensFixture& f) {
  const machine::Console& c = f.console();
  if (f.headless.shows("How many PLAYERS")) return {letter('2')};
  if (c.cursorVisible()) return {letter('a'), letter('b'), kEnterKey};  // a name
  if (f.headless.shows("(Y/N)?")) return {letter('n')};
  if (c.visualPage() != boardPage && c.visualPage() != setupPage) return {};
  const std::string prompt = c.rowText(c.visualPage(), 23);
  if (prompt.find(kDiePrompt) != std::string::npos) return {letter(' ')};
  if (prompt.find("to move>") != std::string::npos) return {kEnterKey};
  return {};
}

}  // namespace quendarilo::testing

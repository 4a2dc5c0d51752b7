// Whole terminal screens compared cell by cell, glyph and colours, with
// tests/golden/terminal_<name>.txt. A missing or different golden fails and
// writes the screen beside it as .actual, to be looked at and, only when the
// change is meant, copied over the golden.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include "e2e_driver/screen.h"
#include "e2e_driver/session.h"

namespace quendarilo::e2e {

// Waits until the screen is the golden one; without a golden, until `ready`.
inline void expectScreenMatchesGolden(GameSession& session, const std::string& name,
                                      const std::function<bool()>& ready) {
  const std::filesystem::path golden = goldenFile("terminal_" + name);
  std::filesystem::path actualPath = golden;
  actualPath += ".actual";
  pty::PtyTerminal& terminal = session.terminal();
  const std::string text = readFile(golden);
  if (text.empty()) {
    session.waitUntil(ready, "the screen for " + golden.string());
    // A whole screen may reach the terminal in several reads: take it once
    // the output has stopped.
    terminal.drain(Millis(200));
    std::ofstream(actualPath, std::ios::binary) << formatScreen(captureScreen(terminal));
    ADD_FAILURE() << "no golden file " << golden << "; the screen is in " << actualPath;
    return;
  }
  const TerminalScreen expected = parseScreen(text);
  if (terminal.waitFor([&] { return captureScreen(terminal) == expected; }, kScreenTimeout)) {
    std::filesystem::remove(actualPath);  // a stale one from an earlier failure
    return;
  }
  const TerminalScreen actual = captureScreen(terminal);
  std::ofstream(actualPath, std::ios::binary) << formatScreen(actual);
  ADD_FAILURE() << golden << " differs at " << firstDifference(expected, actual) << "; the screen is in " << actualPath
                << ":\n"
                << terminal.screenText();
}

}  // namespace quendarilo::e2e

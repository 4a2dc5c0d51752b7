// The machine's one table of key names, shared by every device that is not in
// the game's process (the page, a remote seat, a watcher): the names a
// browser gives a key (KeyboardEvent.key).
//
// Rules:
// - Named keys: "F1".."F10", "ArrowUp" "ArrowDown" "ArrowLeft" "ArrowRight"
//   "Home" "End" "PageUp" "PageDown" "Insert" "Delete" (extended keys), and
//   "Escape" "Enter" "Backspace" "Tab".
// - Any other name is one character in UTF-8: printable ASCII (32..126, " "
//   for the space bar) is its own code; another character is the code page
//   437 code from 128 up whose glyph it is. Control codes are never typed.
// - Everything else has no key: an empty name, two characters, bad UTF-8, a
//   modifier's name ("Shift"), a name longer than kMaxKeyNameBytes.
// - keyName is the inverse: keyFromName(*keyName(k)) == k for every key that
//   has a name.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/keys.h"

namespace quendarilo::machine {

inline constexpr std::size_t kMaxKeyNameBytes = 32;

std::optional<Key> keyFromName(std::string_view name);
std::optional<std::string> keyName(Key key);
// Every name that has a key: the named keys, then each typed character's.
std::vector<std::string> keyNames();

}  // namespace quendarilo::machine

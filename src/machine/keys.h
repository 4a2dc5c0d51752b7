// Keys as the game sees them: an ordinary key is one character code; an
// extended key is code 0 followed by its scan code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quendarilo::machine {

struct Key {
  std::uint8_t code = 0;  // 0 for an extended key
  std::uint8_t scan = 0;  // scan code of an extended key, else 0
  friend bool operator==(const Key&, const Key&) = default;

  static constexpr Key ordinary(std::uint8_t c) { return Key{c, 0}; }
  static constexpr Key extended(std::uint8_t s) { return Key{0, s}; }
  constexpr bool isExtended() const { return code == 0; }
  // The key as pollKey returns it: one character, or NUL plus the scan code.
  std::string text() const {
    return isExtended() ? std::string{'\0', static_cast<char>(scan)}
                        : std::string(1, static_cast<char>(code));
  }
};

namespace scan {
inline constexpr std::uint8_t kF1 = 59;  // F1..F10 are 59..68
inline constexpr std::uint8_t kF10 = 68;
inline constexpr std::uint8_t kHome = 71;
inline constexpr std::uint8_t kUp = 72;
inline constexpr std::uint8_t kPageUp = 73;
inline constexpr std::uint8_t kLeft = 75;
inline constexpr std::uint8_t kRight = 77;
inline constexpr std::uint8_t kEnd = 79;
inline constexpr std::uint8_t kDown = 80;
inline constexpr std::uint8_t kPageDown = 81;
inline constexpr std::uint8_t kInsert = 82;
inline constexpr std::uint8_t kDelete = 83;
}  // namespace scan

namespace code {
inline constexpr std::uint8_t kBackspace = 8;
inline constexpr std::uint8_t kTab = 9;
inline constexpr std::uint8_t kEnter = 13;
inline constexpr std::uint8_t kEscape = 27;
inline constexpr std::uint8_t kSpace = 32;
}  // namespace code

constexpr Key functionKey(int n) { return Key::extended(static_cast<std::uint8_t>(scan::kF1 + n - 1)); }

// The number 1..10 of a function key, or nothing for any other key.
constexpr std::optional<int> functionKeyNumber(Key key) {
  if (key.isExtended() && key.scan >= scan::kF1 && key.scan <= scan::kF10) return key.scan - scan::kF1 + 1;
  return std::nullopt;
}

}  // namespace quendarilo::machine

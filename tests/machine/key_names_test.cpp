// The key table: every name a device may send, both ways, and the names that
// stand for no key.
#include "machine/key_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quendarilo::machine {
namespace {

TEST(KeyNames, OneTableBothWays) {
  struct Case {
    std::string name;
    std::optional<Key> key;
  };
  const Case cases[] = {
      {"F1", functionKey(1)},
      {"F9", functionKey(9)},
      {"F10", functionKey(10)},
      {"ArrowUp", Key::extended(scan::kUp)},
      {"ArrowDown", Key::extended(scan::kDown)},
      {"ArrowLeft", Key::extended(scan::kLeft)},
      {"ArrowRight", Key::extended(scan::kRight)},
      {"Home", Key::extended(scan::kHome)},
      {"End", Key::extended(scan::kEnd)},
      {"PageUp", Key::extended(scan::kPageUp)},
      {"PageDown", Key::extended(scan::kPageDown)},
      {"Insert", Key::extended(scan::kInsert)},
      {"Delete", Key::extended(scan::kDelete)},
      {"Escape", Key::ordinary(code::kEscape)},
      {"Enter", Key::ordinary(code::kEnter)},
      {"Backspace", Key::ordinary(code::kBackspace)},
      {"Tab", Key::ordinary(code::kTab)},
      {" ", Key::ordinary(code::kSpace)},
      {"a", Key::ordinary('a')},
      {"Z", Key::ordinary('Z')},
      {"~", Key::ordinary('~')},
      {"!", Key::ordinary('!')},
      {"\xC3\xA9", Key::ordinary(130)},      // é
      {"\xC3\x91", Key::ordinary(165)},      // Ñ
      {"\xE2\x96\x88", Key::ordinary(219)},  // █
      {"\xE2\x96\xA0", Key::ordinary(254)},  // ■
      // No key.
      {"", std::nullopt},
      {"F0", std::nullopt},
      {"F11", std::nullopt},
      {"f1", std::nullopt},
      {"Shift", std::nullopt},
      {"Control", std::nullopt},
      {"Unidentified", std::nullopt},
      {"ab", std::nullopt},
      {"\xC3\xA9\xC3\xA9", std::nullopt},    // two letters
      {std::string(1, '\0'), std::nullopt},  // control codes are never typed
      {"\x1B", std::nullopt},
      {"\r", std::nullopt},
      {"\x7F", std::nullopt},
      {"\xE2\x99\xA5", std::nullopt},  // ♥: a control code's glyph
      {"\xE2\x8C\x82", std::nullopt},  // ⌂: code 127's glyph
      {"\xE2\x82\xAC", std::nullopt},  // €: not in the code page
      {"\xC3", std::nullopt},          // cut short
      {"\xA9", std::nullopt},          // a continuation byte alone
      {"\xC1\x81", std::nullopt},      // 'A', overlong
      {"\xE0\x80\xA0", std::nullopt},  // ' ', overlong
      {"\xED\xA0\x80", std::nullopt},  // a surrogate
      {"\xF4\x90\x80\x80", std::nullopt},
      {"\xFF", std::nullopt},
      {std::string(kMaxKeyNameBytes + 1, 'a'), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(keyFromName(c.name), c.key) << "name \"" << c.name << "\"";
    if (c.key) {
      EXPECT_EQ(keyName(*c.key), c.name) << "name \"" << c.name << "\"";
    }
  }
}

TEST(KeyNames, EveryKeyWithANameComesBackFromIt) {
  int named = 0;
  for (int code = 0; code < 256; ++code) {
    for (int scanCode = 0; scanCode < 256; ++scanCode) {
      const Key key{static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(scanCode)};
      const auto name = keyName(key);
      if (!name) continue;
      ++named;
      EXPECT_LE(name->size(), kMaxKeyNameBytes);
      EXPECT_EQ(keyFromName(*name), key) << "code " << code << " scan " << scanCode;
    }
  }
  // 20 extended keys, 4 control keys, 95 printable ASCII and 127 letters and signs from 128 to 254.
  EXPECT_EQ(named, 20 + 4 + 95 + 127);
  EXPECT_EQ(keyName(Key::ordinary(1)), std::nullopt);
  EXPECT_EQ(keyName(Key::ordinary(255)), std::nullopt);
  EXPECT_EQ(keyName(Key::extended(1)), std::nullopt);
  EXPECT_EQ(keyName(Key{'a', 3}), std::nullopt) << "an ordinary key carries no scan code";

  // The list a device is given holds each of those names once.
  const std::vector<std::string> names = keyNames();
  EXPECT_EQ(names.size(), static_cast<std::size_t>(named));
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
  for (const std::string& name : names) EXPECT_EQ(keyName(*keyFromName(name)), name);
}

}  // namespace
}  // namespace quendarilo::machine

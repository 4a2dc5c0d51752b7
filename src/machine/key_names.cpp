/*
 * Translates between key names and Key values in both directions, using one table for the named
 * keys and the code page 437 conversions for single characters. keyFromName searches the table
 * first and only then decodes the name as UTF-8; keyName takes the same two steps backwards.
 * keyNames asks keyName about each code, so its list follows the same rules. No state is kept
 * between calls.
 */
#include "machine/key_names.h"

#include <array>
#include <utility>

#include "machine/cp437.h"

namespace quendarilo::machine {

namespace {

struct NamedKey {
  std::string_view name;
  Key key;
};

// Both lookups stop at the first match, so a second name for the same key would be accepted by
// keyFromName but never returned by keyName.
constexpr std::array kNamedKeys{
    NamedKey{"F1", functionKey(1)},
    NamedKey{"F2", functionKey(2)},
    NamedKey{"F3", functionKey(3)},
    NamedKey{"F4", functionKey(4)},
    NamedKey{"F5", functionKey(5)},
    NamedKey{"F6", functionKey(6)},
    NamedKey{"F7", functionKey(7)},
    NamedKey{"F8", functionKey(8)},
    NamedKey{"F9", functionKey(9)},
    NamedKey{"F10", functionKey(10)},
    NamedKey{"ArrowUp", Key::extended(scan::kUp)},
    NamedKey{"ArrowDown", Key::extended(scan::kDown)},
    NamedKey{"ArrowLeft", Key::extended(scan::kLeft)},
    NamedKey{"ArrowRight", Key::extended(scan::kRight)},
    NamedKey{"Home", Key::extended(scan::kHome)},
    NamedKey{"End", Key::extended(scan::kEnd)},
    NamedKey{"PageUp", Key::extended(scan::kPageUp)},
    NamedKey{"PageDown", Key::extended(scan::kPageDown)},
    NamedKey{"Insert", Key::extended(scan::kInsert)},
    NamedKey{"Delete", Key::extended(scan::kDelete)},
    NamedKey{"Escape", Key::ordinary(code::kEscape)},
    NamedKey{"Enter", Key::ordinary(code::kEnter)},
    NamedKey{"Backspace", Key::ordinary(code::kBackspace)},
    NamedKey{"Tab", Key::ordinary(code::kTab)},
};

// The one code point of a name that is exactly one character in strict UTF-8
// (no overlong forms, no surrogates), or nothing.
std::optional<char32_t> soleCodePoint(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  char32_t point = 0;
  char32_t smallest = 0;
  if (lead < 0x80) {
    length = 1;
    point = lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    point = lead & 0x1Fu;
    // The lowest code point that needs this length; a smaller result is an overlong form. C0 80
    // decodes to 0, below 0x80, and is refused.
    smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    point = lead & 0x0Fu;
    smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    point = lead & 0x07u;
    smallest = 0x10000;
  } else {
    return std::nullopt;
  }
  // Keeps text[i] in range below, and turns away longer names: "ab" has a one-byte lead but two
  // bytes.
  if (text.size() != length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    // Each continuation byte adds six bits: C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9, é.
    point = (point << 6) | (next & 0x3Fu);
  }
  if (point < smallest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return std::nullopt;
  return point;
}

bool typedCode(std::uint8_t code) { return (code >= 32 && code < 127) || (code >= 128 && code < 255); }

}  // namespace

std::optional<Key> keyFromName(std::string_view name) {
  if (name.empty() || name.size() > kMaxKeyNameBytes) return std::nullopt;
  for (const NamedKey& named : kNamedKeys) {
    // The match is exact and case-sensitive: "escape" falls through and fails as more than one
    // character.
    if (named.name == name) return named.key;
  }
  const auto point = soleCodePoint(name);
  if (!point) return std::nullopt;
  const auto code = unicodeToCp437(*point);
  // unicodeToCp437 takes printable ASCII as itself and the rest only from 128 up.
  if (!code || !typedCode(*code)) return std::nullopt;
  return Key::ordinary(*code);
}

std::optional<std::string> keyName(Key key) {
  for (const NamedKey& named : kNamedKeys) {
    if (named.key == key) return std::string(named.name);
  }
  // A key with both a code and a scan code is refused, because keyFromName never produces one and
  // the round trip would break.
  if (key.isExtended() || key.scan != 0 || !typedCode(key.code)) return std::nullopt;
  const char32_t glyph = cp437ToUnicode(key.code);
  // A glyph that two codes share names only the first of them.
  if (unicodeToCp437(glyph) != key.code) return std::nullopt;
  return utf8(glyph);
}

std::vector<std::string> keyNames() {
  std::vector<std::string> names;
  for (const NamedKey& named : kNamedKeys) names.emplace_back(named.name);
  // The named ordinary keys are control codes, which are never typed.
  for (int code = ' '; code < 256; ++code) {
    // The counter is an int because an 8-bit one would wrap at 255 and never end the loop. Codes
    // without a name, such as 127, are skipped.
    if (auto name = keyName(Key::ordinary(static_cast<std::uint8_t>(code)))) names.push_back(std::move(*name));
  }
  return names;
}

}  // namespace quendarilo::machine

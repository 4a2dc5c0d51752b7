// The text forms of the keys, apart from the cryptography (nkey.cpp) so
// that a device without OpenSSL (the page) can check a seed as strictly.
#include "net/nkey.h"

#include <string.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace quendarilo::net {

namespace {

// The kind sits in a byte's top five bits, which base32 turns into the first letter: 18 is S and
// 20 is U, counting from A as 0.
constexpr std::uint8_t kPrefixSeed = 18 << 3;  // 'S'
constexpr std::uint8_t kPrefixUser = 20 << 3;  // 'U'
constexpr std::string_view kBase32Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

// Rounds up to whole letters of five bits: 35 bytes are 280 bits and take 56 letters, 36 bytes are
// 288 bits and take 58.
constexpr std::size_t base32Length(std::size_t bytes) { return (bytes * 8 + 4) / 5; }

// At most 12 bits wait at once, 4 left over and 8 new, so older ones shifted off the top of the
// unsigned buffer are not missed.
std::string base32(std::span<const std::uint8_t> bytes) {
  std::string text;
  text.reserve(base32Length(bytes.size()));
  unsigned buffer = 0;
  int bits = 0;
  for (const std::uint8_t byte : bytes) {
    buffer = (buffer << 8U) | byte;
    bits += 8;
    while (bits >= 5) {
      bits -= 5;
      text += kBase32Alphabet[(buffer >> static_cast<unsigned>(bits)) & 31U];
    }
  }
  if (bits > 0) text += kBase32Alphabet[(buffer << static_cast<unsigned>(5 - bits)) & 31U];
  return text;
}

// Exactly `size` bytes from text of exactly the matching length, the unused
// low bits of the last letter zero; empty when anything is off.
std::vector<std::uint8_t> unbase32(std::string_view text, std::size_t size) {
  if (text.size() != base32Length(size)) return {};
  std::vector<std::uint8_t> bytes;
  bytes.reserve(size);
  unsigned buffer = 0;
  int bits = 0;
  for (const char letter : text) {
    const std::size_t value = kBase32Alphabet.find(letter);
    if (value == std::string_view::npos) return {};
    // Up to 7 bits wait before a letter adds 5, so 12 bits are enough to keep.
    buffer = ((buffer << 5U) | static_cast<unsigned>(value)) & 0xFFFU;
    bits += 5;
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<std::uint8_t>(buffer >> static_cast<unsigned>(bits)));
    }
  }
  // Without this check several last letters would decode to the same bytes; a 58-letter seed has
  // two such bits.
  if ((buffer & ((1U << static_cast<unsigned>(bits)) - 1U)) != 0) return {};
  return bytes;
}

// Works on its own copy, because it adds the CRC, low byte first, and overwrites the buffer
// afterwards: it may hold a seed.
std::string withChecksum(std::vector<std::uint8_t> raw) {
  const std::uint16_t crc = nkeyChecksum(raw);
  raw.push_back(static_cast<std::uint8_t>(crc & 0xFFU));
  raw.push_back(static_cast<std::uint8_t>(crc >> 8U));
  std::string text = base32(raw);
  explicit_bzero(raw.data(), raw.size());
  return text;
}

// The key bytes after `prefix`, when the text is of that kind and whole.
Refusable<KeyBytes> decode(std::string_view text, std::span<const std::uint8_t> prefix, std::string_view kind) {
  // Prefix, key and checksum: 35 bytes for a public key, 36 for a seed.
  const std::size_t size = prefix.size() + 32 + 2;
  std::vector<std::uint8_t> raw = unbase32(text, size);
  // Clears the decoded bytes on each way out, the refusals included.
  struct Wipe {
    std::vector<std::uint8_t>& bytes;
    ~Wipe() {
      if (!bytes.empty()) explicit_bzero(bytes.data(), bytes.size());
    }
  } wipe{raw};
  if (raw.empty()) {
    return Refusable<KeyBytes>::refused("The " + std::string(kind) + " is not " + std::to_string(base32Length(size)) +
                                        " letters of A-Z and 2-7.");
  }
  if (!std::equal(prefix.begin(), prefix.end(), raw.begin())) {
    return Refusable<KeyBytes>::refused("The " + std::string(kind) + " is a key of another kind.");
  }
  // Low byte first, as withChecksum wrote it; the checksum covers the prefix too.
  const std::uint16_t stored = static_cast<std::uint16_t>(raw[size - 2] | (raw[size - 1] << 8U));
  if (nkeyChecksum(std::span(raw).first(size - 2)) != stored) {
    return Refusable<KeyBytes>::refused("The " + std::string(kind) + " is mistyped (its checksum does not match).");
  }
  KeyBytes key{};
  std::memcpy(key.data(), raw.data() + prefix.size(), key.size());
  return key;
}

}  // namespace

// A bitwise CRC-16 with polynomial 0x1021, highest bit first, starting from 0. Bits above the
// sixteenth stay unused until the final mask: the single byte 0x01 reaches 0x8000 after seven
// shifts, the eighth gives 0x11021, and the result is 0x1021.
std::uint16_t nkeyChecksum(std::span<const std::uint8_t> bytes) {
  unsigned crc = 0;
  for (const std::uint8_t byte : bytes) {
    crc ^= static_cast<unsigned>(byte) << 8U;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 0x8000U) != 0 ? (crc << 1U) ^ 0x1021U : crc << 1U;
    }
  }
  return static_cast<std::uint16_t>(crc & 0xFFFFU);
}

// The seed kind and the user kind share two bytes: 144 | 5 is 149, then comes 0, so the text
// starts with SUA.
std::string encodeUserSeed(const KeyBytes& seed) {
  std::vector<std::uint8_t> raw = {static_cast<std::uint8_t>(kPrefixSeed | (kPrefixUser >> 5U)),
                                   static_cast<std::uint8_t>((kPrefixUser & 31U) << 3U)};
  raw.insert(raw.end(), seed.begin(), seed.end());
  return withChecksum(std::move(raw));
}

std::string encodeUserPublicKey(const KeyBytes& publicKey) {
  std::vector<std::uint8_t> raw = {kPrefixUser};
  raw.insert(raw.end(), publicKey.begin(), publicKey.end());
  return withChecksum(std::move(raw));
}

// Must build the same two bytes as encodeUserSeed, or no seed written there would be read back.
Refusable<KeyBytes> decodeUserSeed(std::string_view text) {
  const std::array<std::uint8_t, 2> prefix = {static_cast<std::uint8_t>(kPrefixSeed | (kPrefixUser >> 5U)),
                                              static_cast<std::uint8_t>((kPrefixUser & 31U) << 3U)};
  return decode(text, prefix, "seat's key");
}

Refusable<KeyBytes> decodeUserPublicKey(std::string_view text) {
  const std::array<std::uint8_t, 1> prefix = {kPrefixUser};
  return decode(text, prefix, "public key");
}

}  // namespace quendarilo::net

// A seat's credentials: a NATS user NKey. The secret is the key's seed, 32
// random bytes; the broker knows only the public key and checks a signature of
// a fresh challenge at every connection, so nothing on the broker's side (its
// configuration included) can be used to type in a seat's name.
//
// Text forms, as NATS writes them: base32 (RFC 4648 alphabet, upper case, no
// padding) of a prefix, the key bytes and a CRC-16 (XMODEM: polynomial 0x1021,
// start 0) of everything before it, stored low byte first.
// - public user key: one prefix byte 20 << 3, then the 32-byte ed25519 public
//   key; 56 letters starting with 'U'.
// - user seed: two prefix bytes, (18 << 3) | (20 >> 5) and (20 & 31) << 3,
//   then the 32-byte ed25519 private seed; 58 letters starting with "SU".
//
// Rules:
// - Decoding is strict: the exact length, the alphabet, the prefix of the
//   expected kind, zero padding bits and the checksum, or a refusal that never
//   repeats the text it was given (it may be a secret).
// - A UserKey wipes its seed when it is destroyed; it is never printed.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "net/refusable.h"

namespace quendarilo::net {

using KeyBytes = std::array<std::uint8_t, 32>;

// The text forms of raw key bytes.
std::string encodeUserSeed(const KeyBytes& seed);
std::string encodeUserPublicKey(const KeyBytes& publicKey);
Refusable<KeyBytes> decodeUserSeed(std::string_view text);
Refusable<KeyBytes> decodeUserPublicKey(std::string_view text);

// Fills the bytes from the kernel's random source; throws std::runtime_error
// naming `what` when there is none.
void fillRandom(std::span<std::uint8_t> bytes, const char* what);

// CRC-16/XMODEM, as the key texts carry it.
std::uint16_t nkeyChecksum(std::span<const std::uint8_t> bytes);

class UserKey {
 public:
  // A new key from the kernel's random source (getrandom); throws
  // std::runtime_error when there is none.
  static UserKey generate();
  static Refusable<UserKey> fromSeed(std::string_view seedText);

  UserKey(const UserKey& other) = default;
  UserKey& operator=(const UserKey& other) = default;
  ~UserKey();

  // The secret, for a link or a seat's own memory: never log it.
  std::string seedText() const;
  // "U...": what the broker's configuration holds.
  const std::string& publicKey() const { return publicKey_; }
  // The 64-byte ed25519 signature of the bytes.
  std::vector<std::uint8_t> sign(std::span<const std::uint8_t> message) const;

 private:
  explicit UserKey(const KeyBytes& seed);

  KeyBytes seed_{};
  std::string publicKey_;
};

}  // namespace quendarilo::net

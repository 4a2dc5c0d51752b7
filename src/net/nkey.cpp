/*
 * Makes, restores and uses ed25519 user keys through OpenSSL, with random seeds from the kernel. A
 * UserKey keeps just the seed and the public key's text; the OpenSSL key object is rebuilt from
 * the seed for each use and freed straight after. Both ways to get a key, generate and fromSeed,
 * go through the private constructor, so the public text is always derived from the seed it stands
 * beside.
 */
#include "net/nkey.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

namespace quendarilo::net {

namespace {

using PkeyPointer = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

PkeyPointer privateKey(const KeyBytes& seed) {
  PkeyPointer key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed.data(), seed.size()), &EVP_PKEY_free);
  if (!key) throw std::runtime_error("OpenSSL cannot make an ed25519 key");
  return key;
}

}  // namespace

UserKey::UserKey(const KeyBytes& seed) : seed_(seed) {
  const PkeyPointer key = privateKey(seed_);
  KeyBytes publicBytes{};
  std::size_t length = publicBytes.size();
  if (EVP_PKEY_get_raw_public_key(key.get(), publicBytes.data(), &length) != 1 || length != publicBytes.size()) {
    throw std::runtime_error("OpenSSL cannot give an ed25519 public key");
  }
  publicKey_ = encodeUserPublicKey(publicBytes);
}

// OPENSSL_cleanse, because a compiler may drop a plain memset on memory that is about to go away.
UserKey::~UserKey() { OPENSSL_cleanse(seed_.data(), seed_.size()); }

void fillRandom(std::span<std::uint8_t> bytes, const char* what) {
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    // getrandom may return fewer bytes than asked for, so each round asks for the rest: 20 of 32
    // leaves 12 for the next. A signal before any byte arrives gives EINTR and is simply tried
    // again.
    const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(std::string("No random numbers for ") + what + ": " + std::strerror(errno));
    }
    filled += static_cast<std::size_t>(got);
  }
}

UserKey UserKey::generate() {
  KeyBytes seed{};
  fillRandom(seed, "a key");
  UserKey key(seed);
  // The key holds its own copy of the seed, and a plain array is not wiped on leaving scope.
  OPENSSL_cleanse(seed.data(), seed.size());
  return key;
}

Refusable<UserKey> UserKey::fromSeed(std::string_view seedText) {
  Refusable<KeyBytes> seed = decodeUserSeed(seedText);
  if (!seed) return Refusable<UserKey>::refused(seed.refusal());
  UserKey key(seed.value());
  // Wipes the decoded copy inside the Refusable, whose contents would otherwise stay in memory
  // after the return.
  OPENSSL_cleanse(seed.value().data(), seed.value().size());
  return key;
}

std::string UserKey::seedText() const { return encodeUserSeed(seed_); }

std::vector<std::uint8_t> UserKey::sign(std::span<const std::uint8_t> message) const {
  const PkeyPointer key = privateKey(seed_);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  std::vector<std::uint8_t> signature(64);
  std::size_t length = signature.size();
  // Ed25519 does its own hashing, so the digest argument must be null and the message goes in
  // whole with the one-shot EVP_DigestSign. length enters as the buffer's size and comes back as
  // the signature's, which must be 64.
  if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
      EVP_DigestSign(context.get(), signature.data(), &length, message.data(), message.size()) != 1 ||
      length != signature.size()) {
    throw std::runtime_error("OpenSSL cannot sign with an ed25519 key");
  }
  return signature;
}

}  // namespace quendarilo::net

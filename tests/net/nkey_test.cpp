// The NKey text forms and signatures: NATS's published example pair, round
// trips, and every way a seed can be mistyped. (The broker's own check of a
// signature is in broker_test.cpp.)
#include "net/nkey.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <array>
#include <memory>
#include <set>
#include <string>

#include "net/subjects.h"

namespace quendarilo::net {
namespace {

// NATS's documentation shows this pair as `nk -gen user -pubout` output.
constexpr std::string_view kDocumentedSeed = "SUACSSL3UAHUDXKFSNVUZRF5UHPMWZ6BFDTJ7M6USDXIEDNPPQYYYCU3VY";
constexpr std::string_view kDocumentedPublicKey = "UDXU4RCSJNZOIQHZNWXHXORDPRTGNJAHAHFRGZNEEJCPQTT2M7NLCNF4";

TEST(NKey, TheDocumentedSeedGivesTheDocumentedPublicKeyAndReadsBackTheSame) {
  const Refusable<UserKey> key = UserKey::fromSeed(kDocumentedSeed);
  ASSERT_TRUE(key) << key.refusal();
  // Compares with a fixed, documented answer. A round trip alone would not notice an encoder and a
  // decoder that are wrong in the same way.
  EXPECT_EQ(key.value().publicKey(), kDocumentedPublicKey);
  EXPECT_EQ(key.value().seedText(), kDocumentedSeed);
  const Refusable<KeyBytes> publicBytes = decodeUserPublicKey(kDocumentedPublicKey);
  ASSERT_TRUE(publicBytes) << publicBytes.refusal();
  EXPECT_EQ(encodeUserPublicKey(publicBytes.value()), kDocumentedPublicKey);
}

TEST(NKey, TheChecksumIsXmodems) {
  // The CRC catalogue's check value for "123456789".
  const std::string check = "123456789";
  // The starting value matters as well as the polynomial: the common CRC-16 variant that shares
  // the polynomial but starts from 0xFFFF gives 0x29B1 for the same text.
  EXPECT_EQ(nkeyChecksum(std::span(reinterpret_cast<const std::uint8_t*>(check.data()), check.size())), 0x31C3);
}

TEST(NKey, GeneratedKeysAreNewEachTimeAndRoundTrip) {
  std::set<std::string> seeds;
  for (int i = 0; i < 20; ++i) {
    const UserKey key = UserKey::generate();
    const std::string seed = key.seedText();
    // A seed is 36 bytes: two of prefix, 32 of key and two of checksum. That is 288 bits, which
    // take 58 letters of five bits and leave two bits unused.
    ASSERT_EQ(seed.size(), 58U);
    ASSERT_TRUE(seed.starts_with("SU"));
    // A public key has one prefix byte, so it is 35 bytes or 280 bits, which fill 56 letters with
    // nothing left over.
    ASSERT_EQ(key.publicKey().size(), 56U);
    ASSERT_TRUE(key.publicKey().starts_with("U"));
    const Refusable<UserKey> again = UserKey::fromSeed(seed);
    ASSERT_TRUE(again) << again.refusal();
    EXPECT_EQ(again.value().publicKey(), key.publicKey());
    seeds.insert(seed);
  }
  // A set keeps equal seeds once, so a single repeat among the 20 would make it smaller.
  EXPECT_EQ(seeds.size(), 20U);
}

TEST(NKey, ASignatureVerifiesWithThePublicKeyAndOnlyForItsMessage) {
  const UserKey key = UserKey::generate();
  const std::string nonce = "a challenge from the server";
  // The span only views the string's memory, so the string must outlive its use; `nonce` lives to
  // the end of the test.
  const auto bytes = [](const std::string& text) {
    return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  };
  const std::vector<std::uint8_t> signature = key.sign(bytes(nonce));
  ASSERT_EQ(signature.size(), 64U);
  const KeyBytes publicBytes = decodeUserPublicKey(key.publicKey()).value();
  // The check goes through OpenSSL from the raw public bytes, not through UserKey, so a signature
  // that only our own code accepts would fail.
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> publicKey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, publicBytes.data(), publicBytes.size()), &EVP_PKEY_free);
  const auto verifies = [&](const std::string& message) {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 hashes the message itself, so no digest is named here and the whole message goes to
    // EVP_DigestVerify() in one call.
    EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, publicKey.get());
    // Success is exactly 1. A mismatch gives 0 and other errors may be negative, which a plain
    // test for true would take as success.
    return EVP_DigestVerify(context.get(), signature.data(), signature.size(),
                            reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
  };
  EXPECT_TRUE(verifies(nonce));
  EXPECT_FALSE(verifies(nonce + "!"));
}

TEST(NKey, MistypedOrForeignSeedsAreRefusedWithoutRepeatingThem) {
  const std::string seed(kDocumentedSeed);
  std::string oneLetterChanged = seed;
  oneLetterChanged[20] = oneLetterChanged[20] == 'A' ? 'B' : 'A';
  std::string swapped = seed;
  // These two letters are '6' and 'B', so the swap does change the text. Two neighbours span ten
  // bits, and a 16-bit CRC finds every error that lies within 16 bits.
  std::swap(swapped[30], swapped[31]);
  // If the unused bits were ignored, several texts would read as the same seed; the reader accepts
  // the one spelling with zeros there.
  std::string paddingBitSet = seed;
  paddingBitSet.back() = 'Z';  // 'Y' is 24: 25 sets one of the two unused bits
  // The word beside each text tells which check must catch it: wrong length, case, alphabet or
  // unused bits are about "letters", and only a well-formed text gets as far as its kind or
  // checksum. The last row pads a public key with "AA" to the 58 letters of a seed, so that its
  // length does not give it away first.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "letters"},
      {seed.substr(0, 57), "letters"},
      {seed + "A", "letters"},
      {"su" + seed.substr(2), "letters"},  // lower case
      {seed.substr(0, 10) + "1" + seed.substr(11), "letters"},
      {seed.substr(0, 10) + "=" + seed.substr(11), "letters"},
      {oneLetterChanged, "checksum"},
      {swapped, "checksum"},
      {paddingBitSet, "letters"},
      // A public key where a seed belongs, and a seed of another kind.
      {std::string(kDocumentedPublicKey), "letters"},
      {encodeUserPublicKey(decodeUserSeed(seed).value()) + "AA", "another kind"},
  };
  for (const auto& [text, why] : cases) {
    SCOPED_TRACE(text);
    const Refusable<UserKey> key = UserKey::fromSeed(text);
    ASSERT_FALSE(key);
    EXPECT_NE(key.refusal().find(why), std::string::npos) << key.refusal();
    // An empty text is found in any string, at position 0, so the check would fail for the empty
    // row whatever the refusal said.
    if (!text.empty()) {
      EXPECT_EQ(key.refusal().find(text), std::string::npos) << "the refusal repeats the secret";
    }
  }
  // The public key reader refuses a seed in turn.
  EXPECT_FALSE(decodeUserPublicKey(kDocumentedSeed));
  // Puts 'Q' in place of 'R'. Length and alphabet stay right, so the checksum has to catch it.
  EXPECT_FALSE(decodeUserPublicKey(std::string(kDocumentedPublicKey).replace(5, 1, "Q")));
}

TEST(GameId, NewIdsAreValidDistinctAndTheAlphabetIsChecked) {
  std::set<std::string> games;
  for (int i = 0; i < 50; ++i) {
    const std::string game = newGameId();
    ASSERT_TRUE(validGameId(game)) << game;
    games.insert(game);
  }
  EXPECT_EQ(games.size(), 50U);
  const std::string good = *games.begin();
  // The rows are an empty id, one letter too few, one too many, a capital, a digit outside the
  // alphabet, and '.' and '*', which would change the meaning of a NATS subject built from the id.
  for (const std::string& bad : {std::string(), good.substr(1), good + "a", "A" + good.substr(1),
                                 "1" + good.substr(1), "." + good.substr(1), "*" + good.substr(1),
                                 good.substr(0, 25) + "b" /* an unused bit set */}) {
    EXPECT_FALSE(validGameId(bad)) << bad;
  }
  // Bits from elsewhere (a browser's) are spelled the same way: five bits a
  // letter, the first bit first, the last letter's unused bits zero.
  std::array<std::uint8_t, 16> bits{};
  EXPECT_EQ(gameIdOf(bits), std::string(26, 'a'));
  bits.fill(0xFF);
  // Of 128 one bits, 25 letters take 125 and spell '7', which stands for 31. The three left over
  // are followed by two zeros, 11100 or 28, which is '4'.
  EXPECT_EQ(gameIdOf(bits), std::string(25, '7') + "4");
  bits.fill(0);
  bits[0] = 0x08;  // 00001 000...
  EXPECT_EQ(gameIdOf(bits), "b" + std::string(25, 'a'));
  EXPECT_TRUE(validGameId(gameIdOf(bits)));
}

TEST(Subjects, EachRoleMayUseItsOwnGamesSubjectsOnly) {
  const std::string game = newGameId();
  const std::string prefix = "qd." + game + ".";
  const Permissions host = permissionsOf(game, Role::host());
  EXPECT_EQ(host.publish, std::vector<std::string>{prefix + "screen"});
  // The roles mirror each other: what the host publishes the others subscribe to, and the '*' lets
  // the host hear each seat and the watchers on their own last word.
  EXPECT_EQ(host.subscribe, (std::vector<std::string>{prefix + "key.*", prefix + "sync.*"}));
  const Permissions seat = permissionsOf(game, Role::seatOf(3));
  // A seat may publish under its own number alone, so seat 3 cannot send keys as seat 2.
  EXPECT_EQ(seat.publish, (std::vector<std::string>{prefix + "key.3", prefix + "sync.3"}));
  EXPECT_EQ(seat.subscribe, std::vector<std::string>{prefix + "screen"});
  const Permissions watcher = permissionsOf(game, Role::watcher());
  EXPECT_EQ(watcher.publish, std::vector<std::string>{prefix + "sync.watch"});
  EXPECT_EQ(watcher.subscribe, std::vector<std::string>{prefix + "screen"});
  EXPECT_THROW(keySubject(game, 0), std::invalid_argument);
  EXPECT_THROW(keySubject(game, 5), std::invalid_argument);
  // A '>' in a game id would turn the subject into a wildcard that reaches other games, so the
  // subject builders check the id themselves.
  EXPECT_THROW(screenSubject("qd.>"), std::invalid_argument);
}

}  // namespace
}  // namespace quendarilo::net

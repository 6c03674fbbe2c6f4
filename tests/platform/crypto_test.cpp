/*
 * Checks the Base64 and AES-128-CBC functions against known vectors, round trips and damaged
 * input. Small helpers turn text or hex into byte vectors and keys. Most tests feed the output of
 * one direction into the other and compare it with the start value. Decoding and decryption hand
 * back a result that tests as false on failure, and fill an error string when the caller passes
 * one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/crypto/Aes.h"
#include "platform/crypto/Base64.h"

using namespace platform::crypto;

namespace {

std::vector<uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

// Reads two digits per byte, so an odd last digit is dropped: "abc" gives the single byte 0xab.
// std::stoi throws when a pair does not start with a hex digit.
std::vector<uint8_t> FromHex(std::string_view hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return out;
}

// The key starts as all zeros, so shorter hex leaves a zero tail. The hex must not hold more bytes
// than the key, because std::copy does not check the room at the destination. The tests also build
// IVs with it.
AesKey KeyFromHex(std::string_view hex) {
  AesKey key{};
  auto bytes = FromHex(hex);
  std::copy(bytes.begin(), bytes.end(), key.begin());
  return key;
}

}  // namespace

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
  // RFC 4648 section 10, plus bytes that use "+" and "/".
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xfb\xff\xbf", "+/+/"},
  };
  for (const auto& [plain, encoded] : cases) {
    EXPECT_EQ(Base64Encode(Bytes(plain)), encoded) << plain;
    auto decoded = Base64Decode(encoded);
    ASSERT_TRUE(decoded) << encoded;
    EXPECT_EQ(*decoded, Bytes(plain)) << encoded;
  }
}

TEST(Base64, SkipsWhiteSpaceBetweenCharacters) {
  // The third text has white space before and between its two padding signs, so skipping has to
  // work inside the padding as well.
  for (const char* text : {" Zm9v\r\nYmFy\n", "Zm 9vY\tmFy", "Zm9vYg =\n="}) {
    auto decoded = Base64Decode(text);
    ASSERT_TRUE(decoded) << text;
    EXPECT_EQ(*decoded, Bytes(std::string_view(text).back() == '=' ? "foob" : "foobar")) << text;
  }
}

TEST(Base64, RejectsMalformedText) {
  // The cases cover lengths that are not a multiple of four, padding before data ("Zm=v"), a group
  // with one data character, which carries only 6 bits and so no whole byte ("Z==="), characters
  // outside the alphabet, among them the URL-safe "-" and "_", padding alone, and data after
  // padding.
  for (const char* text : {"Zm9", "Zm9vY", "Zm=v", "Zg===", "Z===", "Zm9v!A==", "Zm9v-_==", "====", "Zg==Zg=="}) {
    std::string error;
    EXPECT_FALSE(Base64Decode(text, &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

TEST(Base64, EncodesLargeInputAsOneText) {
  // Larger than one internal slice, and not a multiple of three.
  std::vector<uint8_t> data(3 * 1024 * 1024 + 2);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 31 + 7);
  std::string text = Base64Encode(data);
  // Each started group of three bytes becomes four characters: 3145730 bytes make 1048577 groups
  // and so 4194308 characters.
  EXPECT_EQ(text.size(), (data.size() + 2) / 3 * 4);
  // Two bytes are left over after the last full group, which calls for exactly one "=". Finding
  // the first one at the very end also shows that no slice was padded on its own in the middle of
  // the text.
  EXPECT_EQ(text.find('='), text.size() - 1);
  auto back = Base64Decode(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, data);
}

TEST(Aes128Cbc, MatchesThePublishedCbcVector) {
  // NIST SP 800-38A, F.2.1 CBC-AES128.Encrypt, first block; PKCS#7 then adds one padding block.
  const AesKey key = KeyFromHex("2b3f4c92420bce57e3989dce43c2c7c5");
  const AesKey iv = KeyFromHex("009e604a6e419cd6a010ed980eea3d8a");
  auto plain = FromHex("6bc1bee22e409f96e93d7e117393172a");
  auto cipher = Aes128CbcEncrypt(plain, key, iv);
  ASSERT_TRUE(cipher);
  ASSERT_EQ(cipher->size(), 32u);
  // Only the first 16 bytes are compared, as the second block is the encrypted padding and not
  // part of the published block.
  EXPECT_EQ(std::vector<uint8_t>(cipher->begin(), cipher->begin() + 16), FromHex("7649abac8119b246cee98e9b12e9197d"));
  auto back = Aes128CbcDecrypt(*cipher, key, iv);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, plain);
}

TEST(Aes128Cbc, PadsEveryLengthToWholeBlocks) {
  const AesKey key = KeyFromHex("009e604a6e419cd6a010ed980eea3d8a");
  for (size_t n : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 1000u}) {
    std::vector<uint8_t> plain(n, 0x5a);
    auto cipher = Aes128CbcEncrypt(plain, key, key);
    ASSERT_TRUE(cipher);
    // Padding adds 1 to 16 bytes, so 15 bytes grow to 16, but 16 grow to 32 and an empty input to
    // 16.
    EXPECT_EQ(cipher->size(), (n / 16 + 1) * 16) << n;
    auto back = Aes128CbcDecrypt(*cipher, key, key);
    ASSERT_TRUE(back) << n;
    EXPECT_EQ(*back, plain);
  }
}

TEST(Aes128Cbc, RejectsCiphertextThatIsNotWholeBlocksOrHasBadPadding) {
  const AesKey key = KeyFromHex("009e604a6e419cd6a010ed980eea3d8a");
  auto cipher = Aes128CbcEncrypt(Bytes("attack at dawn"), key, key);
  ASSERT_TRUE(cipher);
  AesKey other = key;
  other[0] ^= 1;

  std::string error;
  // Even an empty plaintext encrypts to one block, so an empty ciphertext cannot be valid and is
  // an error, not an empty result.
  EXPECT_FALSE(Aes128CbcDecrypt({}, key, key, &error));
  EXPECT_FALSE(error.empty());
  // The 14-byte text makes a single 16-byte block; without its last byte, 15 are left.
  std::vector<uint8_t> cut(cipher->begin(), cipher->end() - 1);
  EXPECT_FALSE(Aes128CbcDecrypt(cut, key, key, &error));
  // A wrong key scrambles the last block, so its padding no longer reads.
  error.clear();
  EXPECT_FALSE(Aes128CbcDecrypt(*cipher, other, other, &error));
  EXPECT_EQ(error, "padding is invalid");
}

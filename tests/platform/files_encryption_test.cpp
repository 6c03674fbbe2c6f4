/*
 * Checks the text and byte encryption against stored vectors and pins down how a password becomes
 * key and IV. It also fixes the order in which Decrypt reports through its callback. The text form
 * is Base64 around AES-128-CBC, so decryption has two stages that can fail, and the callback tells
 * them apart.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files_kat.h"
#include "platform/files/Encryption.h"
#include "support/LogCapture.h"

using Vellora::Utils::Encryption;
using testing_support::LogCapture;

namespace {

// At 29 characters this is longer than a key, so only its first 16 bytes count.
const std::string kDataPassword = "quietmorningbreezeoverlakesxy";

// Returns the callback values in the order they arrived. The decrypted text goes to out on failure
// too, so a caller can check that it was emptied.
std::vector<bool> Results(const std::string& text, const std::string& key, std::string* out = nullptr) {
  std::vector<bool> calls;
  std::string plain = Encryption::Decrypt(text, key, [&](bool ok) { calls.push_back(ok); });
  if (out) *out = plain;
  return calls;
}

}  // namespace

TEST(Encryption, MatchesEveryOpensslVectorBothWays) {
  auto vectors = files_test::LoadVectors();
  // Without this floor, a missing fixture folder would leave the loop below with nothing to check
  // and the test would pass.
  ASSERT_GE(vectors.size(), 8u) << "fixtures missing under " << files_test::KatFolder();
  for (const auto& v : vectors) {
    SCOPED_TRACE(v.name);
    ASSERT_FALSE(v.encrypted.empty());
    EXPECT_EQ(Encryption::Encrypt(v.plain, v.password), v.encrypted);
    EXPECT_EQ(Encryption::Encrypt(std::vector<uint8_t>(v.plain.begin(), v.plain.end()), v.password), v.encrypted);
    EXPECT_EQ(Encryption::Decrypt(v.encrypted, v.password), v.plain);
  }
}

TEST(Encryption, KeyIsTheFirstSixteenPasswordBytesZeroPaddedAndAlsoTheIv) {
  auto data = Encryption::GetRijndaelManaged(kDataPassword);
  EXPECT_EQ(std::string(data.key.begin(), data.key.end()), "quietmorningbree");
  EXPECT_EQ(data.iv, data.key);

  auto encoder = Encryption::GetRijndaelManaged("rov_kelm");
  // Eight characters fill half of the key and eight zero bytes the rest.
  EXPECT_EQ(std::string(encoder.key.begin(), encoder.key.end()), std::string("rov_kelm") + std::string(8, '\0'));
  EXPECT_EQ(encoder.iv, encoder.key);

  auto none = Encryption::GetRijndaelManaged("");
  EXPECT_EQ(none.key, platform::crypto::AesKey{});

  const std::string text = R"({"diamond":5})";
  EXPECT_EQ(Encryption::Encrypt(text, kDataPassword), Encryption::Encrypt(text, kDataPassword.substr(0, 16)));
  // Fifteen characters leave a zero where the sixteenth byte, "e", would be, so the key and the
  // ciphertext change.
  EXPECT_NE(Encryption::Encrypt(text, kDataPassword), Encryption::Encrypt(text, kDataPassword.substr(0, 15)));
}

TEST(Encryption, EmptyTextIsOneFullPaddingBlock) {
  std::string encrypted = Encryption::Encrypt(std::string(), kDataPassword);
  // One 16-byte block needs six Base64 groups, the last one padded, which makes 24 characters.
  EXPECT_EQ(encrypted.size(), 24u);
  EXPECT_EQ(encrypted, files_test::FindVector("empty").encrypted);
}

TEST(Encryption, ByteLevelRoundTrip) {
  auto cipher = Encryption::GetRijndaelManaged("pqk5168");
  // Zero bytes inside and at the end must survive, which fails if the data is handled as a C
  // string or if trailing zeros are taken for padding.
  std::vector<uint8_t> plain = {0, 1, 2, 250, 0};
  auto encrypted = Encryption::Encrypt(plain, cipher);
  ASSERT_TRUE(encrypted);
  EXPECT_EQ(encrypted->size(), 16u);
  EXPECT_EQ(Encryption::Decrypt(*encrypted, cipher), plain);
}

TEST(Encryption, DecryptReportsEachStageThroughTheResultCallback) {
  const std::string good = Encryption::Encrypt("payload", "rov_kelm");
  std::string plain;
  // Success gives a single true. That value reports the Base64 stage, and no second call follows
  // for the decryption.
  EXPECT_EQ(Results(good, "rov_kelm", &plain), std::vector<bool>{true});
  EXPECT_EQ(plain, "payload");

  LogCapture log;
  // Not Base64: only false.
  EXPECT_EQ(Results("not base64 at all!", "rov_kelm", &plain), std::vector<bool>{false});
  EXPECT_EQ(plain, "");
  EXPECT_TRUE(log.Contains(platform::LogLevel::Warning, "Decode Exception: "));
  // Base64 that is not a ciphertext of this key: true, then false.
  for (const std::string& text : {std::string("abcd"), good}) {
    // The log is emptied for each text so that the count of one entry below belongs to this call
    // alone.
    log.Clear();
    // "abcd" decodes to three bytes, which is no whole block. The other text is a valid ciphertext
    // read with a different password.
    EXPECT_EQ(Results(text, text == good ? "another key" : "rov_kelm", &plain), (std::vector<bool>{true, false}));
    EXPECT_EQ(plain, "");
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].level, platform::LogLevel::Warning);
    EXPECT_EQ(log.Entries()[0].message.rfind("Decode Exception: ", 0), 0u);
  }
}

TEST(Encryption, EncryptNeverCallsItsResultCallback) {
  bool called = false;
  // The text and the byte overload are both tried, since each takes a callback of its own.
  Encryption::Encrypt("x", "rov_kelm", [&](bool) { called = true; });
  Encryption::Encrypt(std::vector<uint8_t>{1}, "rov_kelm", [&](bool) { called = true; });
  EXPECT_FALSE(called);
}

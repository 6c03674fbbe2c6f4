/*
 * Joins the AES and Base64 helpers into the text encryption that the file functions use.
 * Encrypting goes from password to cipher to ciphertext to Base64, and decrypting runs the same
 * path backwards. The byte overloads return nullopt on failure, while the text overloads turn that
 * into an empty string.
 */
#include "platform/files/Encryption.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/crypto/Base64.h"

namespace Vellora::Utils {
namespace {

std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace

AesCipher Encryption::GetRijndaelManaged(std::string_view secretKey) {
  AesCipher cipher;
  // Copies at most 16 bytes: a 20-byte secret loses its last 4, and a 5-byte one leaves 11 zero
  // bytes from the key's initialiser.
  std::copy_n(secretKey.begin(), std::min(secretKey.size(), cipher.key.size()), cipher.key.begin());
  cipher.iv = cipher.key;
  return cipher;
}

std::optional<std::vector<uint8_t>> Encryption::Encrypt(std::span<const uint8_t> plainBytes,
                                                        const AesCipher& rijndaelManaged) {
  std::string error;
  auto out = platform::crypto::Aes128CbcEncrypt(plainBytes, rijndaelManaged.key, rijndaelManaged.iv, &error);
  // Logged here because this overload has no error parameter. The matching Decrypt hands the text
  // to its caller instead.
  if (!out) platform::Log::Error("Encryption failed: " + error);
  return out;
}

std::optional<std::vector<uint8_t>> Encryption::Decrypt(std::span<const uint8_t> encryptedData,
                                                        const AesCipher& rijndaelManaged, std::string* error) {
  return platform::crypto::Aes128CbcDecrypt(encryptedData, rijndaelManaged.key, rijndaelManaged.iv, error);
}

std::string Encryption::Encrypt(std::string_view plainText, std::string_view key, const ResultCallback& result) {
  return Encrypt(Bytes(plainText), key, result);
}

std::string Encryption::Encrypt(std::span<const uint8_t> plainBytes, std::string_view key, const ResultCallback&) {
  auto cipher = Encrypt(plainBytes, GetRijndaelManaged(key));
  return cipher ? platform::crypto::Base64Encode(*cipher) : std::string();
}

std::string Encryption::Decrypt(std::string_view encryptedText, std::string_view key, const ResultCallback& result) {
  std::string error;
  // Captures `error` by reference, so one lambda reports whichever step failed last, Base64 or
  // cipher.
  auto fail = [&] {
    platform::Log::Warning("Decode Exception: " + error);
    if (result) result(false);
    return std::string();
  };
  auto cipher = platform::crypto::Base64Decode(encryptedText, &error);
  if (!cipher) return fail();
  if (result) result(true);
  auto plain = Decrypt(*cipher, GetRijndaelManaged(key), &error);
  if (!plain) return fail();
  return std::string(plain->begin(), plain->end());
}

}  // namespace Vellora::Utils

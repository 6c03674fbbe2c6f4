#pragma once
// AES encryption of bytes and text with a key derived from a password: the first 16 UTF-8 bytes of
// the password, zero-padded, serve as both key and IV (AES-128-CBC, PKCS#7). Encrypted text is
// standard Base64 of the ciphertext. Every call derives its cipher afresh; nothing is cached.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/crypto/Aes.h"

namespace Vellora::Utils {

// A configured cipher: key and IV for AES-128-CBC with PKCS#7 padding.
struct AesCipher {
  platform::crypto::AesKey key{};
  platform::crypto::AesKey iv{};
};

class Encryption {
 public:
  using ResultCallback = std::function<void(bool)>;

  static AesCipher GetRijndaelManaged(std::string_view secretKey);

  // One transform over the whole input; nullopt on failure (`error` says why, when given).
  static std::optional<std::vector<uint8_t>> Encrypt(std::span<const uint8_t> plainBytes,
                                                     const AesCipher& rijndaelManaged);
  static std::optional<std::vector<uint8_t>> Decrypt(std::span<const uint8_t> encryptedData,
                                                     const AesCipher& rijndaelManaged, std::string* error = nullptr);

  // Base64 of the ciphertext. `result` is never called; it is there for symmetry with Decrypt.
  // The empty string only if the cipher itself failed (logged): real output is never empty.
  static std::string Encrypt(std::string_view plainText, std::string_view key, const ResultCallback& result = {});
  static std::string Encrypt(std::span<const uint8_t> plainBytes, std::string_view key,
                             const ResultCallback& result = {});

  // The decrypted text, or the empty string on failure with the warning "Decode Exception: ...".
  // `result` hears true once the Base64 has decoded, and false on any failure, so a text that
  // decodes but does not decrypt hears true and then false.
  static std::string Decrypt(std::string_view encryptedText, std::string_view key, const ResultCallback& result = {});
};

}  // namespace Vellora::Utils

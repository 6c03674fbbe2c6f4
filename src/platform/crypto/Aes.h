#pragma once
// AES-128-CBC with PKCS#7 padding over libcrypto. Stateless: every call builds its own context.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform::crypto {

using AesKey = std::array<uint8_t, 16>;

// On failure the result is empty and `error`, when given, says why.
std::optional<std::vector<uint8_t>> Aes128CbcEncrypt(std::span<const uint8_t> plain, const AesKey& key,
                                                     const AesKey& iv, std::string* error = nullptr);
std::optional<std::vector<uint8_t>> Aes128CbcDecrypt(std::span<const uint8_t> cipher, const AesKey& key,
                                                     const AesKey& iv, std::string* error = nullptr);

}  // namespace platform::crypto

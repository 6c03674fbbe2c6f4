/*
 * Builds and checks signed tokens: Sign appends a keyed MAC to the user id and expiry, and Verify
 * recomputes it over the same bytes before reading the expiry.
 */
#include "battle/Token.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <charconv>

namespace Vellora::KeyRush::Battle {

TokenSigner::TokenSigner(std::string key) : key_(std::move(key)) {
  if (!key_.empty()) return;
  unsigned char random[32];
  RAND_bytes(random, sizeof random);
  // The explicit length keeps zero bytes, which would otherwise end the key early.
  key_.assign(reinterpret_cast<const char*>(random), sizeof random);
}

std::string TokenSigner::Mac(std::string_view payload) const {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), key_.data(), static_cast<int>(key_.size()), reinterpret_cast<const unsigned char*>(payload.data()),
       payload.size(), mac, &length);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    // High four bits first, so byte 0xa7 becomes "a7" and the 32-byte SHA-256 result 64 lower-case
    // digits.
    hex += kHex[mac[i] >> 4];
    hex += kHex[mac[i] & 15];
  }
  return hex;
}

std::string TokenSigner::Sign(std::string_view userId, int64_t expiresAtMs) const {
  std::string payload = std::string(userId) + "." + std::to_string(expiresAtMs);
  return payload + "." + Mac(payload);
}

// A token's signed part always holds a dot, so this MAC never signs a token.
std::string TokenSigner::Fingerprint() const { return Mac("keyrush-battle key fingerprint").substr(0, 16); }

std::optional<std::string> TokenSigner::Verify(std::string_view token, int64_t nowMs) const {
  // Splitting from the right lets a user id hold dots: "a.b.500.MAC" gives payload "a.b.500", then
  // expiry "500" and user "a.b".
  const size_t macDot = token.rfind('.');
  if (macDot == std::string_view::npos) return std::nullopt;
  const std::string_view payload = token.substr(0, macDot);
  const size_t expiryDot = payload.rfind('.');
  if (expiryDot == std::string_view::npos) return std::nullopt;
  const std::string expected = Mac(payload);
  const std::string_view given = token.substr(macDot + 1);
  // Lengths are compared first because CRYPTO_memcmp reads the expected length from both sides;
  // its time does not depend on where they differ.
  if (given.size() != expected.size() || CRYPTO_memcmp(given.data(), expected.data(), expected.size()) != 0)
    return std::nullopt;
  int64_t expiry = 0;
  const std::string_view digits = payload.substr(expiryDot + 1);
  if (std::from_chars(digits.data(), digits.data() + digits.size(), expiry).ec != std::errc{}) return std::nullopt;
  // A token whose expiry equals nowMs still passes.
  if (expiry < nowMs) return std::nullopt;
  return std::string(payload.substr(0, expiryDot));
}

}  // namespace Vellora::KeyRush::Battle

#include "platform/crypto/Base64.h"

#include <openssl/evp.h>

#include <algorithm>
#include <climits>

namespace platform::crypto {
namespace {

bool IsAlphabet(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::optional<std::vector<uint8_t>> Fail(std::string* error, const char* text) {
  if (error) *error = text;
  return std::nullopt;
}

}  // namespace

std::string Base64Encode(std::span<const uint8_t> bytes) {
  std::string out;
  // EVP_EncodeBlock takes an int length; encode in slices that keep it in range and stay on
  // 3-byte boundaries so the joined text is one Base64 text.
  constexpr size_t kSlice = 3 * 1024 * 1024;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::string buffer;
  for (size_t pos = 0; pos < bytes.size(); pos += kSlice) {
    size_t n = std::min(kSlice, bytes.size() - pos);
    buffer.resize((n + 2) / 3 * 4 + 1);
    int len = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(buffer.data()), bytes.data() + pos, static_cast<int>(n));
    out.append(buffer.data(), static_cast<size_t>(len));
  }
  return out;
}

std::optional<std::vector<uint8_t>> Base64Decode(std::string_view text, std::string* error) {
  std::string clean;
  clean.reserve(text.size());
  size_t padding = 0;
  for (char c : text) {
    if (IsSpace(c)) continue;
    if (c == '=') {
      ++padding;
    } else if (!IsAlphabet(c) || padding > 0) {
      return Fail(error, padding > 0 ? "Base64 padding is not at the end" : "invalid Base64 character");
    }
    clean.push_back(c);
  }
  if (clean.size() % 4 != 0) return Fail(error, "Base64 length is not a multiple of 4");
  if (padding > 2) return Fail(error, "too much Base64 padding");
  if (clean.size() > static_cast<size_t>(INT_MAX)) return Fail(error, "Base64 text too large");
  std::vector<uint8_t> out(clean.size() / 4 * 3);
  if (clean.empty()) return out;
  int len = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(clean.data()),
                            static_cast<int>(clean.size()));
  if (len < 0) return Fail(error, "invalid Base64 text");
  out.resize(static_cast<size_t>(len) - padding);
  return out;
}

}  // namespace platform::crypto

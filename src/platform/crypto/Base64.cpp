#include "platform/crypto/Base64.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>

namespace platform::crypto {
namespace {

constexpr uint8_t kSpace = 0xfe;
constexpr uint8_t kInvalid = 0xff;
constexpr uint8_t kPad = 0xfd;

constexpr std::array<uint8_t, 256> MakeTable() {
  std::array<uint8_t, 256> table{};
  table.fill(kInvalid);
  const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (uint8_t i = 0; i < 64; ++i) table[static_cast<uint8_t>(alphabet[i])] = i;
  for (char c : {' ', '\t', '\r', '\n'}) table[static_cast<uint8_t>(c)] = kSpace;
  table['='] = kPad;
  return table;
}

constexpr std::array<uint8_t, 256> kTable = MakeTable();

std::optional<std::vector<uint8_t>> Fail(std::string* error, const char* text) {
  if (error) *error = text;
  return std::nullopt;
}

}  // namespace

std::string Base64Encode(std::span<const uint8_t> bytes) {
  // EVP_EncodeBlock takes an int length: encode in slices on 3-byte boundaries, straight into
  // place, so the joined text is one Base64 text. It writes a closing NUL, hence the extra byte.
  constexpr size_t kSlice = 3 * 1024 * 1024;
  const size_t length = (bytes.size() + 2) / 3 * 4;
  std::string out(length + 1, '\0');
  size_t at = 0;
  for (size_t pos = 0; pos < bytes.size(); pos += kSlice) {
    const size_t n = std::min(kSlice, bytes.size() - pos);
    at += static_cast<size_t>(
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data() + at), bytes.data() + pos, static_cast<int>(n)));
  }
  out.resize(length);
  return out;
}

std::optional<std::vector<uint8_t>> Base64Decode(std::string_view text, std::string* error) {
  // One pass over a lookup table: libcrypto's block decoder does not check the padding.
  std::vector<uint8_t> out(text.size() / 4 * 3);
  size_t size = 0;
  uint32_t group = 0;
  int inGroup = 0;
  int padding = 0;
  bool ended = false;
  const auto* in = reinterpret_cast<const uint8_t*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    // Fast path: a whole group of four alphabet characters.
    if (inGroup == 0 && !ended && i + 4 <= n) {
      const uint8_t a = kTable[in[i]], b = kTable[in[i + 1]], c = kTable[in[i + 2]], d = kTable[in[i + 3]];
      if ((a | b | c | d) < 64) {
        const uint32_t g = (uint32_t{a} << 18) | (uint32_t{b} << 12) | (uint32_t{c} << 6) | d;
        out[size++] = static_cast<uint8_t>(g >> 16);
        out[size++] = static_cast<uint8_t>(g >> 8);
        out[size++] = static_cast<uint8_t>(g);
        i += 4;
        continue;
      }
    }
    const uint8_t v = kTable[in[i++]];
    if (v == kSpace) continue;
    if (v == kInvalid) return Fail(error, "invalid Base64 character");
    if (ended) return Fail(error, "text after the Base64 padding");
    if (v == kPad) {
      // "=" fills only the last one or two places of the final group.
      if (inGroup < 2) return Fail(error, "misplaced Base64 padding");
      ++padding;
      group <<= 6;
    } else {
      if (padding > 0) return Fail(error, "Base64 padding is not at the end");
      group = (group << 6) | v;
    }
    if (++inGroup < 4) continue;
    out[size++] = static_cast<uint8_t>(group >> 16);
    if (padding < 2) out[size++] = static_cast<uint8_t>(group >> 8);
    if (padding < 1) out[size++] = static_cast<uint8_t>(group);
    ended = padding > 0;
    group = 0;
    inGroup = 0;
  }
  if (inGroup != 0) return Fail(error, "Base64 length is not a multiple of 4");
  out.resize(size);
  return out;
}

}  // namespace platform::crypto

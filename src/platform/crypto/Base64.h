#pragma once
// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::crypto {

std::string Base64Encode(std::span<const uint8_t> bytes);

// Strict about the alphabet and the padding; ASCII white space between characters is skipped,
// so a file that gained a line break in an editor still reads. On failure `error` says why.
std::optional<std::vector<uint8_t>> Base64Decode(std::string_view text, std::string* error = nullptr);

}  // namespace platform::crypto

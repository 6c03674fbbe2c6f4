#pragma once
// Seat tokens: the server signs a player's user id at login, and a connection that later claims a
// seat held by that user id must show the token. HMAC-SHA256 with the server's own key.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Vellora::KeyRush::Battle {

class TokenSigner {
 public:
  // An empty key is replaced by a random one, so tokens then hold for this process only.
  explicit TokenSigner(std::string key);
  // "<user id>.<expiry unix ms>.<hex mac>"
  std::string Sign(std::string_view userId, int64_t expiresAtMs) const;
  // The user id when the token is ours, unaltered and not expired at `nowMs`.
  std::optional<std::string> Verify(std::string_view token, int64_t nowMs) const;
  // Tells two keys apart without telling either: the nodes of one service compare these.
  std::string Fingerprint() const;

 private:
  std::string Mac(std::string_view payload) const;
  std::string key_;
};

}  // namespace Vellora::KeyRush::Battle

#pragma once
// The seat a player holds in a battle under way, kept in the data folder (encrypted: it holds the
// server's seat token) so that a game that was killed mid-song and started again can claim its seat
// back while the server still keeps it.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/files/JsonFields.h"

namespace Vellora::KeyRush {

struct BattleSeat {
  std::string server;    // the ws:// address the seat is on
  std::string userId;
  std::string token;     // signed by the server at login
  std::string roomId;
  std::string code;      // the room's invitation code, if it had one
  int64_t savedAtUnixMs = 0;

  static constexpr const char* kFileName = "battle_seat.dat";
  // A seat older than this is not worth asking for: the song has ended and the room is gone.
  static constexpr int64_t kWorthAskingMs = 10 * 60 * 1000;

  // The stored seat on `server`, when there is one recent enough; a stale one is removed.
  static std::optional<BattleSeat> Load(const std::string& server);
  bool Save();
  static void Clear();
};
KEYRUSH_JSON_RECORD(BattleSeat, server, userId, token, roomId, code, savedAtUnixMs)

}  // namespace Vellora::KeyRush

/*
 * Keeps one battle seat in an encrypted file, so that a restarted game can claim it back. Save
 * overwrites the previous seat, and Load hands out only a seat that is complete, recent and for
 * the server asked about.
 */
#include "gameplay/battle/BattleSeat.h"

#include "platform/core/Engine.h"
#include "platform/files/FileUtilities.h"
#include "platform/files/SecretSettings.h"
#include "protocol/BattleFraming.h"

namespace Vellora::KeyRush {

namespace {
const std::string& Password() { return platform::Engine::Current().secrets().dataFilePassword; }
}  // namespace

std::optional<BattleSeat> BattleSeat::Load(const std::string& server) {
  if (!Utils::FileUtilities::IsFileExist(kFileName, false)) return std::nullopt;
  auto seat = Utils::FileUtilities::DeserializeObjectFromFile<BattleSeat>(kFileName, Password(), false);
  const int64_t age = seat ? Battle::UnixMs() - seat->savedAtUnixMs : 0;
  // A negative age means the clock was set back since saving. Whatever fails here is deleted, even
  // a seat on another server.
  if (!seat || seat->server != server || seat->token.empty() || seat->roomId.empty() || age < 0 ||
      age > kWorthAskingMs) {
    Clear();
    return std::nullopt;
  }
  return seat;
}

bool BattleSeat::Save() {
  savedAtUnixMs = Battle::UnixMs();
  return Utils::FileUtilities::SerializeObjectToFile(this, kFileName, Password(), false).has_value();
}

void BattleSeat::Clear() {
  if (Utils::FileUtilities::IsFileExist(kFileName, false)) Utils::FileUtilities::DeleteFile(kFileName, false);
}

}  // namespace Vellora::KeyRush

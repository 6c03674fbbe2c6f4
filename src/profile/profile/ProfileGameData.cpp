/*
 * Forwards each read to the game data owner at the moment of the call and stores nothing here, so
 * callers get the value then in force.
 */
#include "profile/profile/ProfileGameData.h"

#include "app/data/GameManager.h"

namespace Vellora::Utils::ProfileGameData {
namespace {
KeyRush::GameManager& Game() { return KeyRush::GameManager::Instance(); }
}  // namespace

std::string DeviceId() { return Game().DeviceID(); }
float TimeSyncData() { return Game().GameConfigs().timeSyncData; }
int32_t MaxLifeLinkedUser() { return Game().GameConfigs().maxLifeLinkedUser; }
int32_t MaxLifeGuestUser() { return Game().GameConfigs().maxLifeGuestUser; }

}  // namespace Vellora::Utils::ProfileGameData

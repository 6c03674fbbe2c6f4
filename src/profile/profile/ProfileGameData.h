#pragma once
// The few values the profile reads from the game data owner: the device id and configuration.
// Kept in one place so the profile does not spread calls into the game data everywhere.
#include <cstdint>
#include <string>

namespace Vellora::Utils::ProfileGameData {

std::string DeviceId();
float TimeSyncData();  // seconds between dirty checks of the profile
int32_t MaxLifeLinkedUser();
int32_t MaxLifeGuestUser();

}  // namespace Vellora::Utils::ProfileGameData

/*
 * Neither method keeps state here: both ask GameManager for the configured version when called, so
 * loading another configuration can change the answer.
 */
#include "app/config/EventManager.h"

#include "app/data/GameManager.h"
#include "platform/storage/Preferences.h"

namespace Vellora::Utils {

bool EventManager::SocialNotifiable() const {
  // An absent entry reads as 0, so any positive configured version counts as unseen.
  const int32_t seen = platform::Engine::Current().preferences().GetInt(SOCIAL_EVENT_VERSION, 0);
  return seen < Vellora::KeyRush::GameManager::Instance().GameConfigs().socialEventVersion;
}

void EventManager::SetSocialNotifiable(bool value) {
  if (value) return;
  platform::Preferences& prefs = platform::Engine::Current().preferences();
  prefs.SetInt(SOCIAL_EVENT_VERSION, Vellora::KeyRush::GameManager::Instance().GameConfigs().socialEventVersion);
  prefs.Save();
}

}  // namespace Vellora::Utils

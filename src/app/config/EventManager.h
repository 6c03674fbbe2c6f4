#pragma once
// Whether the main menu's event highlight is still unseen.
#include "platform/core/Engine.h"

namespace Vellora::Utils {

class EventManager {
 public:
  static constexpr const char* SOCIAL_EVENT_VERSION = "MPHightlight";

  static EventManager& Instance() { return platform::Engine::Current().Service<EventManager>(); }

  // True while the stored seen version is below the configured socialEventVersion.
  bool SocialNotifiable() const;
  // Writing false stores the configured version as seen and flushes the preferences, so the
  // highlight stays off until the version rises. Writing true changes nothing.
  void SetSocialNotifiable(bool value);
};

}  // namespace Vellora::Utils

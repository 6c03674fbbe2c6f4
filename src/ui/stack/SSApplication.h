#pragma once
// Loads screens by name through the scene's builders and hands each loaded root to the callback
// registered for its name. A name stays registered until its screen is unloaded, so a screen is
// never loaded twice over itself.
#include <functional>
#include <map>
#include <string>

#include "platform/core/Routine.h"

namespace platform {
class Node;
}

namespace Vellora::KeyRush {

class SSApplication {
 public:
  using LoadedCallback = std::function<void(platform::Node& root)>;

  static SSApplication& Instance();

  // Builds the screen between frames (isAsync: in the next frame's routine phase; otherwise at the
  // end of this frame). Not additive: every top-level node not marked to survive goes first.
  // False, with a warning, when the name is still registered. `onFailed` hears a missing builder.
  static bool LoadLevel(const std::string& sceneName, bool isAsync, bool isAdditive, LoadedCallback onLoaded,
                        std::function<void()> onFailed = {});
  // A root announcing its load: the callback registered under its name runs.
  static void OnLoaded(platform::Node& root);
  // Withdraws the registration of the root's name.
  static void OnUnloaded(platform::Node& root);
  static bool IsRegistered(const std::string& sceneName);

 private:
  platform::Routine Load(std::string sceneName, bool isAsync, bool isAdditive, std::function<void()> onFailed);

  std::map<std::string, LoadedCallback> m_OnLoaded;
};

}  // namespace Vellora::KeyRush

#pragma once
// Scene singletons: Instance() returns the component of type T found in the scene, or creates a
// node named "[@" + T::kTypeName + "]" carrying a new one. That node survives screen changes.
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Engine.h"

namespace platform {

template <class T>
class SingletonMono : public Component {
 public:
  static T& Instance() {
    Scene& scene = Engine::Current().scene();
    if (T* found = scene.FindSingleton<T>()) return *found;
    Node& node = scene.CreateNode(std::string("[@") + T::kTypeName + "]");
    node.SetDontDestroyOnLoad(true);
    return node.template AddComponent<T>();
  }
  static bool HasInstance() { return Engine::HasCurrent() && Engine::Current().scene().FindSingleton<T>() != nullptr; }
};

}  // namespace platform

/*
 * Keeps one table from screen name to load callback, and uses it both to refuse a second load and
 * to deliver the finished one. LoadLevel enters the name and starts Load, which waits for the
 * frame boundary, builds the root and calls its SSRoot. That component reports back through
 * OnLoaded, which finds the callback by the root's name. After a successful build the name can
 * load again only once OnUnloaded has erased it.
 */
#include "ui/stack/SSApplication.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Node.h"
#include "ui/stack/SSRoot.h"

namespace Vellora::KeyRush {

SSApplication& SSApplication::Instance() { return platform::Engine::Current().Service<SSApplication>(); }

bool SSApplication::LoadLevel(const std::string& sceneName, bool isAsync, bool isAdditive, LoadedCallback onLoaded,
                              std::function<void()> onFailed) {
  SSApplication& app = Instance();
  if (app.m_OnLoaded.count(sceneName)) {
    platform::Log::Warning("Loaded this scene before. Please check again.");
    return false;
  }
  app.m_OnLoaded[sceneName] = std::move(onLoaded);
  platform::StartRoutine(&app, app.Load(sceneName, isAsync, isAdditive, std::move(onFailed)));
  return true;
}

platform::Routine SSApplication::Load(std::string sceneName, bool isAsync, bool isAdditive,
                                      std::function<void()> onFailed) {
  // Never in the middle of someone's update: the scene changes between frames.
  if (isAsync)
    co_await platform::NextFrame{};
  else
    co_await platform::EndOfFrame{};
  platform::Scene& scene = platform::Engine::Current().scene();
  if (!isAdditive) scene.PurgeScreens();
  platform::Node* root = scene.BuildScreen(sceneName);
  if (!root) {
    // Nothing was built, so no root will withdraw the name later, and a retry would be refused. It
    // goes before onFailed, which may itself ask for the same name.
    m_OnLoaded.erase(sceneName);
    if (onFailed) onFailed();
    co_return;
  }
  SSRoot* ssRoot = root->GetComponent<SSRoot>();
  if (!ssRoot) ssRoot = &root->AddComponent<SSRoot>();
  ssRoot->OnCreated();
}

void SSApplication::OnLoaded(platform::Node& root) {
  SSApplication& app = Instance();
  auto it = app.m_OnLoaded.find(root.name());
  if (it == app.m_OnLoaded.end() || !it->second) return;
  LoadedCallback callback = it->second;  // the registration stays; the callback may unregister it
  callback(root);
}

void SSApplication::OnUnloaded(platform::Node& root) { Instance().m_OnLoaded.erase(root.name()); }

bool SSApplication::IsRegistered(const std::string& sceneName) { return Instance().m_OnLoaded.count(sceneName) != 0; }

}  // namespace Vellora::KeyRush

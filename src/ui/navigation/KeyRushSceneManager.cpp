/*
 * Configures the screen stack for this game and supplies a fallback loading veil. Awake registers
 * the veil builder before handing over to the base class, and once the base class has handled its
 * first scene load, OnFirstSceneLoad opens FirstLoad through SceneManager, so that screen is
 * tracked like later ones.
 */
#include "ui/navigation/KeyRushSceneManager.h"

#include <string>

#include "platform/core/Node.h"
#include "platform/render/Sprite.h"
#include "platform/ui/Animation.h"
#include "ui/navigation/ProjectConstants.h"
#include "ui/navigation/SceneManager.h"

namespace Vellora::KeyRush {

using ProjectConstants::Scenes;
using ProjectConstants::ExtentionHelpers::GetName;

SSSceneSettings KeyRushSceneManager::DefaultSettings() {
  SSSceneSettings s;
  s.m_UIType = UIType::CameraAndMesh;
  s.m_LoadingSceneName = GetName(Scenes::Loading);
  s.m_FirstSceneName = "";
  s.m_HomeSceneName = GetName(Scenes::Music_);
  s.m_IsLoadAsync = true;
  // The new screen shows before the old one goes, so no frame is empty.
  s.m_ClearOnLoad = false;
  s.m_IsAllAdditive = false;
  return s;
}

void KeyRushSceneManager::BuildLoadingVeil(platform::Node& root) {
  // Three dots pulsing one after the other in the middle of the veil.
  constexpr float kDotSize = 36, kGap = 72, kCycle = 0.9f;
  for (int i = 0; i < 3; ++i) {
    platform::Node& dot = root.AddChild("Dot" + std::to_string(i));
    // Centres the row on the middle dot: x is -72, 0 and 72.
    dot.SetLocalPosition({(static_cast<float>(i) - 1) * kGap, 0, 0});
    dot.AddComponent<platform::Sprite>(platform::Vec2{kDotSize, kDotSize}, platform::Color{1, 1, 1, 1}, kDotSize / 2);
    auto& anim = dot.AddComponent<platform::Animation>();
    const float offset = static_cast<float>(i) * kCycle / 3;
    platform::AnimationClip pulse("Pulse", platform::WrapMode::Loop);
    // Each dot starts a third of a cycle after the previous one. Dot 1 holds 0.25 until 0.3 s,
    // peaks at 0.6 s, is back at 0.25 by 0.9 s and rests until 1.2 s.
    pulse.Alpha("", {{0, 0.25f}, {offset, 0.25f}, {offset + kCycle / 3, 1.f}, {offset + 2 * kCycle / 3, 0.25f},
                     {kCycle + kCycle / 3, 0.25f}});
    // Longer than kCycle because the last dot starts at 0.6 s and needs 0.6 s to rise and fall.
    pulse.length = kCycle + kCycle / 3;
    anim.AddClip(pulse);
    // Keeps the dots pulsing when game time is slowed or stopped.
    anim.SetUseUnscaledTime(true);
    anim.Play("Pulse");
  }
}

void KeyRushSceneManager::Awake() {
  platform::Scene& scene = node().scene();
  const std::string& veil = Settings().m_LoadingSceneName;
  // A "Loading" screen registered earlier takes precedence.
  if (!veil.empty() && !scene.HasScreen(veil)) scene.RegisterScreen(veil, &KeyRushSceneManager::BuildLoadingVeil);
  SSSceneManager::Awake();
}

void KeyRushSceneManager::OnFirstSceneLoad() {
  SSSceneManager::OnFirstSceneLoad();
  SceneManager::Instance().OpenScene(Scenes::FirstLoad, {}, false);
}

}  // namespace Vellora::KeyRush

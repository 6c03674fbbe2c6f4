/*
 * Counts presses of four buttons against a fixed ten-step order and shows or hides the debug
 * overlay through SceneManager. Start turns the order's indexes into button pointers and
 * subscribes to the buttons; OnPress then moves the count, OnEnable zeroes it and OnDestroy drops
 * the subscriptions.
 */
#include "devtools/gm/Cheat.h"

#include "app/data/GameManager.h"
#include "platform/core/Log.h"
#include "platform/core/Node.h"
#include "platform/ui/Button.h"
#include "ui/navigation/SceneManager.h"

namespace Vellora::KeyRush {

Cheat& AttachCheat(platform::Node& node) {
  if (Cheat* existing = node.GetComponent<Cheat>()) return *existing;
  return node.AddComponent<Cheat>();
}

void Cheat::Start() {
  for (const auto& child : node().children()) {
    if (buttons_.size() == 4) break;
    if (auto* b = child->GetComponent<platform::Button>()) buttons_.push_back(b);
  }
  if (buttons_.size() < 4) {
    platform::Log::Error("Cheat needs four buttons under " + node().name());
    return;
  }
  steps.clear();
  for (int index : kSequence) steps.push_back(buttons_[static_cast<size_t>(index)]);
  for (platform::Button* b : buttons_) subscriptions_.emplace_back(b, b->onClick.Add([this, b] { OnPress(b); }));
}

void Cheat::OnEnable() { step = 0; }

void Cheat::OnDestroy() {
  // A button that outlives this component must not call back into it.
  for (auto& [button, id] : subscriptions_)
    if (platform::Button* b = button.get()) b->onClick.Remove(id);
  subscriptions_.clear();
}

bool Cheat::OnPress(const platform::Button* button) {
  if (steps.size() != static_cast<size_t>(kSteps)) return false;
  const bool allowed = GameManager::HasInstance() && GameManager::Instance().GameConfigs().cheatEnabled;
  if (step < kSteps && button == steps[static_cast<size_t>(step)] && allowed) {
    ++step;
    if (step == kSteps) {
      SceneManager::Instance().ShowGmCommand();
      return true;
    }
    return false;
  }
  // A wrong press can itself begin a new try: 0, 1, 1 leaves the count at 0, but 0, 1, 0, 0 leaves
  // it at 1. Once the count is 10, the next press lands here too.
  step = button == steps.front() ? 1 : 0;
  SceneManager::Instance().HideGmCommand();
  return false;
}

}  // namespace Vellora::KeyRush

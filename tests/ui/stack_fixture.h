/*
 * Builds throwaway screens for tests of the screen stack and writes down what the stack does to
 * them. AddScreen registers a builder, MakeStack creates the stack, and the controllers then add
 * their calls to one list owned by the fixture, so the order of calls across screens can be
 * checked. Register a screen before opening it, and create the stack before using any helper that
 * goes through stack(). Settle and the step helpers run the frames in which transitions and
 * touches take effect.
 */
#pragma once
// Small screens for the screen-stack tests: each records its controller calls as "Name:Call" in
// one shared list, optionally with a timed transition or a button in its middle.
#include <gtest/gtest.h>

#include <any>
#include <map>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/core/Node.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Physics2D.h"
#include "platform/ui/Button.h"
#include "support/EngineFixture.h"
#include "ui/stack/SSController.h"
#include "ui/stack/SSMotion.h"
#include "ui/stack/SSRoot.h"
#include "ui/stack/SSSceneManager.h"

namespace stack_test {

using CallLog = std::vector<std::string>;

// An int becomes its digits, so data 2 is recorded as "OnSet(2)". any_cast wants the exact type,
// so a long or a string gives "?".
inline std::string Describe(const Vellora::KeyRush::SceneData& data) {
  if (!data.has_value()) return "none";
  if (const int* i = std::any_cast<int>(&data)) return std::to_string(*i);
  return "?";
}

// Holds a pointer to the fixture's list, which must outlive the screen.
class RecordingController : public Vellora::KeyRush::SSController {
 public:
  RecordingController(CallLog& log, bool baseKeyBack) : log_(&log), baseKeyBack_(baseKeyBack) {}
  void OnEnableFS() override { Add("OnEnableFS"); }
  void OnSet(const Vellora::KeyRush::SceneData& data) override { Add("OnSet(" + Describe(data) + ")"); }
  void OnShow() override { Add("OnShow"); }
  void OnHide() override { Add("OnHide"); }
  void OnFocus(bool isFocus) override { Add(isFocus ? "OnFocus(1)" : "OnFocus(0)"); }
  // Recorded first, so the call comes before anything the base class sets off. With baseKeyBack
  // false the key is noted and nothing else happens.
  void OnKeyBack() override {
    Add("OnKeyBack");
    if (baseKeyBack_) SSController::OnKeyBack();
  }

 private:
  // The controller sits on the root node, so the prefix is the screen's name.
  void Add(const std::string& call) { log_->push_back(node().name() + ":" + call); }
  CallLog* log_;
  bool baseKeyBack_;
};

// A transition of fixed lengths.
class TimedMotion : public Vellora::KeyRush::SSMotion {
 public:
  TimedMotion(float show, float hide) : show_(show), hide_(hide) {}
  float TimeShow() override { return show_; }
  float TimeHide() override { return hide_; }

 private:
  float show_, hide_;
};

// Records the music hooks and the unload hook.
class RecordingStack : public Vellora::KeyRush::SSSceneManager {
 public:
  explicit RecordingStack(Vellora::KeyRush::SSSceneSettings s) : SSSceneManager(std::move(s)) {}
  CallLog hooks;
  // The hooks here and below only record and do not call the base versions.
  void PlayBGM(const std::string& bgmName) override { hooks.push_back("play:" + bgmName); }
  void StopBGM() override { hooks.push_back("stop"); }
  void OnSceneUnload(platform::Node& root) override { hooks.push_back("unload:" + root.name()); }
};

struct ScreenSetup {
  float show = 0, hide = 0;     // transition lengths; both 0: no motion
  bool cache = true;
  bool baseKeyBack = true;
  Vellora::KeyRush::Bgm bgm = Vellora::KeyRush::Bgm::NONE;
  std::string bgmName = "";
  platform::Vec2 button{-1, -1};  // local position of a 300 x 200 button; negative x: none
};

class StackFixture : public testing_support::EngineFixture {
 protected:
  void AddScreen(const std::string& name, ScreenSetup setup = {}) {
    // The builder runs later, when the screen is loaded, and again after it was destroyed. Name
    // and setup are therefore captured by value, and `builds` counts the runs.
    engine().scene().RegisterScreen(name, [this, name, setup](platform::Node& root) {
      ++builds[name];
      auto& c = root.AddComponent<RecordingController>(calls, setup.baseKeyBack);
      c.IsCache = setup.cache;
      c.BgmType = setup.bgm;
      c.BgmName = setup.bgmName;
      // One length above zero is enough for a motion; the other then stays at 0.
      if (setup.show > 0 || setup.hide > 0) root.AddChild("Motion").AddComponent<TimedMotion>(setup.show, setup.hide);
      if (setup.button.x >= 0) {
        platform::Node& b = root.AddChild("Button");
        b.SetLocalPosition({setup.button.x, setup.button.y, 0});
        b.AddComponent<platform::BoxCollider2D>().SetSize({300, 200});
        b.AddComponent<platform::Button>().onClick.Add([this, name] { ++clicks[name]; });
      }
    });
  }

  template <class T = Vellora::KeyRush::SSSceneManager>
  T& MakeStack(Vellora::KeyRush::SSSceneSettings settings = {}) {
    // The newest stack becomes the one that stack() and the other helpers use.
    T& s = Vellora::KeyRush::SSSceneManager::Create<T>(std::move(settings));
    stack_ = &s;
    return s;
  }
  // Valid only after MakeStack; the pointer is null until then.
  Vellora::KeyRush::SSSceneManager& stack() { return *stack_; }

  // Steps until nothing has been in progress for a few frames, shield fades included.
  void Settle() {
    // Six calm frames in a row are needed and a busy one starts the count again, so a short gap
    // between two transitions does not end the wait. It stops after 600 frames in any case.
    int quiet = 0;
    for (int i = 0; i < 600 && quiet < 6; ++i) {
      StepFrames(1);
      quiet = (!stack().IsBusy() && stack().ShieldEmptyCount() == 0 && !stack().IsShieldFading()) ? quiet + 1 : 0;
    }
  }
  // Adding 0.5 before the cast rounds to the nearest frame: 15.6 becomes 16 and 15.4 becomes 15.
  void StepSeconds(double seconds) { StepFrames(static_cast<int>(seconds / kFrame + 0.5)); }

  // The calls of one screen, without its prefix.
  std::vector<std::string> CallsOf(const std::string& name) const {
    // The colon belongs to the prefix, so "A" does not match "AB:OnShow"; "A:OnShow" comes out as
    // "OnShow".
    std::vector<std::string> out;
    for (const std::string& c : calls)
      if (c.rfind(name + ":", 0) == 0) out.push_back(c.substr(name.size() + 1));
    return out;
  }
  // Position of a call in the shared list; -1 when absent.
  int IndexOf(const std::string& call) const {
    // Finds the first of several equal calls. Comparing two positions tells which call came first.
    for (size_t i = 0; i < calls.size(); ++i)
      if (calls[i] == call) return static_cast<int>(i);
    return -1;
  }

  platform::Camera* CameraOf(const std::string& name) {
    platform::Node* root = stack().GetScene(name);
    // Null when the screen is not loaded.
    return root ? root->GetComponentInChildren<platform::Camera>(true) : nullptr;
  }
  platform::Camera* CameraOf(platform::Node* node) {
    return node ? node->GetComponentInChildren<platform::Camera>(true) : nullptr;
  }

  // One touch down and up at the screen pixel where `name`'s camera sees `local` of its root.
  void TapOn(const std::string& name, platform::Vec2 local) {
    platform::Node* root = stack().GetScene(name);
    // The offset is added to the root's position as it is, so a scaled or turned root would be
    // missed.
    platform::Vec3 world = root->position() + platform::Vec3{local.x, local.y, 0};
    platform::Vec3 screen = CameraOf(name)->WorldToScreenPoint(world);
    engine().input().PushTouch(0, {screen.x, screen.y}, platform::TouchPhase::Began);
    // Touch down and touch up each get a frame of their own, so the stack sees them one after the
    // other.
    StepFrames(1);
    engine().input().PushTouch(0, {screen.x, screen.y}, platform::TouchPhase::Ended);
    StepFrames(1);
  }

  void PressBack() {
    engine().input().PushKey(platform::Key::Escape, true);
    // The key is held for one frame and released in the next, which leaves it ready for another
    // press.
    StepFrames(1);
    engine().input().PushKey(platform::Key::Escape, false);
    StepFrames(1);
  }

  CallLog calls;
  // Reading with [] gives 0 for a screen that was never built.
  std::map<std::string, int> builds;
  std::map<std::string, int> clicks;

 private:
  Vellora::KeyRush::SSSceneManager* stack_ = nullptr;
};

}  // namespace stack_test

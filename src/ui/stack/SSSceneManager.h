#pragma once
// The screen stack: loads, shows, layers, hides, caches and destroys screens, popups, the menu
// overlay and the loading veil. Every request returns at once; the work is done between frames,
// one open or close at a time (the busy flag), in the order the requests were made.
//
// Placement: each screen sits in its own area of the world with its own cameras, so a camera only
// sees its screen; draw order and touch order follow the camera depths the stack gives by layer:
//   current screen 1..., menu overlay 9..., popup n 10n+1... over its dimming shield at 10n,
//   input-blocking shield 80, veil shield 90, loading veil 91...
#include <map>
#include <utility>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Routine.h"
#include "platform/core/RoutineScheduler.h"
#include "platform/core/SingletonMono.h"
#include "platform/ui/Signal.h"
#include "platform/ui/Trackable.h"
#include "ui/stack/SSTypes.h"

namespace platform {
class Node;
}

namespace Vellora::KeyRush {

class SSController;
class SSMotion;

// What comes with the stack's scene: fixed when the stack is made.
struct SSSceneSettings {
  UIType m_UIType = UIType::CameraAndMesh;
  std::string m_LoadingSceneName;  // empty: no loading veil
  std::string m_FirstSceneName;    // empty: no first screen of the base stack
  std::string m_HomeSceneName;
  platform::Color m_DefaultShieldColor{0, 0, 0, 0.25f};
  bool m_IsLoadAsync = true;
  bool m_ClearOnLoad = false;  // hide the previous screen before (true) or after (false) the new one shows
  bool m_IsAllAdditive = false;
  std::vector<std::string> m_NotAdditiveSceneList;  // destroyed when closed (unless all additive)
};

class SSSceneManager : public platform::SingletonMono<SSSceneManager>, public platform::Trackable {
 public:
  static constexpr const char* kTypeName = "SSSceneManager";
  static constexpr int DEPTH_DISTANCE = 10;
  static constexpr int SHIELD_TOP_INDEX = 9;
  // World units per unit of placement: areas 10 units apart lie far beyond a 1080-wide view.
  static constexpr float kWorldUnitsPerStackUnit = 1000;
  static constexpr float kShieldFadeOutAlpha = 3.f / 255.f;

  SSSceneManager() = default;
  explicit SSSceneManager(SSSceneSettings settings);

  // Makes the stack on a node of its own; it starts at once (veil, then the first screen).
  template <class T = SSSceneManager, class... Args>
  static T& Create(Args&&... args) {
    platform::Node& node = platform::Engine::Current().scene().CreateNode(kTypeName);
    node.SetDontDestroyOnLoad(true);
    return node.template AddComponent<T>(std::forward<Args>(args)...);
  }

  // Raised with the name when a screen open begins, and when a screen or popup gains focus.
  platform::Signal<const std::string&> onScreenStartChange;
  platform::Signal<const std::string&> onSceneFocus;

  virtual void Screen(const std::string& sceneName, SceneData data = {}, ControllerCallback onActive = {},
                      ControllerCallback onDeactive = {});
  virtual void PopUp(const std::string& sceneName, SceneData data = {}, ControllerCallback onActive = {},
                     ControllerCallback onDeactive = {});
  // The menu overlay: opened once at the end of this frame, never closed through the stack.
  virtual void LoadMenu(const std::string& sceneName, SceneData data = {}, ControllerCallback onActive = {},
                        ControllerCallback onDeactive = {});
  // Closes the frontmost popup; with none open there is nothing to close.
  virtual void Close(bool immediate = false, Callback callback = {});
  // Opens the home screen, or quits when it is the current one.
  virtual void GoHome();
  virtual void Quit();
  virtual void PlayBGM(const std::string& bgmName);
  virtual void StopBGM();
  virtual void OnSceneLoad(platform::Node& root);
  virtual void OnSceneUnload(platform::Node& root);
  virtual void OnAnimationFinish(const std::string& sceneName);

  // The loading veil, counted: every show needs a hide. `delay` has no effect.
  void ShowLoading(float alpha, float timeOut = 0, Callback callBack = {}, float delay = 0);
  void HideLoading(bool isForceHide = false);

  void DestroyScenesFrom(const std::string& sceneName);
  // Music that overrides the screens' own.
  void SetGlobalBgm(const std::string& bgmName) { m_GlobalBgm = bgmName; }
  void ClearGlobalBgm() { m_GlobalBgm.clear(); }

  // Read side.
  bool IsBusy() const { return m_IsBusy; }
  const std::vector<std::string>& PopUpStack() const { return m_StackPopUp; }
  // The current screen stack, bottom first; empty before the first screen.
  std::vector<std::string> CurrentStack() const;
  std::string CurrentScreen() const;
  bool IsLoaded(const std::string& sceneName) const { return m_DictAllScene.count(sceneName) != 0; }
  bool IsShown(const std::string& sceneName) const;
  platform::Node* GetScene(const std::string& sceneName) const;
  SSController* GetController(const std::string& sceneName) const;
  int LoadingCount() const { return m_LoadingCount; }
  int ShieldEmptyCount() const { return m_ShieldEmptyCount; }
  bool IsShieldFading() const { return m_ShieldFading; }
  bool IsLoadingShown() const;
  // What takes the keys now: an ad on screen, the frontmost popup, else the current screen with the menu overlay;
  // nothing while the loading veil covers everything or a screen or popup is still coming or going
  // (a key pressed before a popup has shown never acts on it).
  std::vector<platform::Node*> FrontmostRoots() const;
  // The full-screen ad shown over everything, if any: it takes the keys while it shows.
  static platform::Node* AdOnScreen();
  static void SetShieldTakesTouches(platform::Node* shield, bool takes);
  platform::Node* DimmingShield(size_t index) const { return index < m_ListShield.size() ? m_ListShield[index] : nullptr; }
  platform::Node* ShieldEmpty() const { return m_ShieldEmpty; }
  platform::Node* ShieldTop() const { return m_ShieldTop; }
  platform::Node* LoadingTop() const { return m_LoadingTop; }
  platform::Node* Menu() const { return m_Menu; }
  const SSSceneSettings& Settings() const { return m_Settings; }

 protected:
  void Awake() override;
  virtual void CreateLoadingsThenLoadFirstScene();
  virtual void OnFirstSceneLoad();
  // The back key, once per frame.
  void Update() override;

 private:
  using Stack = std::vector<std::string>;  // back() is the top
  using LoadedHook = std::function<void(platform::Node&)>;

  // Common open: raise the input shield, load or reactivate, layer, hand over the data, transition,
  // focus. `ownsBusy`: the operation took the busy flag and gives it back at its end.
  struct OpenRequest {
    std::string sceneName;
    int ip = 0;
    float ic = 0;
    SceneData data;
    bool imme = false;
    std::string curBgm;
    Callback onAnimEnded;
    LoadedHook onLoaded;
    ControllerCallback onActive, onDeactive;
    bool ownsBusy = true;
    Callback onFailed;
  };

  platform::Routine WaitBusy();
  platform::Routine IEScreen(std::string sceneName, SceneData data, ControllerCallback onActive,
                             ControllerCallback onDeactive);
  platform::Routine IEPopUp(std::string sceneName, SceneData data, ControllerCallback onActive,
                            ControllerCallback onDeactive);
  platform::Routine IELoadMenu(std::string sceneName, ControllerCallback onActive, ControllerCallback onDeactive);
  platform::Routine IEClose(bool imme, Callback callback);
  platform::Routine IEPlayAnimation(std::string sn, AnimType animType, Callback callback);
  platform::Routine IEShieldOn(size_t index);
  platform::Routine IEShieldOff(size_t index);
  platform::Routine IEHideLoading(float timeOut, Callback callBack);

  void OpenScreen(const std::string& sceneName, SceneData data, ControllerCallback onActive,
                  ControllerCallback onDeactive);
  bool CanOpenScreen(const std::string& sceneName) const;
  void OpenPopUp(const std::string& sceneName, SceneData data, ControllerCallback onActive,
                 ControllerCallback onDeactive);
  void HideAll(Stack* stack);
  void CloseAllPopUps();
  void CmOpen(OpenRequest request);
  void LoadOrActive(const std::string& sceneName, ControllerCallback onActive, ControllerCallback onDeactive,
                    std::function<void(bool loaded)> next);
  void PrepareLoaded(platform::Node& root);
  void CmClose(const std::string& sceneName, bool imme, Callback onAnimEnded, bool forceDontDestroy, bool ownsBusy);
  void CloseAny(bool imme, Callback callback, bool ownsBusy);
  void ClosePopUp(bool imme, Callback callback, bool ownsBusy);
  // Makes the root visible or not, after the controller's one-shot OnActive / OnDeactive.
  void SetShown(const std::string& sceneName, bool shown);
  bool ShouldDestroy(const std::string& sceneName) const;
  bool IsNotAdditive(const std::string& sceneName) const;
  void DestroyScene(const std::string& sceneName);
  void PlayAnimation(const std::string& sn, AnimType animType, Callback callback);
  SSMotion* FindMotion(const std::string& sn) const;

  void ShowAndBgmChangeOpen(const std::string& sceneName, const std::string& curBgm);
  void ShowAndBgmChangeClose(const std::string& sceneName);
  void BgmSceneOpen(const std::string& curBgm, SSController& controller);
  void BgmSceneClose(SSController& controller);

  void ApplyLayer(platform::Node& root, float layer);
  void ApplyPosition(platform::Node& root, int positionIndex);
  platform::Node& CreateShield(int index, float alpha);
  platform::Node& ShieldAt(size_t index);
  void SetShieldColor(platform::Node& shield, platform::Color color);
  void ShieldEmptyOn();
  void ShieldEmptyOff();
  float SceneDistance() const { return static_cast<float>(m_SceneDistance) * kWorldUnitsPerStackUnit; }

  // A callback that does nothing once the stack is gone (loads report through the application).
  template <class Fn>
  auto Guarded(Fn fn) {
    return [alive = lifeToken(), fn = std::move(fn)](auto&&... args) {
      if (!alive.expired()) fn(std::forward<decltype(args)>(args)...);
    };
  }

  SSSceneSettings m_Settings;
  int m_SceneDistance = 10;

  Stack m_StackPopUp;
  Stack* m_CurrentStackScreen = nullptr;  // points into m_DictScreen
  std::vector<platform::Node*> m_ListShield;
  std::map<std::string, platform::Node*> m_DictAllScene;
  std::map<std::string, Stack> m_DictScreen;
  platform::Node* m_Scenes = nullptr;
  platform::Node* m_Shields = nullptr;
  platform::Node* m_Menu = nullptr;
  platform::Node* m_ShieldTop = nullptr;
  platform::Node* m_ShieldEmpty = nullptr;
  platform::Node* m_LoadingTop = nullptr;
  platform::Node* m_SolidCamera = nullptr;
  int m_LoadingCount = 0;
  int m_ShieldEmptyCount = 0;
  bool m_IsBusy = false;
  bool m_CanClose = false;
  std::string m_GlobalBgm;
  bool m_ShieldFading = false;
  std::vector<platform::RoutineHandle> m_LoadingTimers;
};

}  // namespace Vellora::KeyRush

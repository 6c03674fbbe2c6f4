/*
 * Runs the game's screens, popups and menu: requests become routines that wait for the end of the
 * frame, then load or reactivate a root, place it, play its motion and hand over focus and music.
 * m_IsBusy admits one screen or popup operation at a time, and whichever path ends the operation
 * must release it. Loaded roots are found by name in m_DictAllScene, while m_DictScreen and
 * m_StackPopUp hold the order in which they are open. Dimming shields lie between popup layers, an
 * invisible one blocks touches during a transition, and a counted loading veil covers everything.
 * Roots and controllers are looked up again by name after a wait, since they may have been
 * destroyed meanwhile.
 */
#include "ui/stack/SSSceneManager.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/core/Log.h"
#include "platform/core/Node.h"
#include "platform/services/ads/LocalAdNetwork.h"
#include "platform/render/Sprite.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Physics2D.h"
#include "platform/ui/TweenAlpha.h"
#include "platform/ui/UIEventSystem.h"
#include "ui/stack/SSApplication.h"
#include "ui/stack/SSController.h"
#include "ui/stack/SSMotion.h"
#include "ui/stack/SSRoot.h"

namespace Vellora::KeyRush {
namespace {

// The empty scene loaded in place of the others before every screen open.
constexpr const char* kRootSceneName = "Root";
// The shield's size, equal to the area a screen's content covers around its root: x -540..540 and
// y -960..960, with the height matching SSRoot::kViewHeight.
constexpr float kCanvasWidth = 1080;
constexpr float kCanvasHeight = 1920;
constexpr float kShieldFadeInSeconds = 0.5f;
constexpr float kShieldFadeOutSeconds = 0.1f;
// How often a waiting shield routine looks at m_ShieldFading again, so a fade may start up to
// about this much later than it could.
constexpr float kShieldPollSeconds = 0.05f;
// Where a screen's motion waits while the screen loads, in units of placement.
constexpr float kParkedMotionX = 99999;

bool Contains(const std::vector<std::string>& list, const std::string& name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

void SetLocalX(platform::Node& node, float x) {
  platform::Vec3 p = node.localPosition();
  node.SetLocalPosition({x, p.y, p.z});
}

}  // namespace

SSSceneManager::SSSceneManager(SSSceneSettings settings) : m_Settings(std::move(settings)) {}

// ---- start ----

void SSSceneManager::Awake() {
  m_GlobalBgm.clear();
  // Opening a screen purges every top-level node not marked to survive; the mark keeps this tree,
  // with the loaded screens and shields below it, through that.
  node().SetDontDestroyOnLoad(true);
  // Screens take touches through the event system; make sure there is one.
  platform::UIEventSystem::Instance();
  platform::Scene& scene = node().scene();
  // Registered only when the game has no screen of that name itself. The root removes itself after
  // reporting, so the name is free for the next purge.
  if (!scene.HasScreen(kRootSceneName))
    scene.RegisterScreen(kRootSceneName, [](platform::Node& root) { root.AddComponent<SSRootAutoDestroy>(); });

  m_SolidCamera = &node().AddChild("SolidCamera");
  // Half a step off the whole-number placements that ApplyPosition hands out, on the negative
  // side, so this camera has no screen in front of it and only paints black.
  m_SolidCamera->SetLocalPosition({-(SHIELD_TOP_INDEX + 0.5f) * SceneDistance(), 0, -10});
  auto& solid = m_SolidCamera->AddComponent<platform::Camera>();
  solid.SetViewHeight(SSRoot::kViewHeight);
  // ApplyLayer numbers the cameras of layer 0 from 1, so depth 0 comes before them and gives
  // cameras that clear depth only a black ground.
  solid.SetDepth(0);
  solid.SetClearFlags(platform::CameraClearFlags::Color);
  solid.SetBackgroundColor({0, 0, 0, 1});
  m_Scenes = &node().AddChild("Scenes");
  m_Shields = &node().AddChild("Shields");
  // Last, because a loaded screen is parented to m_Scenes, which must exist by then.
  CreateLoadingsThenLoadFirstScene();
}

// Loads the veil before the first screen, so that ShowLoading has something to show from the
// start. Each way out that does not find a veil already present, failure included, leads to
// OnFirstSceneLoad, or the game would stay black.
void SSSceneManager::CreateLoadingsThenLoadFirstScene() {
  const std::string& loading = m_Settings.m_LoadingSceneName;
  if (loading.empty()) {
    OnFirstSceneLoad();
    return;
  }
  if (m_LoadingTop) return;
  bool started = SSApplication::LoadLevel(
      loading, m_Settings.m_IsLoadAsync, true, Guarded([this](platform::Node& root) {
        // Must precede ApplyLayer, which leaves a root without a controller untouched.
        PrepareLoaded(root);
        root.SetName(root.name() + "Top");
        ApplyLayer(root, SHIELD_TOP_INDEX);
        ApplyPosition(root, SHIELD_TOP_INDEX);
        root.SetParent(&node());
        // IsLoadingShown reads this active state, so the veil counts as hidden until ShowLoading.
        root.SetActive(false);
        root.SetDontDestroyOnLoad(true);
        m_LoadingTop = &root;
        OnFirstSceneLoad();
      }),
      // Without a veil the game still starts.
      Guarded([this] { OnFirstSceneLoad(); }));
  // A refusal means the name is still registered, so the start goes on from here instead of
  // waiting for a load.
  if (!started) OnFirstSceneLoad();
}

void SSSceneManager::OnFirstSceneLoad() {
  if (!m_Settings.m_FirstSceneName.empty()) Screen(m_Settings.m_FirstSceneName);
}

// ---- requests ----

void SSSceneManager::Screen(const std::string& sceneName, SceneData data, ControllerCallback onActive,
                            ControllerCallback onDeactive) {
  // The routine takes its arguments by value because it runs on after this call has returned, when
  // the caller's string may be gone.
  StartRoutine(IEScreen(sceneName, std::move(data), std::move(onActive), std::move(onDeactive)));
}

void SSSceneManager::PopUp(const std::string& sceneName, SceneData data, ControllerCallback onActive,
                           ControllerCallback onDeactive) {
  StartRoutine(IEPopUp(sceneName, std::move(data), std::move(onActive), std::move(onDeactive)));
}

void SSSceneManager::LoadMenu(const std::string& sceneName, SceneData /*data*/, ControllerCallback onActive,
                              ControllerCallback onDeactive) {
  StartRoutine(IELoadMenu(sceneName, std::move(onActive), std::move(onDeactive)));
}

void SSSceneManager::Close(bool immediate, Callback callback) { StartRoutine(IEClose(immediate, std::move(callback))); }

// Already at home, a second request for home means leaving the game; from another screen it opens
// home like any other screen.
void SSSceneManager::GoHome() {
  const std::string& home = m_Settings.m_HomeSceneName;
  if (home.empty()) return;
  if (m_CurrentStackScreen && !m_CurrentStackScreen->empty() && m_CurrentStackScreen->front() == home)
    Quit();
  else
    Screen(home);
}

void SSSceneManager::Quit() { platform::Log::Warning("Quit: Please override this"); }

// These two do nothing here. BgmSceneOpen and BgmSceneClose decide what should sound and call
// them; an override does the playing.
void SSSceneManager::PlayBGM(const std::string& /*bgmName*/) {}
void SSSceneManager::StopBGM() {}
void SSSceneManager::OnSceneLoad(platform::Node& /*root*/) {}
void SSSceneManager::OnSceneUnload(platform::Node& /*root*/) {}
void SSSceneManager::OnAnimationFinish(const std::string& /*sceneName*/) {}

// ---- one operation at a time ----

platform::Routine SSSceneManager::WaitBusy() {
  // Always at least to the end of this frame: a request made during an update is applied between
  // frames, after its caller has returned.
  do {
    co_await platform::EndOfFrame{};
  } while (m_IsBusy);
  // Nothing is awaited between seeing the flag clear and taking it, so of several requests waking
  // in the same frame only the first gets through and the others go round again.
  m_IsBusy = true;
}

platform::Routine SSSceneManager::IEScreen(std::string sceneName, SceneData data, ControllerCallback onActive,
                                           ControllerCallback onDeactive) {
  co_await WaitBusy();
  OpenScreen(sceneName, std::move(data), std::move(onActive), std::move(onDeactive));
}

platform::Routine SSSceneManager::IEPopUp(std::string sceneName, SceneData data, ControllerCallback onActive,
                                          ControllerCallback onDeactive) {
  co_await WaitBusy();
  // The same popup still shown (or closing): wait for it to go, letting one close through.
  while (IsShown(sceneName)) {
    // Granted anew each frame, because IEClose uses the permission up. This routine holds
    // m_IsBusy, so without the permission the close it waits for could never start.
    m_CanClose = true;
    co_await platform::EndOfFrame{};
  }
  // A permission nobody used must not let a later close overtake another open.
  m_CanClose = false;
  m_IsBusy = true;
  OpenPopUp(sceneName, std::move(data), std::move(onActive), std::move(onDeactive));
}

platform::Routine SSSceneManager::IELoadMenu(std::string sceneName, ControllerCallback onActive,
                                             ControllerCallback onDeactive) {
  co_await platform::EndOfFrame{};
  OpenRequest r;
  r.sceneName = sceneName;
  // Placement -1 puts the menu beside the screen at 0 instead of among the popups, which count up
  // from 1.
  r.ip = -1;
  // Between the screen's layer 0 and the first popup's layer 1: the menu draws over the screen but
  // under the first popup. Not being 0, it also makes the menu's cameras clear depth only.
  r.ic = 0.8f;
  r.imme = true;
  r.onLoaded = [this](platform::Node& root) { m_Menu = &root; };
  r.onActive = std::move(onActive);
  r.onDeactive = std::move(onDeactive);
  // The menu does not take the busy flag, so it leaves the flag of whatever holds it alone.
  r.ownsBusy = false;
  CmOpen(std::move(r));
}

platform::Routine SSSceneManager::IEClose(bool imme, Callback callback) {
  while (true) {
    co_await platform::EndOfFrame{};
    // A popup re-open waiting for this very close lets it through while holding the flag.
    if (m_CanClose) {
      m_CanClose = false;
      // The flag belongs to the popup open that is waiting, so this close must not release it.
      CloseAny(imme, std::move(callback), false);
      co_return;
    }
    if (!m_IsBusy) break;
  }
  m_IsBusy = true;
  CloseAny(imme, std::move(callback), true);
}

// ---- screens ----

bool SSSceneManager::CanOpenScreen(const std::string& sceneName) const {
  // Every screen is the bottom of its own one-entry stack: only the current one is refused.
  return !(m_CurrentStackScreen && !m_CurrentStackScreen->empty() && m_CurrentStackScreen->front() == sceneName);
}

void SSSceneManager::OpenScreen(const std::string& sceneName, SceneData data, ControllerCallback onActive,
                                ControllerCallback onDeactive) {
  // The request already took the flag in WaitBusy, so a refusal has to give it back or no later
  // request would ever start.
  if (!CanOpenScreen(sceneName)) {
    m_IsBusy = false;
    return;
  }
  Stack* prevStack = m_CurrentStackScreen;
  Stack& stack = m_DictScreen[sceneName];
  // Moved before HideAll runs: DestroyScenesFrom refuses any name in the current stack, so the
  // screen being left could not be destroyed while its stack was still the current one.
  m_CurrentStackScreen = &stack;
  // A screen that was kept still has its entry from the last time; pushing only into an empty
  // stack holds each one at a single name.
  if (stack.empty()) stack.push_back(sceneName);
  onScreenStartChange.Invoke(sceneName);
  // With m_ClearOnLoad the previous screen goes before the load; otherwise it stays up until the
  // new one is shown and is hidden in onAnimEnded.
  if (m_Settings.m_ClearOnLoad) HideAll(prevStack);

  // One callable for three outcomes of the purge: the empty scene loaded, it failed, or the load
  // was refused. It may be copied on the way, so it copies its captures into the request and does
  // not move them out.
  auto open = [this, sceneName, data = std::move(data), onActive = std::move(onActive),
               onDeactive = std::move(onDeactive), prevStack]() {
    OpenRequest r;
    r.sceneName = sceneName;
    r.ip = 0;
    r.ic = 0;
    r.data = data;
    r.imme = true;
    r.onAnimEnded = [this, prevStack] {
      if (!m_Settings.m_ClearOnLoad) HideAll(prevStack);
    };
    r.onActive = onActive;
    r.onDeactive = onDeactive;
    // A screen that cannot be loaded leaves the previous one current.
    r.onFailed = [this, sceneName, prevStack] {
      // m_CurrentStackScreen points at the entry erased here, so it has to be set back in the same
      // step. Without the entry, the same screen can be asked for again.
      m_DictScreen.erase(sceneName);
      m_CurrentStackScreen = prevStack;
    };
    CmOpen(std::move(r));
  };
  // Purge: the empty scene takes the place of everything not kept; the stack's own tree stays.
  auto guarded = Guarded(open);
  if (!SSApplication::LoadLevel(kRootSceneName, false, false, [guarded](platform::Node&) { guarded(); }, guarded))
    open();
}

// Closes the popups first, then the screen they covered. A screen that is kept stays loaded but
// invisible with its stack entry intact, ready for LoadOrActive to bring back.
void SSSceneManager::HideAll(Stack* stack) {
  CloseAllPopUps();
  if (!stack || stack->empty()) return;
  // A copy, because the stack it comes from is emptied below.
  const std::string bottom = stack->front();
  bool destroy = IsNotAdditive(bottom);
  if (SSController* c = GetController(bottom); c && !c->IsCache) destroy = true;
  // Immediate, so the hide has finished when this returns and destroying can follow.
  // forceDontDestroy leaves the destroying to the next step, and ownsBusy is false because the
  // open in progress still needs the flag.
  CmClose(stack->back(), true, {}, true, false);
  if (destroy) {
    DestroyScenesFrom(bottom);
    // DestroyScenesFrom returns early when the root is not loaded, so the stack is emptied here in
    // either case.
    stack->clear();
  }
}

// Ends even when a popup has no loaded root, because ClosePopUp takes the name off the stack
// before anything else. Being immediate, each close is done before the next begins.
void SSSceneManager::CloseAllPopUps() {
  while (!m_StackPopUp.empty()) ClosePopUp(true, {}, false);
}

// ---- popups ----

void SSSceneManager::OpenPopUp(const std::string& sceneName, SceneData data, ControllerCallback onActive,
                               ControllerCallback onDeactive) {
  if (Contains(m_StackPopUp, sceneName)) {
    platform::Log::Warning("This popup was added to stack!");
    m_IsBusy = false;
    return;
  }
  // Counted before the push, so it is this popup's index. The first popup gets n = 0: shield 0,
  // placement 1, layer 1. A second gets n = 1: shield 1, placement 2, layer 2.
  const size_t n = m_StackPopUp.size();
  const std::string underName = n ? m_StackPopUp.back() : CurrentScreen();
  SSController* under = GetController(underName);
  // Handed on so that a popup of type Bgm::SAME carries on the music of what it covers.
  std::string music = under ? under->CurrentBgm : std::string();
  // Pushed before the shield routine starts, as IEShieldOn gives up when the stack is not longer
  // than its index.
  m_StackPopUp.push_back(sceneName);
  StartRoutine(IEShieldOn(under ? n : 0));

  OpenRequest r;
  r.sceneName = sceneName;
  r.ip = static_cast<int>(n) + 1;
  r.ic = static_cast<float>(n + 1);
  r.data = std::move(data);
  r.imme = false;
  r.curBgm = music;
  // The screen below keeps its focus until the popup is fully shown.
  r.onAnimEnded = [this, underName] {
    if (SSController* c = GetController(underName)) c->OnFocus(false);
  };
  r.onActive = std::move(onActive);
  r.onDeactive = std::move(onDeactive);
  // After the erase the stack's size is again the index this popup had: with one popup below, 2
  // goes back to 1 and shield 1 fades out.
  r.onFailed = [this, sceneName] {
    std::erase(m_StackPopUp, sceneName);
    StartRoutine(IEShieldOff(m_StackPopUp.size()));
  };
  CmOpen(std::move(r));
}

// ---- common open ----

void SSSceneManager::CmOpen(OpenRequest request) {
  // Blocks touches from here until the open has ended; both the failed and the finished path below
  // take it back.
  ShieldEmptyOn();
  // Copied out because the request is moved into the lambda within the same call that needs the
  // name.
  const std::string name = request.sceneName;
  ControllerCallback onActive = std::move(request.onActive);
  ControllerCallback onDeactive = std::move(request.onDeactive);
  LoadOrActive(name, std::move(onActive), std::move(onDeactive), [this, r = std::move(request)](bool loaded) {
    if (!loaded) {
      ShieldEmptyOff();
      if (r.onFailed) r.onFailed();
      if (r.ownsBusy) m_IsBusy = false;
      return;
    }
    // Cannot be null here: LoadOrActive reports success only for a root it found or has just
    // entered in m_DictAllScene.
    platform::Node* root = GetScene(r.sceneName);
    if (r.onLoaded) r.onLoaded(*root);
    // Applied on every open and not just after a load, since a popup kept in memory may come back
    // at another height in the stack.
    ApplyLayer(*root, r.ic);
    ApplyPosition(*root, r.ip);
    // The data arrives once the root is active and placed but before its transition, so the
    // content can be filled in before it comes into view.
    if (SSController* c = GetController(r.sceneName)) c->OnSet(r.data);
    PlayAnimation(r.sceneName, r.imme ? AnimType::NO_ANIM : AnimType::SHOW, [this, r] {
      ShowAndBgmChangeOpen(r.sceneName, r.curBgm);
      ShieldEmptyOff();
      // Runs after the new front has gained focus, so a covered screen hears OnFocus(false) only
      // after the popup has heard OnFocus(true).
      if (r.onAnimEnded) r.onAnimEnded();
      if (r.ownsBusy) m_IsBusy = false;
    });
  });
}

// Ends in next(true) with the root active, or in next(false). A root already in memory is answered
// before this returns; a new one only once its load has been reported.
void SSSceneManager::LoadOrActive(const std::string& sceneName, ControllerCallback onActive,
                                  ControllerCallback onDeactive, std::function<void(bool)> next) {
  if (IsLoaded(sceneName)) {
    if (SSController* c = GetController(sceneName)) {
      c->OnActive = std::move(onActive);
      c->OnDeactive = std::move(onDeactive);
    }
    SetShown(sceneName, true);
    next(true);
    return;
  }
  const bool additive = !IsNotAdditive(sceneName);
  auto onLoaded = Guarded([this, sceneName, onActive, onDeactive, next](platform::Node& root) {
    PrepareLoaded(root);
    if (SSMotion* motion = root.GetComponentInChildren<SSMotion>(true))
      SetLocalX(motion->node(), kParkedMotionX * kWorldUnitsPerStackUnit);
    // Entered before the calls below, because GetController and SetShown find the root by this
    // name.
    m_DictAllScene[sceneName] = &root;
    // Puts the screen under the manager's own surviving tree, out of reach of the purge that the
    // next screen open brings.
    root.SetParent(m_Scenes);
    if (SSController* c = GetController(sceneName)) {
      c->OnActive = onActive;
      c->OnDeactive = onDeactive;
    }
    SetShown(sceneName, true);
    OnSceneLoad(root);
    next(true);
  });
  auto onFailed = Guarded([next] { next(false); });
  if (!SSApplication::LoadLevel(sceneName, m_Settings.m_IsLoadAsync, additive, onLoaded, onFailed)) next(false);
}

void SSSceneManager::PrepareLoaded(platform::Node& root) {
  // Every screen has a controller, so the stack can always talk to it.
  if (!root.GetComponent<SSController>()) root.AddComponent<SSController>();
}

void SSSceneManager::SetShown(const std::string& sceneName, bool shown) {
  platform::Node* root = GetScene(sceneName);
  if (!root) return;
  if (SSController* c = GetController(sceneName)) {
    ControllerCallback& slot = shown ? c->OnActive : c->OnDeactive;
    if (slot) {
      // Taken out and cleared before the call, so a callback that sets a new one-shot does not
      // have it wiped afterwards.
      ControllerCallback once = std::move(slot);
      slot = nullptr;
      once(*c);
    }
  }
  // After the callback, which therefore still sees the root in the state it is leaving.
  root->SetActive(shown);
}

// ---- closing ----

void SSSceneManager::CmClose(const std::string& sceneName, bool imme, Callback onAnimEnded, bool forceDontDestroy,
                             bool ownsBusy) {
  SSController* c = GetController(sceneName);
  if (!c) {
    // Nothing loaded under that name: nothing to close, but the flag must not stay taken.
    if (ownsBusy) m_IsBusy = false;
    return;
  }
  ShieldEmptyOn();
  // Focus and OnHide go ahead of the transition, while the screen is still visible and loaded.
  c->OnFocus(false);
  c->OnHide();
  PlayAnimation(sceneName, imme ? AnimType::NO_ANIM : AnimType::HIDE,
                [this, sceneName, onAnimEnded = std::move(onAnimEnded), forceDontDestroy, ownsBusy] {
                  // Hidden before it may be destroyed, so OnDeactive still gets a live controller.
                  SetShown(sceneName, false);
                  if (!forceDontDestroy && ShouldDestroy(sceneName)) DestroyScene(sceneName);
                  ShieldEmptyOff();
                  if (onAnimEnded) onAnimEnded();
                  if (ownsBusy) m_IsBusy = false;
                });
}

void SSSceneManager::CloseAny(bool imme, Callback callback, bool ownsBusy) {
  if (!m_StackPopUp.empty()) {
    ClosePopUp(imme, std::move(callback), ownsBusy);
    return;
  }
  // Screens never stack here, so with no popup there is nothing to close.
  if (ownsBusy) m_IsBusy = false;
}

// Needs at least one open popup; both callers check that first. The flag, when owned, is released
// at the end of CmClose.
void SSSceneManager::ClosePopUp(bool imme, Callback callback, bool ownsBusy) {
  // Copied, since the reference from back() dies with the pop.
  const std::string name = m_StackPopUp.back();
  m_StackPopUp.pop_back();
  const std::string below = !m_StackPopUp.empty() ? m_StackPopUp.back() : CurrentScreen();
  // Equals the index the closed popup had, and so names its shield: closing the upper of two
  // popups leaves 1, and shield 1 fades out while shield 0 stays.
  const size_t stillOpen = m_StackPopUp.size();
  CmClose(name, imme,
          [this, below, stillOpen, callback = std::move(callback)] {
            StartRoutine(IEShieldOff(stillOpen));
            ShowAndBgmChangeClose(below);
            if (callback) callback();
          },
          false, ownsBusy);
}

// m_IsAllAdditive overrides the list altogether. A listed scene is destroyed on close and is
// loaded with the purge of unkept top-level nodes.
bool SSSceneManager::IsNotAdditive(const std::string& sceneName) const {
  return !m_Settings.m_IsAllAdditive && Contains(m_Settings.m_NotAdditiveSceneList, sceneName);
}

// Two independent reasons to destroy: the scene is not additive, or its controller has cleared
// IsCache. Otherwise it stays in memory, hidden.
bool SSSceneManager::ShouldDestroy(const std::string& sceneName) const {
  if (IsNotAdditive(sceneName)) return true;
  SSController* c = GetController(sceneName);
  return c && !c->IsCache;
}

// ---- destroying ----

void SSSceneManager::DestroyScenesFrom(const std::string& sceneName) {
  if (!IsLoaded(sceneName)) {
    platform::Log::Warning("No exist scene to destroy: " + sceneName);
    return;
  }
  if (Contains(m_StackPopUp, sceneName)) {
    platform::Log::Warning("This pop up is active now: " + sceneName);
    return;
  }
  if (m_CurrentStackScreen && Contains(*m_CurrentStackScreen, sceneName)) {
    platform::Log::Warning("Can't destroy this scene. It's in an active stack: " + sceneName);
    return;
  }
  for (auto& [bottom, stack] : m_DictScreen) {
    if (!Contains(stack, sceneName)) continue;
    while (!stack.empty()) {
      // Copied before the pop, since the name is still needed to destroy the scene and to see
      // whether the end is reached.
      std::string top = stack.back();
      stack.pop_back();
      DestroyScene(top);
      if (top == sceneName) break;
    }
    return;
  }
  DestroyScene(sceneName);
}

void SSSceneManager::DestroyScene(const std::string& sceneName) {
  platform::Node* root = GetScene(sceneName);
  if (!root) return;
  // Told first, while the root can still be found by name and is whole.
  OnSceneUnload(*root);
  m_DictAllScene.erase(sceneName);
  // Frees the name; LoadLevel refuses a name still registered, so the screen could otherwise never
  // be loaded again.
  SSApplication::OnUnloaded(*root);
  if (root == m_Menu) m_Menu = nullptr;
  root->Destroy();
}

// ---- transitions ----

SSMotion* SSSceneManager::FindMotion(const std::string& sn) const {
  platform::Node* root = GetScene(sn);
  return root ? root->GetComponentInChildren<SSMotion>(true) : nullptr;
}

// With NO_ANIM, or without a motion, the callback runs before this returns; HideAll and
// CloseAllPopUps rely on that. Otherwise it runs later, from the routine.
void SSSceneManager::PlayAnimation(const std::string& sn, AnimType animType, Callback callback) {
  SSMotion* motion = FindMotion(sn);
  if (animType == AnimType::NO_ANIM) {
    // Brings back a motion that LoadOrActive parked out of view; without this a screen opened with
    // no transition would stay invisible.
    if (motion) SetLocalX(motion->node(), 0);
    if (callback) callback();
    return;
  }
  if (!motion) {
    if (callback) callback();
    return;
  }
  StartRoutine(IEPlayAnimation(sn, animType, std::move(callback)));
}

platform::Routine SSSceneManager::IEPlayAnimation(std::string sn, AnimType animType, Callback callback) {
  if (SSMotion* motion = FindMotion(sn)) motion->Reset(animType);
  co_await platform::NextFrame{};
  // Stays 0 if the motion has gone during the wait, so the callback still comes. A PopupMotion
  // leaves TimeShow at 0 too, so its open ends while the show clip is still playing; its hide is
  // waited for in full.
  float length = 0;
  if (SSMotion* motion = FindMotion(sn)) {
    switch (animType) {
      case AnimType::SHOW:
        length = motion->TimeShow();
        motion->PlayShow();
        break;
      case AnimType::SHOW_BACK:
        length = motion->TimeShowBack();
        motion->PlayShowBack();
        break;
      case AnimType::HIDE:
        length = motion->TimeHide();
        motion->PlayHide();
        break;
      case AnimType::HIDE_BACK:
        length = motion->TimeHideBack();
        motion->PlayHideBack();
        break;
      case AnimType::NO_ANIM:
        break;
    }
  }
  // Real time: a slowed or stopped game clock does not hold the screens up.
  co_await platform::WaitRealtime{length};
  co_await platform::EndOfFrame{};
  OnAnimationFinish(sn);
  if (callback) callback();
}

// ---- focus and music ----

void SSSceneManager::ShowAndBgmChangeOpen(const std::string& sceneName, const std::string& curBgm) {
  SSController* c = GetController(sceneName);
  if (c) {
    c->OnFocus(true);
    c->OnShow();
  }
  onSceneFocus.Invoke(sceneName);
  // Looked up again because OnShow or a listener of onSceneFocus may have destroyed the screen.
  if (SSController* again = GetController(sceneName)) BgmSceneOpen(curBgm, *again);
}

void SSSceneManager::ShowAndBgmChangeClose(const std::string& sceneName) {
  if (SSController* c = GetController(sceneName)) c->OnFocus(true);
  onSceneFocus.Invoke(sceneName);
  if (SSController* c = GetController(sceneName)) BgmSceneClose(*c);
}

// Picks the music for a newly opened screen or popup and notes it in CurrentBgm for BgmSceneClose
// to resume. Over a PLAY screen with BgmName "a", a SAME popup gets "a" as curBgm and notes it as
// well. A global track overrides all of this and leaves CurrentBgm as it was.
void SSSceneManager::BgmSceneOpen(const std::string& curBgm, SSController& controller) {
  if (!m_GlobalBgm.empty()) {
    PlayBGM(m_GlobalBgm);
    return;
  }
  switch (controller.BgmType) {
    case Bgm::NONE:
      StopBGM();
      break;
    case Bgm::SAME:
      controller.CurrentBgm = curBgm;
      // With nothing noted below, whatever is playing is left alone.
      if (!curBgm.empty()) PlayBGM(curBgm);
      break;
    case Bgm::PLAY:
      controller.CurrentBgm = controller.BgmName;
      if (!controller.BgmName.empty()) PlayBGM(controller.BgmName);
      break;
    case Bgm::CUSTOM:
      // Only silences and notes the name; the track is first played from here when something above
      // this screen closes.
      StopBGM();
      controller.CurrentBgm = controller.BgmName;
      break;
  }
}

// The controller is the one coming back to the front, not the one closed. Type NONE stops what the
// closed popup was playing; the others resume their noted track.
void SSSceneManager::BgmSceneClose(SSController& controller) {
  if (!m_GlobalBgm.empty()) return;
  if (controller.BgmType == Bgm::NONE) {
    StopBGM();
    return;
  }
  if (!controller.CurrentBgm.empty()) PlayBGM(controller.CurrentBgm);
}

// ---- layers and shields ----

void SSSceneManager::ApplyLayer(platform::Node& root, float layer) {
  SSController* c = root.GetComponent<SSController>();
  if (!c || !c->shouldChangeCanvasOrder) return;
  SSRoot* ssRoot = root.GetComponent<SSRoot>();
  std::vector<platform::Camera*> cameras;
  if (ssRoot)
    cameras = ssRoot->m_Cameras;
  else
    root.GetComponentsInChildren(cameras, true);
  // Keeps the cameras in the order the screen gave them, ties included, while their depths are
  // replaced by consecutive ones.
  std::stable_sort(cameras.begin(), cameras.end(),
                   [](platform::Camera* a, platform::Camera* b) { return a->depth() < b->depth(); });
  // With D for DEPTH_DISTANCE, layer 2 has base 2D and its cameras get 2D+1, 2D+2 and so on. The
  // shield above it is at 3D, so a screen needs fewer than D cameras to stay beneath it. Rounding
  // matters for the menu's layer of 0.8.
  const int base = static_cast<int>(std::lround(DEPTH_DISTANCE * layer));
  int k = 1;
  for (platform::Camera* camera : cameras) {
    camera->SetDepth(static_cast<float>(k++ + base));
    // Only the bottom layer clears as it was made to; everything above draws over it.
    camera->SetClearFlags(layer == 0 && ssRoot ? ssRoot->LoadedClearFlags(*camera) : platform::CameraClearFlags::Depth);
  }
}

// With CameraAndMesh each index has its own stretch of world along x, so a camera does not see its
// neighbours' content; shields lie on the opposite side in y. In the other mode all roots share
// the origin.
void SSSceneManager::ApplyPosition(platform::Node& root, int positionIndex) {
  if (m_Settings.m_UIType == UIType::CameraAndMesh)
    root.SetLocalPosition({static_cast<float>(positionIndex) * SceneDistance(), SceneDistance(), 0});
  else
    root.SetLocalPosition({0, 0, 0});
}

platform::Node& SSSceneManager::CreateShield(int index, float alpha) {
  platform::Node& shield = m_Shields->AddChild("Shield" + std::to_string(index));
  shield.SetDontDestroyOnLoad(true);
  if (m_Settings.m_UIType == UIType::CameraAndMesh)
    shield.SetLocalPosition({static_cast<float>(index) * SceneDistance(), -SceneDistance(), 0});
  platform::Node& cameraNode = shield.AddChild("Camera");
  cameraNode.SetLocalPosition({0, 0, -10});
  auto& camera = cameraNode.AddComponent<platform::Camera>();
  camera.SetViewHeight(SSRoot::kViewHeight);
  // Exactly one below the first camera of layer index + 1: shield 0 is at DEPTH_DISTANCE and the
  // first popup starts at DEPTH_DISTANCE + 1, so the shield dims everything under the popup but
  // not the popup.
  camera.SetDepth(static_cast<float>((index + 1) * DEPTH_DISTANCE));
  camera.SetClearFlags(platform::CameraClearFlags::Depth);
  auto& sprite = shield.AddComponent<platform::Sprite>(platform::Vec2{kCanvasWidth, kCanvasHeight},
                                                      platform::Color{0, 0, 0, 1});
  sprite.SetSortingOrder((index + 1) * DEPTH_DISTANCE);
  // A full-canvas hit box in front: touches stop here instead of reaching what lies below.
  shield.AddComponent<platform::BoxCollider2D>().SetSize({kCanvasWidth, kCanvasHeight});
  SetShieldColor(shield, {m_Settings.m_DefaultShieldColor.r, m_Settings.m_DefaultShieldColor.g,
                          m_Settings.m_DefaultShieldColor.b, alpha});
  return shield;
}

// Shields are made on demand and kept for reuse. The loop fills the list up to the index, so a
// shield's place in it is also its layer.
platform::Node& SSSceneManager::ShieldAt(size_t index) {
  while (m_ListShield.size() <= index)
    m_ListShield.push_back(&CreateShield(static_cast<int>(m_ListShield.size()), m_Settings.m_DefaultShieldColor.a));
  return *m_ListShield[index];
}

// The sprite's own colour stays opaque and the node's alpha alone carries the opacity; the fades
// are started on that same node.
void SSSceneManager::SetShieldColor(platform::Node& shield, platform::Color color) {
  if (auto* sprite = shield.GetComponent<platform::Sprite>()) sprite->SetColor({color.r, color.g, color.b, 1});
  shield.SetAlpha(color.a);
}

platform::Routine SSSceneManager::IEShieldOn(size_t index) {
  while (m_ShieldFading) co_await platform::WaitRealtime{kShieldPollSeconds};
  // The popup it was for may have closed while this waited.
  if (m_StackPopUp.size() <= index) co_return;
  // One fade at a time across all shields; the other shield routines poll this flag before they
  // touch theirs.
  m_ShieldFading = true;
  platform::Node& shield = ShieldAt(index);
  shield.SetActive(true);
  // Shields are reused, and IEShieldOff has switched off the hit box of one used before.
  SetShieldTakesTouches(&shield, true);
  const platform::Color color = m_Settings.m_DefaultShieldColor;
  SetShieldColor(shield, color);
  if (m_Settings.m_UIType == UIType::CameraAndMesh) {
    auto& tween = platform::TweenAlpha::Begin(shield, kShieldFadeInSeconds, color.a);
    // Runs on real time, so a paused game clock cannot leave m_ShieldFading set and block the
    // later fades.
    tween.SetUseUnscaledTime(true);
    tween.onFinished.Add([this] { m_ShieldFading = false; });
  } else {
    // No tween runs in this mode, so nothing else would clear the flag.
    m_ShieldFading = false;
  }
}

// If a popup closes 0.1 s into the 0.5 s fade in, touches pass at once, the routine polls for the
// remaining 0.4 s or so, and only then does the 0.1 s fade out begin.
platform::Routine SSSceneManager::IEShieldOff(size_t index) {
  // Its popup is gone: the dimming stops touches now, not once it has faded (and not after a fade
  // in that may still be running either), or a tap just after a close would be lost.
  SetShieldTakesTouches(DimmingShield(index), false);
  while (m_ShieldFading) co_await platform::WaitRealtime{kShieldPollSeconds};
  platform::Node* shield = DimmingShield(index);
  if (!shield || !shield->activeSelf()) co_return;
  // A popup opened at this place meanwhile has its dimming back.
  if (m_StackPopUp.size() > index) {
    SetShieldTakesTouches(shield, true);
    co_return;
  }
  m_ShieldFading = true;
  auto& tween = platform::TweenAlpha::Begin(*shield, kShieldFadeOutSeconds, kShieldFadeOutAlpha);
  tween.SetUseUnscaledTime(true);
  // The shield is deactivated only after the fade, and the flag is cleared last so that a waiting
  // fade finds it already hidden.
  tween.onFinished.Add([this, shield] {
    shield->SetActive(false);
    m_ShieldFading = false;
  });
}

void SSSceneManager::SetShieldTakesTouches(platform::Node* shield, bool takes) {
  if (auto* collider = shield ? shield->GetComponent<platform::BoxCollider2D>() : nullptr) collider->SetEnabled(takes);
}

// Counted, because operations can overlap: with the menu loading during a screen open the count is
// 2, and the first to finish leaves the shield up for the other. Its alpha is 0, so it stops
// touches without dimming.
void SSSceneManager::ShieldEmptyOn() {
  if (!m_ShieldEmpty) m_ShieldEmpty = &CreateShield(SHIELD_TOP_INDEX - 2, 0);
  m_ShieldEmpty->SetActive(true);
  ++m_ShieldEmptyCount;
}

void SSSceneManager::ShieldEmptyOff() {
  // An unpaired call must not take the count below zero, or the next On would be cancelled out.
  if (m_ShieldEmptyCount <= 0) return;
  if (--m_ShieldEmptyCount == 0 && m_ShieldEmpty) m_ShieldEmpty->SetActive(false);
}

// ---- loading veil ----

bool SSSceneManager::IsLoadingShown() const { return m_LoadingTop && m_LoadingTop->activeSelf(); }

// Does nothing without a loaded veil. The shield lies just under the veil and is kept between
// uses, so its alpha is set anew each time. callBack belongs to the timeout: with timeOut 0 no
// timer starts and it is not called.
void SSSceneManager::ShowLoading(float alpha, float timeOut, Callback callBack, float /*delay*/) {
  if (!m_LoadingTop) return;
  if (!m_ShieldTop) m_ShieldTop = &CreateShield(SHIELD_TOP_INDEX - 1, alpha);
  m_ShieldTop->SetActive(true);
  const platform::Color c = m_Settings.m_DefaultShieldColor;
  SetShieldColor(*m_ShieldTop, {c.r, c.g, c.b, alpha});
  m_LoadingTop->SetActive(true);
  ++m_LoadingCount;
  if (timeOut > 0) m_LoadingTimers.push_back(StartRoutine(IEHideLoading(timeOut, std::move(callBack))));
}

void SSSceneManager::HideLoading(bool isForceHide) {
  if (!IsLoadingShown()) return;
  const int was = m_LoadingCount;
  // Each ShowLoading needs its own hide: after two shows the first hide takes the count from 2 to
  // 1 and the veil stays, the second finds 1 and removes it. isForceHide removes it whatever the
  // count.
  if (m_LoadingCount > 0) --m_LoadingCount;
  if (was <= 1 || isForceHide) {
    m_LoadingCount = 0;
    if (m_ShieldTop) m_ShieldTop->SetActive(false);
    m_LoadingTop->SetActive(false);
  }
  std::vector<platform::RoutineHandle> timers = std::move(m_LoadingTimers);
  // A moved-from vector has no guaranteed content, so it is emptied explicitly before new timers
  // are added.
  m_LoadingTimers.clear();
  for (platform::RoutineHandle h : timers) StopRoutine(h);
}

platform::Routine SSSceneManager::IEHideLoading(float timeOut, Callback callBack) {
  co_await platform::WaitRealtime{timeOut};
  HideLoading(false);
  if (callBack) callBack();
}

// ---- back key ----

void SSSceneManager::Update() {
  if (!platform::Engine::Current().input().backKeyDown()) return;
  // An ad over everything takes the back key itself.
  if (AdOnScreen()) return;
  // The topmost popup gets the key, or the current screen when none is open. Its controller
  // decides what back means; Close is the fallback when there is no controller.
  const std::string front = !m_StackPopUp.empty() ? m_StackPopUp.back() : CurrentScreen();
  if (SSController* c = GetController(front))
    c->OnKeyBack();
  else
    Close(false, {});
}

// ---- read side ----

std::vector<std::string> SSSceneManager::CurrentStack() const {
  return m_CurrentStackScreen ? *m_CurrentStackScreen : std::vector<std::string>{};
}

// Empty when no screen is current, in which case lookups by this name give null.
std::string SSSceneManager::CurrentScreen() const {
  return m_CurrentStackScreen && !m_CurrentStackScreen->empty() ? m_CurrentStackScreen->back() : std::string();
}

// A kept but hidden screen does not count, while one still playing its hide transition does;
// IEPopUp relies on the latter to wait for a closing popup.
bool SSSceneManager::IsShown(const std::string& sceneName) const {
  platform::Node* root = GetScene(sceneName);
  return root && root->activeSelf();
}

platform::Node* SSSceneManager::GetScene(const std::string& sceneName) const {
  auto it = m_DictAllScene.find(sceneName);
  return it == m_DictAllScene.end() ? nullptr : it->second;
}

SSController* SSSceneManager::GetController(const std::string& sceneName) const {
  platform::Node* root = GetScene(sceneName);
  return root ? root->GetComponent<SSController>() : nullptr;
}

platform::Node* SSSceneManager::AdOnScreen() {
  auto* ad = platform::Engine::Current().scene().FindComponent<platform::LocalAdView>();
  // A view already marked for destruction no longer counts, so the back key and touches return to
  // the screens at once.
  return ad && !ad->node().pendingDestroy() ? &ad->node() : nullptr;
}

// The roots that may be used right now, in order of precedence: an ad alone, nothing under the
// veil or during an operation, the top popup alone, or else the screen together with the menu
// beside it.
std::vector<platform::Node*> SSSceneManager::FrontmostRoots() const {
  if (platform::Node* ad = AdOnScreen()) return {ad};
  if (IsLoadingShown() || m_IsBusy) return {};
  if (!m_StackPopUp.empty()) return {GetScene(m_StackPopUp.back())};
  std::vector<platform::Node*> roots;
  if (platform::Node* screen = GetScene(CurrentScreen())) roots.push_back(screen);
  if (m_Menu && m_Menu->activeInHierarchy()) roots.push_back(m_Menu);
  return roots;
}

}  // namespace Vellora::KeyRush

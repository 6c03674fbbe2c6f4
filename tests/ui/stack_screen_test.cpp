/*
 * Checks changes of the full screen: data and focus order, caching, the purge of stray nodes,
 * music, and the queue that runs opens and closes one at a time. A request returns at once; a
 * later frame takes the busy flag, which is held until the change is done, so end states are read
 * after Settle. AddScreen registers a screen by name, `builds` counts how often it was built and
 * `calls` records what its controller was told. Tests that loop over settings restart the engine
 * for each one and clear the records they read, since those outlive it.
 */
#include <gtest/gtest.h>

#include "stack_fixture.h"
#include "ui/stack/SSApplication.h"

using namespace stack_test;
using Vellora::KeyRush::SSApplication;
using Vellora::KeyRush::SSSceneSettings;
using Strings = std::vector<std::string>;

class StackScreenTest : public StackFixture {};

TEST_F(StackScreenTest, TheCallerHasReturnedBeforeTheScreenIsBuiltAndGetsItsData) {
  MakeStack();
  AddScreen("A");
  stack().Screen("A", 7);
  EXPECT_FALSE(stack().IsBusy());
  EXPECT_EQ(builds["A"], 0);
  // One frame is enough to take the flag but not to build the screen, so the two steps can be seen
  // apart.
  StepFrames(1);
  EXPECT_TRUE(stack().IsBusy()) << "taken between frames";
  EXPECT_EQ(builds["A"], 0);
  Settle();
  // A new screen: data, focus after its (immediate) transition, then its first start.
  EXPECT_EQ(CallsOf("A"), (Strings{"OnSet(7)", "OnFocus(1)", "OnShow", "OnEnableFS"}));
  EXPECT_EQ(stack().CurrentScreen(), "A");
  ASSERT_NE(stack().GetScene("A"), nullptr);
  EXPECT_EQ(stack().GetScene("A")->parent()->name(), "Scenes");
  EXPECT_EQ(CameraOf("A")->depth(), 1);
}

TEST_F(StackScreenTest, TheNextScreenShowsBeforeThePreviousOneIsHiddenAndCached) {
  for (bool clearOnLoad : {false, true}) {
    SCOPED_TRACE(clearOnLoad ? "clear on load" : "hide after");
    RestartEngine();
    calls.clear();
    builds.clear();
    SSSceneSettings s;
    s.m_ClearOnLoad = clearOnLoad;
    MakeStack(s);
    AddScreen("A");
    AddScreen("B");
    Strings started;
    stack().onScreenStartChange.Add([&](const std::string& n) { started.push_back(n); });
    stack().Screen("A", 1);
    Settle();
    stack().Screen("B", 2);
    Settle();
    EXPECT_EQ(started, (Strings{"A", "B"}));
    EXPECT_EQ(stack().CurrentScreen(), "B");
    EXPECT_TRUE(stack().IsLoaded("A"));
    EXPECT_FALSE(stack().IsShown("A"));
    EXPECT_TRUE(stack().IsShown("B"));
    // IndexOf gives -1 for a call that never came, which would pass the less-than check below, so
    // the call's presence is asserted first.
    ASSERT_GE(IndexOf("A:OnHide"), 0);
    // Both settings end in the same state and differ only in when A hides: before B gets its data
    // with clear on load, after B's OnShow without it.
    if (clearOnLoad)
      EXPECT_LT(IndexOf("A:OnHide"), IndexOf("B:OnSet(2)"));
    else
      EXPECT_GT(IndexOf("A:OnHide"), IndexOf("B:OnShow"));

    // Back to the cached one: no rebuild, made visible (OnEnableFS) before it gets the new data.
    calls.clear();
    stack().Screen("A", 3);
    Settle();
    EXPECT_EQ(builds["A"], 1);
    EXPECT_EQ(CallsOf("A"), (Strings{"OnEnableFS", "OnSet(3)", "OnFocus(1)", "OnShow"}));
    stack().Screen("B");
    Settle();
    stack().Screen("A", 4);
    Settle();
    // `calls` was not cleared before this visit, so A's list now spans two of them. Only its end
    // and the new data are checked.
    EXPECT_EQ(CallsOf("A").back(), "OnShow");
    EXPECT_NE(IndexOf("A:OnSet(4)"), -1);
  }
}

TEST_F(StackScreenTest, ReopeningTheCurrentScreenChangesNothing) {
  MakeStack();
  AddScreen("A");
  stack().Screen("A", 1);
  Settle();
  // A plain node that a real screen change would destroy; finding it again at the end shows that
  // the purge did not run.
  platform::Node& stray = engine().scene().CreateNode("Stray");
  calls.clear();
  Strings started;
  stack().onScreenStartChange.Add([&](const std::string& n) { started.push_back(n); });
  stack().Screen("A", 2);
  Settle();
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(started.empty());
  EXPECT_FALSE(stack().IsBusy());
  EXPECT_EQ(engine().scene().FindNode("Stray"), &stray) << "no purge";
}

TEST_F(StackScreenTest, AScreenOpenPurgesEverythingButWhatIsKept) {
  MakeStack();
  AddScreen("A");
  AddScreen("B");
  stack().Screen("A");
  Settle();
  // The two nodes differ only in the don't-destroy flag, and that alone decides which one outlives
  // the change to B.
  engine().scene().CreateNode("Stray");
  engine().scene().CreateNode("Kept").SetDontDestroyOnLoad(true);
  stack().Screen("B");
  Settle();
  EXPECT_EQ(engine().scene().FindNode("Stray"), nullptr);
  EXPECT_NE(engine().scene().FindNode("Kept"), nullptr);
  EXPECT_TRUE(stack().IsLoaded("A")) << "the stack's screens survive";
  EXPECT_NE(engine().scene().FindNode("[@UIEventSystem]"), nullptr);
  EXPECT_FALSE(SSApplication::IsRegistered("Root")) << "the purge scene goes once it reported";
}

TEST_F(StackScreenTest, OpensAndClosesRunOneAtATimeInRequestOrder) {
  MakeStack();
  AddScreen("A");
  AddScreen("B");
  AddScreen("P", {.show = 0.5f, .hide = 0.2f});
  stack().Screen("A");
  Settle();
  stack().PopUp("P", 1);
  stack().Screen("B", 2);
  // B waits while P's show transition holds the flag.
  ASSERT_TRUE(StepUntil([&] { return IndexOf("P:OnSet(1)") >= 0; }));
  // Still within P's 0.5 s show, so B must not have been built.
  StepSeconds(0.3);
  EXPECT_TRUE(stack().IsBusy());
  EXPECT_EQ(builds["B"], 0);
  Settle();
  EXPECT_LT(IndexOf("P:OnShow"), IndexOf("B:OnSet(2)"));
  // The screen change closed the popup.
  EXPECT_GT(IndexOf("P:OnHide"), IndexOf("B:OnShow"));
  EXPECT_TRUE(stack().PopUpStack().empty());
  EXPECT_FALSE(stack().IsShown("P"));
  EXPECT_EQ(stack().CurrentScreen(), "B");
}

TEST_F(StackScreenTest, ScreensOfTheNotAdditiveListAndUncachedOnesAreDestroyedWhenHidden) {
  struct Case {
    const char* what;
    Strings notAdditive;
    bool allAdditive;
    bool cache;
    bool destroyed;
  };
  // A hidden screen is destroyed if it is not cacheable, or if it is on the list while the
  // all-additive setting is off. The third row has A on the list and still keeps it.
  const std::vector<Case> cases = {
      {"cached", {}, false, true, false},
      {"not additive", {"A"}, false, true, true},
      {"all additive overrides the list", {"A"}, true, true, false},
      {"not cacheable", {}, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RestartEngine();
    builds.clear();
    SSSceneSettings s;
    s.m_NotAdditiveSceneList = c.notAdditive;
    s.m_IsAllAdditive = c.allAdditive;
    MakeStack(s);
    AddScreen("A", {.cache = c.cache});
    AddScreen("B");
    stack().Screen("A");
    Settle();
    stack().Screen("B");
    Settle();
    EXPECT_EQ(stack().IsLoaded("A"), !c.destroyed);
    // The registration has to go together with the scene: LoadLevel refuses a name that is still
    // registered, so A could not be opened again.
    EXPECT_EQ(SSApplication::IsRegistered("A"), !c.destroyed);
    stack().Screen("A");
    Settle();
    EXPECT_TRUE(stack().IsShown("A"));
    // A destroyed A is built again on its return, giving 2 builds; a cached one stays at 1.
    EXPECT_EQ(builds["A"], c.destroyed ? 2 : 1);
  }
}

TEST_F(StackScreenTest, AScreenThatCannotBeLoadedLeavesThePreviousOneCurrent) {
  MakeStack();
  AddScreen("A");
  AddScreen("B");
  stack().Screen("A");
  Settle();
  stack().Screen("Missing");
  Settle();
  EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "No screen named Missing"));
  EXPECT_EQ(stack().CurrentScreen(), "A");
  EXPECT_TRUE(stack().IsShown("A"));
  EXPECT_FALSE(stack().IsBusy());
  EXPECT_FALSE(SSApplication::IsRegistered("Missing"));
  // Shows that the failed load left nothing blocked: the next request gets the flag and hides A as
  // usual.
  stack().Screen("B");
  Settle();
  EXPECT_EQ(stack().CurrentScreen(), "B");
  EXPECT_FALSE(stack().IsShown("A"));
}

TEST_F(StackScreenTest, FocusDrivesTheMusicHooksByEachScreensMusicKind) {
  auto& s = MakeStack<RecordingStack>();
  using Vellora::KeyRush::Bgm;
  AddScreen("Home", {.bgm = Bgm::PLAY, .bgmName = "menu"});
  AddScreen("Same", {.bgm = Bgm::SAME});
  AddScreen("Quiet", {.bgm = Bgm::NONE});
  AddScreen("Custom", {.bgm = Bgm::CUSTOM, .bgmName = "own"});
  s.Screen("Home");
  Settle();
  EXPECT_EQ(s.hooks, (Strings{"play:menu"}));
  EXPECT_EQ(s.GetController("Home")->CurrentBgm, "menu");
  // A popup of kind SAME takes the music of what it opens over.
  s.PopUp("Same");
  Settle();
  EXPECT_EQ(s.GetController("Same")->CurrentBgm, "menu");
  s.Close();
  Settle();
  s.PopUp("Quiet");
  Settle();
  s.Close();
  Settle();
  // Each change of focus calls a hook: Home opens (play), Same opens and takes over "menu" (play),
  // Same closes and Home regains focus (play), Quiet opens (stop), Quiet closes and Home has the
  // focus again (play).
  EXPECT_EQ(s.hooks, (Strings{"play:menu", "play:menu", "play:menu", "stop", "play:menu"}));
  s.hooks.clear();
  s.Screen("Custom");
  Settle();
  EXPECT_EQ(s.hooks.front(), "stop");
  EXPECT_EQ(s.GetController("Custom")->CurrentBgm, "own");
  s.hooks.clear();
  s.SetGlobalBgm("global");
  // Kind NONE stopped the music earlier; with a global track set, the same screen plays that track
  // instead.
  s.Screen("Quiet");
  Settle();
  EXPECT_EQ(s.hooks, (Strings{"play:global"}));
}

TEST_F(StackScreenTest, SSApplicationLoadsANameOnlyOnceUntilItIsUnloaded) {
  MakeStack();
  AddScreen("A");
  int loaded = 0;
  EXPECT_TRUE(SSApplication::LoadLevel("A", true, true, [&](platform::Node&) { ++loaded; }));
  // The name is taken by the first call itself, before any frame has run. This call is therefore
  // refused, and its callback never runs, which keeps `loaded` at 1.
  EXPECT_FALSE(SSApplication::LoadLevel("A", true, true, [&](platform::Node&) { ++loaded; }));
  EXPECT_TRUE(log().Contains(platform::LogLevel::Warning, "Loaded this scene before. Please check again."));
  StepFrames(2);
  EXPECT_EQ(loaded, 1);
  EXPECT_EQ(builds["A"], 1);
}

TEST_F(StackScreenTest, TheMenuOverlayOpensBesideAScreenChangeWithoutReleasingItsFlag) {
  MakeStack();
  AddScreen("A");
  AddScreen("Menu");
  stack().Screen("A");
  Settle();
  stack().LoadMenu("Menu", 99);
  stack().Screen("B");
  // B can be registered after it was requested, because the stack looks the name up only in a
  // later frame.
  AddScreen("B");
  // Stops at the moment the menu is shown while B is still on its way. If the menu's opening
  // released the flag, the next check would find the stack idle in the middle of B's change.
  ASSERT_TRUE(StepUntil([&] { return stack().Menu() != nullptr && IndexOf("Menu:OnShow") >= 0; }));
  EXPECT_TRUE(stack().IsBusy()) << "the screen change still holds the flag";
  EXPECT_FALSE(stack().IsShown("B"));
  Settle();
  EXPECT_TRUE(stack().IsShown("B"));
  EXPECT_TRUE(stack().IsShown("Menu"));
  EXPECT_NE(IndexOf("Menu:OnSet(none)"), -1) << "its data is ignored";
  // Above the screen at 1 and below the first popup's shield at 10, so popups dim the menu as
  // well.
  EXPECT_EQ(CameraOf("Menu")->depth(), 9);
  EXPECT_EQ(stack().GetScene("Menu")->localPosition().x, -10 * Vellora::KeyRush::SSSceneManager::kWorldUnitsPerStackUnit);
  EXPECT_EQ(stack().CurrentScreen(), "B") << "the menu is not a screen of the stack";
}

TEST_F(StackScreenTest, GoHomeOpensTheHomeScreenAndQuitsFromIt) {
  SSSceneSettings s;
  s.m_HomeSceneName = "Home";
  MakeStack(s);
  AddScreen("Home");
  AddScreen("B");
  stack().Screen("B");
  Settle();
  stack().GoHome();
  Settle();
  EXPECT_EQ(stack().CurrentScreen(), "Home");
  EXPECT_FALSE(log().Contains("Quit: Please override this"));
  // Already at home, the call quits instead. It does so within the call, so the log is read
  // without stepping a frame.
  stack().GoHome();
  EXPECT_TRUE(log().Contains(platform::LogLevel::Warning, "Quit: Please override this"));
}

TEST_F(StackScreenTest, ActivationCallbacksRunOnceEach) {
  MakeStack();
  AddScreen("A");
  AddScreen("B");
  int activated = 0, deactivated = 0;
  stack().Screen("A", {}, [&](Vellora::KeyRush::SSController&) { ++activated; },
                 [&](Vellora::KeyRush::SSController&) { ++deactivated; });
  Settle();
  EXPECT_EQ(activated, 1);
  EXPECT_EQ(deactivated, 0);
  stack().Screen("B");
  Settle();
  EXPECT_EQ(deactivated, 1);
  // This visit passes no callbacks. Those of the first request were used up by one activation and
  // one deactivation, so neither counter may move again.
  stack().Screen("A");
  Settle();
  stack().Screen("B");
  Settle();
  EXPECT_EQ(activated, 1);
  EXPECT_EQ(deactivated, 1);
}

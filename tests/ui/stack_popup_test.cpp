/*
 * Checks popups stacked over a screen: the order of their lifecycle calls, the layers and shields
 * they get, and how requests wait for one another. Each test starts with screen A open and an
 * empty `calls` list, asks the stack for something and then steps frames, because the requests are
 * carried out later than the call. Controllers append to `calls`, and IndexOf gives a call's
 * position in it, or -1 if it has not come. End states are read after Settle; anything that holds
 * only during a transition is caught with StepSeconds or StepUntil.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/ui/Animation.h"
#include "stack_fixture.h"

using namespace stack_test;
using Vellora::KeyRush::PopupMotion;
using Vellora::KeyRush::SSSceneManager;
using Vellora::KeyRush::TransactionAnimationScene;
using Strings = std::vector<std::string>;

class StackPopupTest : public StackFixture {
 protected:
  void SetUp() override {
    StackFixture::SetUp();
    MakeStack();
    AddScreen("A");
    stack().Screen("A");
    Settle();
    // Drops what A recorded while opening, so comparisons of the whole list see only the calls a
    // test caused.
    calls.clear();
  }
};

TEST_F(StackPopupTest, TheScreenKeepsItsFocusUntilThePopupIsShownAndRegainsItWithoutOnShow) {
  AddScreen("P", {.show = 0.3f, .hide = 0.2f});
  stack().PopUp("P", 5);
  ASSERT_TRUE(StepUntil([&] { return IndexOf("P:OnSet(5)") >= 0; }));
  // OnSet comes as the 0.3 s show transition begins, so 0.2 s later it is still running.
  StepSeconds(0.2);
  EXPECT_EQ(IndexOf("A:OnFocus(0)"), -1) << "still focused during the show transition";
  Settle();
  // Its first start comes during the transition, after the data.
  EXPECT_EQ(calls, (Strings{"P:OnSet(5)", "P:OnEnableFS", "P:OnFocus(1)", "P:OnShow", "A:OnFocus(0)"}));

  calls.clear();
  bool closed = false;
  stack().Close(false, [&] { closed = true; });
  Settle();
  EXPECT_TRUE(closed);
  // The popup loses its focus before it hides, and A regains focus last. A gets no OnShow because
  // it was never hidden.
  EXPECT_EQ(calls, (Strings{"P:OnFocus(0)", "P:OnHide", "A:OnFocus(1)"}));
  EXPECT_FALSE(stack().IsShown("P"));
  EXPECT_TRUE(stack().IsLoaded("P")) << "cached";
}

TEST_F(StackPopupTest, PopupsLayerOverTheirOwnDimmingShields) {
  AddScreen("P1");
  AddScreen("P2");
  stack().PopUp("P1");
  stack().PopUp("P2");
  Settle();
  EXPECT_EQ(stack().PopUpStack(), (Strings{"P1", "P2"}));
  // Depths go up in tens: the popup at index n draws at 11 + 10n and its shield one below, at 10 +
  // 10n. P2's shield at 20 therefore covers P1 at 11, just as P1's shield at 10 covers the screen
  // at 1.
  EXPECT_EQ(CameraOf("A")->depth(), 1);
  EXPECT_EQ(CameraOf("P1")->depth(), 11);
  EXPECT_EQ(CameraOf("P2")->depth(), 21);
  ASSERT_NE(stack().DimmingShield(1), nullptr);
  EXPECT_EQ(CameraOf(stack().DimmingShield(0))->depth(), 10);
  EXPECT_EQ(CameraOf(stack().DimmingShield(1))->depth(), 20);
  EXPECT_FLOAT_EQ(stack().DimmingShield(0)->alpha(), 0.25f);
  // Each popup in its own area, away from the screen.
  EXPECT_EQ(stack().GetScene("P1")->localPosition().x, 10 * SSSceneManager::kWorldUnitsPerStackUnit);
  EXPECT_EQ(stack().GetScene("P2")->localPosition().x, 20 * SSSceneManager::kWorldUnitsPerStackUnit);

  stack().Close();
  // The second popup's shield fades towards 3/255 and goes; the first one's stays.
  ASSERT_TRUE(StepUntil([&] { return !stack().DimmingShield(1)->activeSelf(); }, 120));
  EXPECT_FLOAT_EQ(stack().DimmingShield(1)->alpha(), SSSceneManager::kShieldFadeOutAlpha);
  EXPECT_TRUE(stack().DimmingShield(0)->activeSelf());
  EXPECT_EQ(stack().PopUpStack(), (Strings{"P1"}));
  stack().Close();
  Settle();
  EXPECT_FALSE(stack().DimmingShield(0)->activeSelf());
  // Shields are made once and reused.
  stack().PopUp("P1");
  Settle();
  // The names are sorted because child order does not matter here. A shield made anew for the
  // reopened P1 would show up as a fourth name.
  Strings shields;
  for (auto& n : stack().DimmingShield(0)->parent()->children()) shields.push_back(n->name());
  std::sort(shields.begin(), shields.end());
  EXPECT_EQ(shields, (Strings{"Shield0", "Shield1", "Shield7"})) << "two dimming shields and the input blocker";
  EXPECT_TRUE(stack().DimmingShield(0)->activeSelf());
}

TEST_F(StackPopupTest, TheSamePopupRequestedAgainWaitsForTheFirstToCloseHoldingTheFlag) {
  AddScreen("P", {.show = 0.1f, .hide = 0.3f});
  AddScreen("B");
  stack().PopUp("P", 1);
  Settle();
  stack().PopUp("P", 2);
  stack().Screen("B");
  // Longer than P's show and hide together (0.1 + 0.3 s), so a repeat that did not wait for a
  // close would have shown itself by now.
  StepSeconds(0.5);
  EXPECT_TRUE(stack().IsBusy());
  EXPECT_EQ(IndexOf("P:OnSet(2)"), -1);
  EXPECT_EQ(builds["B"], 0) << "other opens wait as well";
  // A close of the popup does not wait.
  stack().Close();
  ASSERT_TRUE(StepUntil([&] { return IndexOf("P:OnHide") >= 0; }));
  Settle();
  // Closed, then opened again from the cache, then the screen change closed it for good.
  EXPECT_EQ(builds["P"], 1);
  // The repeat was requested before B, so it runs first once the close lets it: P hides, P gets
  // its new data, then B opens.
  EXPECT_LT(IndexOf("P:OnHide"), IndexOf("P:OnSet(2)"));
  EXPECT_LT(IndexOf("P:OnSet(2)"), IndexOf("B:OnSet(none)"));
  EXPECT_EQ(stack().CurrentScreen(), "B");
  EXPECT_TRUE(stack().PopUpStack().empty());
}

TEST_F(StackPopupTest, APopupRequestedWhileAnotherOpensWaitsForIt) {
  AddScreen("P", {.show = 0.3f});
  AddScreen("Q");
  stack().PopUp("P");
  stack().PopUp("Q");
  Settle();
  // Q gets its data only after P's whole 0.3 s show, not merely after P was loaded.
  EXPECT_LT(IndexOf("P:OnShow"), IndexOf("Q:OnSet(none)"));
  EXPECT_EQ(stack().PopUpStack(), (Strings{"P", "Q"}));
  // Q opened over P: P loses its focus once Q is shown.
  EXPECT_GT(IndexOf("P:OnFocus(0)"), IndexOf("Q:OnShow"));
}

TEST_F(StackPopupTest, APopupAlreadyInTheStackIsRefused) {
  AddScreen("P");
  stack().PopUp("P");
  Settle();
  // Its own controller hid it while it is still open.
  stack().GetScene("P")->SetActive(false);
  calls.clear();
  stack().PopUp("P");
  Settle();
  EXPECT_TRUE(log().Contains(platform::LogLevel::Warning, "This popup was added to stack!"));
  EXPECT_TRUE(calls.empty());
  // A refused request has to give the flag back too, or later opens would wait for it forever.
  EXPECT_FALSE(stack().IsBusy());
  EXPECT_EQ(stack().PopUpStack(), (Strings{"P"}));
}

TEST_F(StackPopupTest, CloseWithNothingOpenOnlyReleasesTheFlag) {
  bool called = false;
  stack().Close(false, [&] { called = true; });
  Settle();
  // The callback reports a popup that closed; with none open it is dropped, not called.
  EXPECT_FALSE(called);
  EXPECT_FALSE(stack().IsBusy());
  EXPECT_TRUE(stack().IsShown("A"));
  EXPECT_TRUE(calls.empty());
}

TEST_F(StackPopupTest, MotionsReportTheirClipLengthsAndTheStackWaitsForThem) {
  // Registers a popup whose motion sits on a child node with two clips. Their last keys set the
  // lengths: 0.4 s for Show, 0.25 s for Hide. The builder runs after this lambda has returned, so
  // it takes `popupMotion` by value.
  auto addClipPopup = [&](const std::string& name, bool popupMotion) {
    engine().scene().RegisterScreen(name, [this, popupMotion](platform::Node& root) {
      root.AddComponent<RecordingController>(calls, true);
      platform::Node& m = root.AddChild("Motion");
      auto& anim = m.AddComponent<platform::Animation>();
      anim.AddClip(platform::AnimationClip("Show").Alpha("", {{0, 0.f}, {0.4f, 1.f}}));
      anim.AddClip(platform::AnimationClip("Hide").Alpha("", {{0, 1.f}, {0.25f, 0.f}}));
      if (popupMotion)
        m.AddComponent<PopupMotion>();
      else
        m.AddComponent<TransactionAnimationScene>();
    });
  };
  struct Case {
    const char* name;
    bool popupMotion;
    float show, hide;
  };
  // Both kinds take the hide time from the Hide clip, but PopupMotion reports 0 for showing
  // although its Show clip lasts 0.4 s, so its OnShow is expected at once.
  for (const Case& c : {Case{"Pop", true, 0, 0.25f}, Case{"Trans", false, 0.4f, 0.25f}}) {
    SCOPED_TRACE(c.name);
    addClipPopup(c.name, c.popupMotion);
    stack().PopUp(c.name);
    ASSERT_TRUE(StepUntil([&] { return stack().IsLoaded(c.name); }));
    auto* motion = stack().GetScene(c.name)->GetComponentInChildren<Vellora::KeyRush::SSMotion>(true);
    EXPECT_FLOAT_EQ(motion->TimeShow(), c.show);
    EXPECT_FLOAT_EQ(motion->TimeHide(), c.hide);
    const double opened = engine().time().realtimeSinceStartup();
    ASSERT_TRUE(StepUntil([&] { return IndexOf(std::string(c.name) + ":OnShow") >= 0; }));
    // Both times are read between frames, so the measured length can be off by a few frames; 0.06
    // s allows for that.
    EXPECT_NEAR(engine().time().realtimeSinceStartup() - opened, c.show, 0.06);
    EXPECT_EQ(motion->node().localPosition().x, 0) << "back in view";
    Settle();
    stack().Close();
    ASSERT_TRUE(StepUntil([&] { return IndexOf(std::string(c.name) + ":OnHide") >= 0; }));
    // OnHide marks the start of the hide transition, and the popup stays shown until the 0.25 s
    // clip is over.
    const double closing = engine().time().realtimeSinceStartup();
    ASSERT_TRUE(StepUntil([&] { return !stack().IsShown(c.name); }));
    EXPECT_NEAR(engine().time().realtimeSinceStartup() - closing, c.hide, 0.06);
    Settle();
  }
}

TEST_F(StackPopupTest, TransitionsRunOnRealTimeWhileTheGameClockStands) {
  AddScreen("P", {.show = 0.3f});
  // At scale 0 game time stands still; a transition counted on it would never end and OnShow would
  // never come.
  engine().time().SetTimeScale(0);
  stack().PopUp("P");
  Settle();
  EXPECT_NE(IndexOf("P:OnShow"), -1);
  EXPECT_TRUE(stack().DimmingShield(0)->activeSelf());
}

TEST_F(StackPopupTest, ACloseRequestedBeforeTheRepeatTookTheFlagStillGoesThrough) {
  AddScreen("P", {.show = 0.2f, .hide = 0.2f});
  stack().PopUp("P", 1);
  stack().PopUp("P", 2);
  // All three requests are made before a frame runs, so P is not even open yet. The close has to
  // wait for the first opening and then act on it, or the repeat would stay blocked.
  stack().Close();
  Settle();
  // Opened, closed by the waiting close, opened again.
  EXPECT_LT(IndexOf("P:OnShow"), IndexOf("P:OnHide"));
  EXPECT_LT(IndexOf("P:OnHide"), IndexOf("P:OnSet(2)"));
  EXPECT_TRUE(stack().IsShown("P"));
  EXPECT_EQ(stack().PopUpStack(), (Strings{"P"}));
  EXPECT_FALSE(stack().IsBusy());
}

#include <gtest/gtest.h>

#include "stack_fixture.h"

using namespace stack_test;
using Vellora::KeyRush::SSSceneSettings;
using Strings = std::vector<std::string>;

// Touches reach only the frontmost screen: shields in front of a screen stop them.
class StackInputTest : public StackFixture {
 protected:
  void SetUp() override {
    StackFixture::SetUp();
    MakeStack();
    AddScreen("A", {.button = {0, 0}});
    AddScreen("P", {.show = 0.5f, .hide = 0.5f, .button = {0, -600}});
    stack().Screen("A");
    Settle();
  }
};

TEST_F(StackInputTest, ShieldsKeepTouchesFromWhatLiesBelow) {
  TapOn("A", {0, 0});
  EXPECT_EQ(clicks["A"], 1);

  stack().PopUp("P");
  ASSERT_TRUE(StepUntil([&] { return IndexOf("P:OnSet(none)") >= 0; }));
  // During the show transition nothing takes touches, the popup's own button included.
  EXPECT_TRUE(stack().ShieldEmpty()->activeSelf());
  EXPECT_EQ(CameraOf(stack().ShieldEmpty())->depth(), 80);
  TapOn("P", {0, -600});
  TapOn("A", {0, 0});
  EXPECT_EQ(clicks["P"], 0);
  EXPECT_EQ(clicks["A"], 1);

  Settle();
  EXPECT_FALSE(stack().ShieldEmpty()->activeSelf());
  // Open: the popup takes touches, its dimming shield keeps them from the screen.
  TapOn("P", {0, -600});
  TapOn("A", {0, 0});
  EXPECT_EQ(clicks["P"], 1);
  EXPECT_EQ(clicks["A"], 1);

  stack().Close();
  Settle();
  TapOn("A", {0, 0});
  EXPECT_EQ(clicks["A"], 2);
}

TEST_F(StackInputTest, TheLoadingVeilStopsTouchesToo) {
  RestartEngine();
  clicks.clear();
  AddScreen("Veil");
  AddScreen("A", {.button = {0, 0}});
  SSSceneSettings s;
  s.m_LoadingSceneName = "Veil";
  s.m_FirstSceneName = "A";
  MakeStack(s);
  Settle();
  stack().ShowLoading(0.6f);
  TapOn("A", {0, 0});
  EXPECT_EQ(clicks["A"], 0);
  stack().HideLoading();
  TapOn("A", {0, 0});
  EXPECT_EQ(clicks["A"], 1);
}

TEST_F(StackInputTest, TheBackKeyGoesToTheFrontmostPopupThenToTheScreen) {
  AddScreen("Keep", {.baseKeyBack = false});
  stack().PopUp("P");
  Settle();
  stack().PopUp("Keep");
  Settle();
  calls.clear();
  // A controller that handles the key itself keeps its popup open.
  PressBack();
  Settle();
  EXPECT_EQ(calls, (Strings{"Keep:OnKeyBack"}));
  EXPECT_EQ(stack().PopUpStack(), (Strings{"P", "Keep"}));
  stack().Close();
  Settle();
  calls.clear();
  // The base behaviour closes the popup.
  PressBack();
  Settle();
  EXPECT_EQ(calls.front(), "P:OnKeyBack");
  EXPECT_TRUE(stack().PopUpStack().empty());
  EXPECT_FALSE(stack().IsShown("P"));
  // Then the screen: with nothing to close it stays.
  calls.clear();
  PressBack();
  Settle();
  EXPECT_EQ(calls, (Strings{"A:OnKeyBack"}));
  EXPECT_TRUE(stack().IsShown("A"));
  EXPECT_FALSE(stack().IsBusy());
}

// The moment a popup has gone the screen under it takes a tap: its dimming, still fading out, no
// longer stops one.
TEST_F(StackInputTest, ATapJustAfterAPopupClosedReachesTheScreen) {
  for (int framesAfter : {0, 1, 2}) {
    clicks.clear();
    stack().PopUp("P");
    Settle();
    bool closed = false;
    stack().Close(false, [&closed] { closed = true; });
    ASSERT_TRUE(StepUntil([&] { return closed; }));
    StepFrames(framesAfter);
    TapOn("A", {0, 0});
    EXPECT_EQ(clicks["A"], 1) << framesAfter << " frames after the popup closed";
    Settle();
  }
}

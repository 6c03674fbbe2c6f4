/*
 * Checks the loading veil, a screen loaded ahead of the first one and shown over everything else.
 * ShowLoading and HideLoading keep a count and take effect within the call, so most checks need no
 * frames; only a time-out has to be stepped through. SetUp lets the stack open its first screen,
 * so tests begin with the veil loaded but hidden.
 */
#include <gtest/gtest.h>

#include "stack_fixture.h"

using namespace stack_test;
using Vellora::KeyRush::SSSceneSettings;

class StackVeilTest : public StackFixture {
 protected:
  void SetUp() override {
    StackFixture::SetUp();
    AddScreen("Veil");
    AddScreen("First");
    SSSceneSettings s;
    s.m_LoadingSceneName = "Veil";
    s.m_FirstSceneName = "First";
    MakeStack(s);
    // Must be added before Settle, during which the first screen opens; it notes whether the veil
    // was already there at that moment.
    stack().onScreenStartChange.Add([this](const std::string&) { veilAtFirstOpen = stack().LoadingTop() != nullptr; });
    Settle();
  }
  bool veilAtFirstOpen = false;
};

TEST_F(StackVeilTest, TheVeilLoadsBeforeTheFirstScreenAndDrawsAboveEverything) {
  ASSERT_NE(stack().LoadingTop(), nullptr);
  EXPECT_EQ(stack().LoadingTop()->name(), "VeilTop");
  EXPECT_EQ(stack().LoadingTop()->parent(), &stack().node());
  EXPECT_TRUE(stack().LoadingTop()->dontDestroyOnLoad());
  EXPECT_FALSE(stack().IsLoadingShown());
  EXPECT_EQ(stack().CurrentScreen(), "First");
  EXPECT_TRUE(veilAtFirstOpen);

  stack().ShowLoading(0.6f);
  EXPECT_TRUE(stack().IsLoadingShown());
  EXPECT_EQ(CameraOf(stack().LoadingTop())->depth(), 91);
  ASSERT_NE(stack().ShieldTop(), nullptr);
  EXPECT_TRUE(stack().ShieldTop()->activeSelf());
  EXPECT_EQ(CameraOf(stack().ShieldTop())->depth(), 90);
  EXPECT_FLOAT_EQ(stack().ShieldTop()->alpha(), 0.6f);
}

TEST_F(StackVeilTest, EveryShowNeedsItsHideUnlessForced) {
  struct Case {
    const char* script;  // s = show, h = hide, f = forced hide
    bool shown;
    int count;
  };
  const std::vector<Case> cases = {
      {"ssh", true, 1},
      {"ssf", false, 0},
      {"h", false, 0},      // not shown: the count stays
      {"shh", false, 0},
      {"shs", true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    // The forced hide brings the count back to 0 whatever the row before left; "ssh", for one,
    // ends at 1.
    stack().HideLoading(true);
    // "ssh" counts 1, 2, 1 and stays shown. In "shh" the second hide finds the veil hidden and
    // leaves the count at 0 instead of taking it below.
    for (const char* p = c.script; *p; ++p) {
      if (*p == 's') stack().ShowLoading(0.6f);
      if (*p == 'h') stack().HideLoading(false);
      if (*p == 'f') stack().HideLoading(true);
    }
    EXPECT_EQ(stack().IsLoadingShown(), c.shown);
    EXPECT_EQ(stack().ShieldTop()->activeSelf(), c.shown);
    EXPECT_EQ(stack().LoadingCount(), c.count);
  }
}

TEST_F(StackVeilTest, AVeilWithATimeOutHidesItselfAndThenCallsBack) {
  int called = 0;
  stack().ShowLoading(0.6f, 0.5f, [&] {
    ++called;
    EXPECT_FALSE(stack().IsLoadingShown()) << "hidden first";
  });
  // 0.4 s is short of the 0.5 s time-out; the next 0.2 s go past it.
  StepSeconds(0.4);
  EXPECT_TRUE(stack().IsLoadingShown());
  StepSeconds(0.2);
  EXPECT_FALSE(stack().IsLoadingShown());
  EXPECT_EQ(called, 1);
  EXPECT_EQ(stack().LoadingCount(), 0);
}

TEST_F(StackVeilTest, AHideBeforeTheTimeOutStopsTheTimerEvenWhenTheVeilStays) {
  int called = 0;
  stack().ShowLoading(0.6f);
  stack().ShowLoading(0.6f, 0.5f, [&] { ++called; });
  // Takes the count from 2 to 1, so the veil stays, yet the timer of the second show is stopped.
  // The 1.0 s that follow are twice its time-out.
  stack().HideLoading(false);
  StepSeconds(1.0);
  EXPECT_TRUE(stack().IsLoadingShown());
  EXPECT_EQ(stack().LoadingCount(), 1);
  EXPECT_EQ(called, 0);
}

TEST_F(StackVeilTest, WithoutAVeilShowingItDoesNothingAndTheFirstScreenStillOpens) {
  RestartEngine();
  builds.clear();
  AddScreen("First");
  SSSceneSettings s;
  s.m_LoadingSceneName = "NoSuchVeil";
  s.m_FirstSceneName = "First";
  MakeStack(s);
  Settle();
  EXPECT_EQ(stack().CurrentScreen(), "First");
  EXPECT_EQ(stack().LoadingTop(), nullptr);
  stack().ShowLoading(0.6f, 0.2f);
  // A show without a veil is not counted, so it needs no matching hide.
  EXPECT_EQ(stack().LoadingCount(), 0);
  EXPECT_FALSE(stack().IsLoadingShown());
}

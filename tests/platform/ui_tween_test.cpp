/*
 * Plays tweens on scene nodes by stepping the engine a counted number of frames, then reads the
 * node, the playing state and the finish count back. A static Begin starts a tween and takes the
 * node's present value as its start; delay, easing, style and clock are then set on the returned
 * reference before frames run. StepFrames without a step length counts 60 frames to the second,
 * which the frame arithmetic relies on. End points are mostly compared exactly and values on the
 * way with a tolerance.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/Engine.h"
#include "platform/ui/TweenAlpha.h"
#include "platform/ui/TweenPosition.h"
#include "platform/ui/TweenScale.h"
#include "platform/ui/TweenValue.h"
#include "support/EngineFixture.h"

using namespace platform;
using testing_support::EngineFixture;

class TweenTest : public EngineFixture {};

TEST_F(TweenTest, AlphaFadeEndsAtTheSameTimeAtAnyFrameRate) {
  // At 30 fps this is 15 frames of delay, 15 to the midpoint, then 14 and 1 to the end: 45 frames,
  // or 1.5 s. The rates are even, so fps / 2 loses no frame.
  for (int fps : {30, 60, 120, 144}) {
    SCOPED_TRACE(fps);
    const double dt = 1.0 / fps;
    Node& n = engine().scene().CreateNode("fade");
    TweenAlpha& t = TweenAlpha::Begin(n, 1.0f, 0.0f);
    t.SetDelay(0.5f);
    int finished = 0;
    t.onFinished.Add([&] { ++finished; });
    StepFrames(fps / 2, dt);  // the delay
    EXPECT_FLOAT_EQ(n.alpha(), 1.0f);
    StepFrames(fps / 2, dt);  // half the fade
    EXPECT_NEAR(n.alpha(), 0.5f, 1e-4);
    // Stops one frame short, so rounding in the summed steps can make the tween neither early nor
    // late without failing here.
    StepFrames(fps / 2 - 1, dt);
    EXPECT_TRUE(t.IsPlaying());
    EXPECT_EQ(finished, 0);
    StepFrames(1, dt);  // 1.5 s after the start
    EXPECT_FALSE(t.IsPlaying());
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(n.alpha(), 0.0f);
    StepFrames(5, dt);
    EXPECT_EQ(finished, 1);
    // The handler refers to this pass's finished counter, so its node goes before the counter
    // leaves scope.
    n.Destroy();
  }
}

TEST_F(TweenTest, ScaledTweensStopWithTheGameClockUnscaledOnesDoNot) {
  Node& a = engine().scene().CreateNode("scaled");
  Node& b = engine().scene().CreateNode("unscaled");
  TweenPosition::Begin(a, 0.5f, {100, 0, 0});
  TweenPosition& real = TweenPosition::Begin(b, 0.5f, {100, 0, 0});
  real.SetUseUnscaledTime(true);
  engine().time().SetTimeScale(0);
  // 30 frames are the whole 0.5 s for the unscaled tween, while the scaled one has gained no time
  // at all.
  StepFrames(30);
  EXPECT_EQ(a.localPosition().x, 0);
  EXPECT_EQ(b.localPosition().x, 100);
  EXPECT_FALSE(real.IsPlaying());
  engine().time().SetTimeScale(2);  // twice as fast: 0.5 s of game time in 15 frames
  StepFrames(15);
  EXPECT_EQ(a.localPosition().x, 100);
}

TEST_F(TweenTest, ReverseFromMidwayReturnsToTheStartAndResetWritesIt) {
  Node& n = engine().scene().CreateNode("n");
  TweenScale& t = TweenScale::Begin(n, 1.0f, {2, 3});
  StepFrames(30);
  // Halfway from 1 to 2 gives 1 + 0.5 * (2 - 1) = 1.5.
  EXPECT_NEAR(n.localScale().x, 1.5f, 1e-4);
  int finished = 0;
  t.onFinished.Add([&] { ++finished; });
  t.PlayReverse();
  EXPECT_FALSE(t.forward());
  // The way back starts from the current point, so it needs the same 30 frames as the way out;
  // after 29 it must still be playing.
  StepFrames(29);
  EXPECT_TRUE(t.IsPlaying());
  StepFrames(1);  // half a second back
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(n.localScale(), Vec2(1, 1));
  // Reset in reverse sits at the far end; a forward reset at the near one.
  t.ResetToBeginning();
  EXPECT_EQ(n.localScale(), Vec2(2, 3));
  // The direction has to change first, because ResetToBeginning picks the end to write by the
  // current direction.
  t.PlayForward();
  t.ResetToBeginning();
  EXPECT_EQ(n.localScale(), Vec2(1, 1));
}

TEST_F(TweenTest, EaseShapesTheWayButNotTheEnds) {
  Node& n = engine().scene().CreateNode("n");
  TweenPosition& t = TweenPosition::Begin(n, 1.0f, {0, 400, 0});
  t.SetEase(Ease::InQuad);
  StepFrames(30);
  // InQuad squares the progress: 0.5 * 0.5 = 0.25, and 0.25 * 400 = 100.
  EXPECT_NEAR(n.localPosition().y, 100, 0.05);
  StepFrames(30);
  EXPECT_EQ(n.localPosition().y, 400);
  for (Ease e : {Ease::Linear, Ease::InQuad, Ease::OutQuad, Ease::InOutQuad, Ease::InCubic, Ease::OutCubic,
                 Ease::InOutCubic, Ease::InSine, Ease::OutSine, Ease::InOutSine, Ease::OutBack}) {
    EXPECT_NEAR(Evaluate(e, 0), 0, 1e-6);
    EXPECT_NEAR(Evaluate(e, 1), 1, 1e-6);
  }
  // OutBack runs past the target before it settles, so eased progress is not confined to 0..1.
  EXPECT_GT(Evaluate(Ease::OutBack, 0.8f), 1.0f);
}

TEST_F(TweenTest, LoopAndPingPongKeepGoingWithoutFinishing) {
  Node& n = engine().scene().CreateNode("n");
  TweenAlpha& loop = TweenAlpha::Begin(n, 1.0f, 0.0f);
  loop.SetStyle(Tween::Style::PingPong);
  int finished = 0;
  loop.onFinished.Add([&] { ++finished; });
  StepFrames(90);  // down in 1 s, half way back up
  EXPECT_NEAR(n.alpha(), 0.5f, 1e-3);
  EXPECT_TRUE(loop.IsPlaying());
  EXPECT_EQ(finished, 0);
  loop.SetStyle(Tween::Style::Loop);
  StepFrames(300);
  EXPECT_TRUE(loop.IsPlaying());
  EXPECT_EQ(finished, 0);
}

TEST_F(TweenTest, BeginReusesTheComponentAndDropsOldHandlers) {
  Node& n = engine().scene().CreateNode("n");
  int oldFinished = 0;
  TweenAlpha& first = TweenAlpha::Begin(n, 1.0f, 0.0f);
  first.onFinished.Add([&] { ++oldFinished; });
  first.SetDelay(3);
  StepFrames(200);  // 0.33 s into the fade after the delay
  TweenAlpha& second = TweenAlpha::Begin(n, 0.5f, 1.0f);
  EXPECT_EQ(&first, &second);
  // The new fade starts at the alpha the node has now: 200 frames less 180 of delay leave 20 of
  // 60, so 1 - 20 / 60 is about 0.667.
  EXPECT_NEAR(second.from(), 1 - 20.0f / 60, 1e-3);
  // 30 frames are enough only if the earlier 3 s delay is not carried over to the second Begin.
  StepFrames(30);
  EXPECT_EQ(n.alpha(), 1.0f);
  EXPECT_EQ(oldFinished, 0);
  std::vector<TweenAlpha*> all;
  n.GetComponentsInChildren(all);
  EXPECT_EQ(all.size(), 1u);
}

TEST_F(TweenTest, ValueCountsAfterTheDelayAndLandsOnTheTarget) {
  Node& n = engine().scene().CreateNode("score");
  std::vector<float> seen;
  int finished = 0;
  size_t updatesAtFinish = 0;
  TweenValue::Begin(
      n, 10, 250, 1.0f, [&](float v) { seen.push_back(v); },
      [&] {
        ++finished;
        updatesAtFinish = seen.size();
      },
      0.5f);
  ASSERT_EQ(seen.size(), 1u);  // the start value at once
  EXPECT_EQ(seen[0], 10);
  StepFrames(30);
  EXPECT_EQ(seen.size(), 1u);  // nothing during the delay
  StepFrames(30);
  ASSERT_GT(seen.size(), 1u);
  // Half of the way from 10 to 250 is 10 + 120 = 130.
  EXPECT_NEAR(seen.back(), 130, 0.01);
  // Ten frames more than the remaining 30, so the count of 61 below also proves that updates stop
  // at the finish.
  StepFrames(40);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(seen.back(), 250);
  EXPECT_EQ(updatesAtFinish, seen.size());  // finished comes after the last value
  EXPECT_EQ(seen.size(), 61u);               // one value a frame for 60 frames, plus the start
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]);
}

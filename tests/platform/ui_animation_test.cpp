/*
 * Checks keyframe clips that drive a node tree's alpha, position, scale and active flags. A popup
 * with two clips, or a single looping node, is stepped a counted number of frames; values are then
 * compared with the curve at that time. Play writes to the nodes at once, later frames advance the
 * clip, and onClipFinished reports its end. Frame counts stand for seconds, so changing a key time
 * means recounting the steps.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/ui/Animation.h"
#include "support/EngineFixture.h"

using namespace platform;
using testing_support::EngineFixture;

class AnimationTest : public EngineFixture {
 protected:
  // A popup: the panel fades and slides in, its close button appears half way.
  Animation& MakePopup() {
    Node& root = engine().scene().CreateNode("Popup");
    Node& panel = root.AddChild("Panel");
    panel.AddChild("Close").SetActive(false);
    Animation& anim = root.AddComponent<Animation>();
    anim.AddClip(AnimationClip("Show")
                     .Alpha("Panel", {{0, 0.0f}, {0.4f, 1.0f}})
                     .Position("Panel", {{0, Vec3{0, -200, 0}, Ease::OutQuad}, {0.4f, Vec3{0, 0, 0}}})
                     .Active("Panel/Close", {{0, 0.0f}, {0.2f, 1.0f}}));
    anim.AddClip(AnimationClip("Hide").Scale("Panel", {{0.25f, Vec2{0, 0}}, {0, Vec2{1, 1}}}));
    return anim;
  }
};

TEST_F(AnimationTest, ClipDrivesItsTracksAndFinishesOnTimeAtAnyFrameRate) {
  for (int fps : {30, 120}) {
    SCOPED_TRACE(fps);
    Animation& anim = MakePopup();
    Node& panel = *anim.node().Find("Panel");
    Node& close = *anim.node().Find("Panel/Close");
    std::vector<std::string> finished;
    anim.onClipFinished.Add([&](const std::string& clip) { finished.push_back(clip); });
    EXPECT_FLOAT_EQ(anim.ClipLength("Show"), 0.4f);
    ASSERT_TRUE(anim.Play("Show"));
    EXPECT_EQ(panel.alpha(), 0);  // first frame written at once
    EXPECT_EQ(panel.localPosition().y, -200);
    // fps / 5 frames are 0.2 s at either rate: 6 at 30 fps, 24 at 120. Halfway, linear alpha is
    // 0.5, while OutQuad gives 1 - 0.5 * 0.5 = 0.75, so y is -200 + 150 = -50.
    StepFrames(fps / 5, 1.0 / fps);  // 0.2 s
    EXPECT_NEAR(panel.alpha(), 0.5f, 1e-3);
    EXPECT_NEAR(panel.localPosition().y, -200 + 200 * 0.75f, 0.1);
    EXPECT_TRUE(close.activeSelf());  // the step key at 0.2 s
    // Stops one frame short of 0.4 s, so the single step after it must be the one that ends the
    // clip.
    StepFrames(fps / 5 - 1, 1.0 / fps);
    EXPECT_TRUE(anim.IsPlaying("Show"));
    EXPECT_TRUE(finished.empty());
    StepFrames(1, 1.0 / fps);
    EXPECT_FALSE(anim.IsPlaying());
    EXPECT_EQ(finished, std::vector<std::string>{"Show"});
    EXPECT_EQ(panel.alpha(), 1);
    EXPECT_EQ(panel.localPosition().y, 0);
    // The next pass builds another popup, so this one is destroyed and given a frame to go.
    anim.node().Destroy();
    StepFrames(1);
  }
}

TEST_F(AnimationTest, TriggersPlayTheirClipsAndUnknownNamesAreRefused) {
  Animation& anim = MakePopup();
  Node& panel = *anim.node().Find("Panel");
  anim.AddTrigger("Open", "Show");
  anim.AddTrigger("Dismiss", "Hide");
  // A trigger may name a clip that does not exist; the refusal comes from SetTrigger, not from
  // here.
  anim.AddTrigger("Broken", "NoSuchClip");
  EXPECT_TRUE(anim.SetTrigger("Open"));
  EXPECT_TRUE(anim.IsPlaying("Show"));
  // Six frames are 0.1 s, so Show, 0.4 s long, is still running when Hide replaces it.
  StepFrames(6);
  EXPECT_TRUE(anim.SetTrigger("Dismiss"));  // replaces the running clip
  EXPECT_EQ(anim.currentClip(), "Hide");
  EXPECT_FLOAT_EQ(anim.ClipLength("Hide"), 0.25f);  // keys given out of order
  EXPECT_EQ(panel.localScale(), Vec2(1, 1));
  StepFrames(15);
  EXPECT_EQ(panel.localScale(), Vec2(0, 0));
  EXPECT_FALSE(anim.IsPlaying());

  EXPECT_FALSE(anim.SetTrigger("Unknown"));
  EXPECT_FALSE(anim.SetTrigger("Broken"));
  EXPECT_FALSE(anim.Play("Missing"));
  EXPECT_TRUE(log().Contains(LogLevel::Warning, "Missing"));
  EXPECT_EQ(anim.ClipLength("Missing"), 0);
  EXPECT_FALSE(anim.IsPlaying());
}

TEST_F(AnimationTest, LoopSwitchedToOnceFinishesItsCurrentCycle) {
  Node& life = engine().scene().CreateNode("Life");
  Animation& anim = life.AddComponent<Animation>();
  anim.AddClip(AnimationClip("Pulse", WrapMode::Loop).Scale("", {{0, Vec2{1, 1}}, {0.25f, Vec2{1.5f, 1.5f}}, {0.5f, Vec2{1, 1}}}));
  int finished = 0;
  anim.onClipFinished.Add([&](const std::string&) { ++finished; });
  anim.Play("Pulse");
  // 75 frames of 1/60 s are 1.25 s, and time() reports the place within the cycle: 1.25 - 2 * 0.5
  // = 0.25.
  StepFrames(75);  // two and a half cycles: at the peak of the third
  EXPECT_TRUE(anim.IsPlaying());
  EXPECT_NEAR(life.localScale().x, 1.5f, 1e-3);
  EXPECT_NEAR(anim.time(), 0.25f, 1e-3);
  anim.SetWrapMode("Pulse", WrapMode::Once);
  // A quarter second, 15 frames, is left of the cycle. The final count of 1 also shows that the
  // earlier loop ends were not reported.
  StepFrames(14);
  EXPECT_TRUE(anim.IsPlaying());
  StepFrames(1);  // end of the third cycle
  EXPECT_FALSE(anim.IsPlaying());
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(life.localScale(), Vec2(1, 1));

  anim.SetWrapMode("Pulse", WrapMode::PingPong);
  anim.Play("Pulse");
  StepFrames(45);  // 0.75 s: on the way back
  EXPECT_NEAR(life.localScale().x, 1.5f, 1e-3);
  // Stop leaves the node in the pose it had reached and does not count as finishing.
  anim.Stop();
  StepFrames(10);
  EXPECT_NEAR(life.localScale().x, 1.5f, 1e-3);
  EXPECT_EQ(finished, 1);
}

/*
 * Checks the text scripts that stand in for live input, from key names through parsing to delivery
 * into a running engine. Parsing turns each line into a timed event or stops with a message that
 * names the line. The feed test then hands over the events due in each coming frame before it
 * steps the engine, so that frame sees them with the times written in the script.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/InputScript.h"
#include "platform/core/KeyNames.h"
#include "platform/core/Screen.h"
#include "support/EngineFixture.h"

using namespace platform;
using testing_support::EngineFixture;

namespace {

TEST(KeyNamesTest, NamesGoBothWays) {
  // Walks the enum by number from 1, so a key added without a name fails here, and so do two keys
  // that share one.
  for (int i = 1; i < static_cast<int>(Key::Count); ++i) {
    const Key k = static_cast<Key>(i);
    ASSERT_FALSE(KeyName(k).empty()) << i;
    EXPECT_EQ(KeyFromName(KeyName(k)), k) << KeyName(k);
  }
  // Lookup ignores case and accepts other spellings, such as ENTER for Return.
  EXPECT_EQ(KeyFromName("space"), Key::Space);
  EXPECT_EQ(KeyFromName("ENTER"), Key::Return);
  EXPECT_EQ(KeyFromName("esc"), Key::Escape);
  EXPECT_EQ(KeyName(Key::F11), "F11");
  EXPECT_EQ(KeyFromName("Hyper"), std::nullopt);
  EXPECT_EQ(KeyFromName(""), std::nullopt);
}

TEST(InputScriptTest, ReadsEveryKindOfLineAndSaysWhichLineIsWrong) {
  std::string error;
  auto script = InputScript::Parse(
      "# a comment\n"
      "2.50 key down Space\n"
      "\n"
      "2.55 key up space   # trailing comment\n"
      "3.10 touch down 0 540 1500\n"
      "3.15 touch move 0 540 1400\n"
      "3.20 touch up 0\n"
      "4 wheel -2\n"
      "6 focus lost\n",
      &error);
  ASSERT_TRUE(script) << error;
  const auto& e = script->events();
  // Nine lines less the comment and the blank one give seven events.
  ASSERT_EQ(e.size(), 7u);
  EXPECT_EQ(e[0].key, Key::Space);
  EXPECT_TRUE(e[0].down);
  EXPECT_FALSE(e[1].down);
  EXPECT_EQ(e[2].kind, InputScriptEvent::Kind::Touch);
  EXPECT_EQ(e[2].phase, TouchPhase::Began);
  EXPECT_EQ(e[2].canvas->y, 1500);
  EXPECT_EQ(e[4].phase, TouchPhase::Ended);
  // Lifting a finger needs no position in the script, so the event has none.
  EXPECT_FALSE(e[4].canvas);
  EXPECT_EQ(e[5].wheel, -2);
  // Focus events use the same flag as keys: lost is false.
  EXPECT_FALSE(e[6].down);
  EXPECT_DOUBLE_EQ(script->endTime(), 6);

  // Messages are compared in full and count lines from 1. A time may not be smaller than the one
  // before it, which is why the second line of the two-line case is the one at fault.
  const std::pair<const char*, const char*> bad[] = {
      {"1 key down Hyper", "line 1: no key named 'Hyper'"},
      {"1 key press A", "line 1: expected 'key down|up NAME'"},
      {"x key down A", "line 1: expected a time in seconds, not 'x'"},
      {"-1 key down A", "line 1: expected a time in seconds, not '-1'"},
      {"2 key down A\n1 key up A", "line 2: the time goes back"},
      {"1 touch down 0", "line 1: touch down needs a position"},
      {"1 touch down 0 5", "line 1: a position is two numbers"},
      {"1 touch down -1 5 5", "line 1: bad finger '-1'"},
      {"1 touch tap 0 5 5", "line 1: expected 'touch down|move|up FINGER [X Y]'"},
      {"1 wheel", "line 1: expected 'wheel NOTCHES'"},
      {"1 focus away", "line 1: expected 'focus lost|gained'"},
      {"1 jump", "line 1: unknown event 'jump'"},
      {"1", "line 1: no event after the time"},
  };
  for (const auto& [text, why] : bad) {
    // Without this, a message left by the case before could hide that nothing was written.
    error.clear();
    EXPECT_FALSE(InputScript::Parse(text, &error)) << text;
    EXPECT_EQ(error, why) << text;
  }
}

class InputScriptFeedTest : public EngineFixture {};

TEST_F(InputScriptFeedTest, EventsReachTheInputInTheFrameTheirTimeFallsIn) {
  // The screen is half the canvas in each direction, so canvas x 540 becomes 270, and 1920 - 1500
  // = 420 units above the bottom becomes 210.
  engine().screen().SetSize(540, 960);
  auto script = InputScript::Parse(
      "0.05 key down Space\n"
      "0.06 key up Space\n"
      "0.10 touch down 3 540 1500\n"
      "0.12 touch up 3\n"
      "0.20 focus lost\n"
      "0.25 focus gained\n");
  ASSERT_TRUE(script);
  std::vector<std::string> seen;
  constexpr double kStep = 1.0 / 60;
  for (int frame = 0; frame < 20 && !script->done(); ++frame) {
    // Feeds up to the time this frame will end at, and does so before Step, or the events would
    // show up one frame late.
    script->FeedUntil(engine(), engine().time().realtimeSinceStartup() + kStep);
    engine().Step(kStep);
    const double t = engine().time().realtimeSinceStartup();
    Input& in = engine().input();
    if (in.GetKeyDown(Key::Space)) {
      seen.push_back("space down by " + std::to_string(t >= 0.05));
      EXPECT_DOUBLE_EQ(in.GetKeyTime(Key::Space), 0.05);
    }
    for (const Touch& touch : in.touches())
      if (touch.phase == TouchPhase::Began) {
        // Canvas (540, 1500) from the top-left: the middle, 420 units above the bottom.
        EXPECT_NEAR(touch.position.x, 270, 0.01);
        EXPECT_NEAR(touch.position.y, 420 * 0.5, 0.01);
        EXPECT_EQ(touch.fingerId, 3);
        EXPECT_DOUBLE_EQ(touch.time, 0.10) << "the line's time, not the frame's";
        seen.push_back("touch began");
      } else if (touch.phase == TouchPhase::Ended) {
        EXPECT_NEAR(touch.position.x, 270, 0.01) << "lifted where it was";
        seen.push_back("touch ended");
      }
    // Focus is away from 0.20 to 0.25, which is three frames of 1/60 s, hence three entries.
    if (engine().applicationPaused()) seen.push_back("paused");
  }
  EXPECT_TRUE(script->done());
  EXPECT_EQ(seen, (std::vector<std::string>{"space down by 1", "touch began", "touch ended", "paused", "paused",
                                            "paused"}));
  EXPECT_FALSE(engine().applicationPaused());
}

}  // namespace

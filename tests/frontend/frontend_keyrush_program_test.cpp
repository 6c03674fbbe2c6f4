#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "PlaceholderScreen.h"
#include "Program.h"
#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/core/Node.h"
#include "platform/core/Scene.h"
#include "platform/core/Screen.h"
#include "platform/render/Sprite.h"
#include "platform/scene/Camera.h"
#include "support/EngineFixture.h"

namespace {

using namespace Vellora::KeyRush;
using Args = std::vector<std::string>;

TEST(KeyrushCommandLine, TakesEveryOptionInBothForms) {
  auto r = ParseCommandLine({"--headless", "--data-dir", "/tmp/d", "--assets=/tmp/a", "--frames", "30",
                             "--screenshot", "out.png", "--seed=42", "--window", "800x600", "--fullscreen",
                             "--log-file", "k.log"});
  ASSERT_TRUE(r.options) << r.error;
  const ProgramOptions& o = *r.options;
  EXPECT_TRUE(o.headless);
  EXPECT_FALSE(o.demo);
  EXPECT_TRUE(o.fullscreen);
  EXPECT_EQ(o.dataDir, "/tmp/d");
  EXPECT_EQ(o.assetsDir, "/tmp/a");
  EXPECT_EQ(o.frames, 30u);
  EXPECT_EQ(o.screenshot, "out.png");
  EXPECT_EQ(o.seed, 42u);
  EXPECT_EQ(o.windowWidth, 800);
  EXPECT_EQ(o.windowHeight, 600);
  EXPECT_EQ(o.logFile, "k.log");

  auto defaults = ParseCommandLine({});
  ASSERT_TRUE(defaults.options);
  EXPECT_FALSE(defaults.options->headless);
  EXPECT_FALSE(defaults.options->frames);
  EXPECT_FALSE(defaults.options->seed);
  EXPECT_EQ(defaults.options->windowWidth, 540);
  EXPECT_EQ(defaults.options->windowHeight, 960);

  auto demo = ParseCommandLine({"--demo"});
  ASSERT_TRUE(demo.options);
  EXPECT_TRUE(demo.options->headless);
  EXPECT_TRUE(ParseCommandLine({"--help"}).options->help);
  EXPECT_EQ(ParseCommandLine({"--seed", "18446744073709551615"}).options->seed, 18446744073709551615u);
}

TEST(KeyrushCommandLine, BadValuesAreErrorsThatNameTheOption) {
  const std::pair<Args, std::string> cases[] = {
      {{"--frames", "abc"}, "--frames"},
      {{"--frames", "0"}, "--frames"},
      {{"--frames", "-5"}, "--frames"},
      {{"--frames", "12x"}, "--frames"},
      {{"--frames", "99999999999999999999999"}, "--frames"},
      {{"--frames"}, "--frames"},
      {{"--seed", "one"}, "--seed"},
      {{"--seed", "18446744073709551616"}, "--seed"},
      {{"--window", "800"}, "--window"},
      {{"--window", "0x600"}, "--window"},
      {{"--window", "800x"}, "--window"},
      {{"--window", "100000x100"}, "--window"},
      {{"--data-dir"}, "--data-dir"},
      {{"--screenshot="}, "--screenshot"},
      {{"--headless=yes"}, "--headless"},
      {{"--bogus"}, "--bogus"},
      {{"stray"}, "stray"},
  };
  for (const auto& [args, named] : cases) {
    auto r = ParseCommandLine(args);
    EXPECT_FALSE(r.options) << args[0];
    EXPECT_NE(r.error.find(named), std::string::npos) << r.error;
  }
  EXPECT_NE(UsageText().find("--screenshot PATH"), std::string::npos);
}

class PlaceholderScreenTest : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    RegisterPlaceholderScreen(engine().scene());
    platform::Node* root = engine().scene().BuildScreen(kPlaceholderScreen);
    ASSERT_NE(root, nullptr);
    controller = root->GetComponent<PlaceholderController>();
    ASSERT_NE(controller, nullptr);
    StepFrames(1);
  }
  platform::Vec2 ScreenPointOfLane(int lane) {
    return controller->parts().camera->WorldToScreenPoint({LaneCenterX(lane), kTouchLineY, 0}).xy();
  }
  float FlashAlpha(int lane) { return controller->parts().flashes[static_cast<size_t>(lane)]->node().alpha(); }
  PlaceholderController* controller = nullptr;
};

TEST_F(PlaceholderScreenTest, LanesAreWhereTheGeometrySaysAndTilesScroll) {
  EXPECT_EQ(LaneAt(-540), 0);
  EXPECT_EQ(LaneAt(-271), 0);
  EXPECT_EQ(LaneAt(-270), 1);
  EXPECT_EQ(LaneAt(0), 2);
  EXPECT_EQ(LaneAt(539), 3);
  EXPECT_EQ(LaneAt(540), -1);
  EXPECT_EQ(LaneAt(-541), -1);
  for (int k = 0; k < kLaneCount; ++k) EXPECT_EQ(LaneAt(LaneCenterX(k)), k);

  platform::Node* tile = controller->parts().tiles[0];
  float y0 = tile->localPosition().y;
  StepFrames(6);
  EXPECT_NEAR(tile->localPosition().y, y0 - PlaceholderController::kScrollSpeed * 0.1f, 0.5f);
  StepFrames(600);
  EXPECT_GT(controller->tilesPassed(), 10);
  // Rows stack without gaps and no row repeats the lane of the row below it.
  std::vector<std::pair<float, int>> rows;
  for (size_t i = 0; i < controller->parts().tiles.size(); ++i)
    rows.push_back({controller->parts().tiles[i]->localPosition().y, controller->tileLane(i)});
  std::sort(rows.begin(), rows.end());
  for (size_t i = 1; i < rows.size(); ++i) {
    EXPECT_NEAR(rows[i].first - rows[i - 1].first, kTapTileHeight, 0.01f);
    EXPECT_NE(rows[i].second, rows[i - 1].second);
  }
}

TEST_F(PlaceholderScreenTest, TouchesAndKeysFlashTheirLane) {
  engine().input().PushTouch(3, ScreenPointOfLane(2), platform::TouchPhase::Began);
  StepFrames(1);
  EXPECT_EQ(controller->taps(), 1);
  EXPECT_GT(FlashAlpha(2), 0.4f);
  EXPECT_EQ(FlashAlpha(1), 0);

  engine().input().PushTouch(3, ScreenPointOfLane(2), platform::TouchPhase::Ended);
  engine().input().PushKey(platform::Key::D, true);
  engine().input().PushKey(platform::Key::Right, true);
  StepFrames(1);
  EXPECT_EQ(controller->taps(), 3);
  EXPECT_GT(FlashAlpha(0), 0.4f);
  EXPECT_GT(FlashAlpha(3), 0.4f);
  StepFrames(30);  // the flash fades out
  EXPECT_EQ(FlashAlpha(0), 0);
  EXPECT_FALSE(engine().quitRequested());

  engine().input().PushKey(platform::Key::Escape, true);
  StepFrames(1);
  EXPECT_TRUE(engine().quitRequested());
}

TEST_F(PlaceholderScreenTest, TapsOnTheLetterboxBarsHitNoLane) {
  engine().screen().SetSize(1000, 960);  // wide: bars left and right
  engine().input().PushTouch(1, {20, 480}, platform::TouchPhase::Began);
  StepFrames(1);
  EXPECT_EQ(controller->taps(), 0);
}

TEST(KeyrushProgram, RunsHeadlessAndRefusesUnusableFolders) {
  testing_support::TempDir dir;
  std::ostringstream out, err;
  ProgramOptions o;
  o.headless = true;
  o.demo = true;
  o.frames = 20;
  o.dataDir = (dir.path() / "data").string();
  o.screenshot = (dir.path() / "demo.png").string();
  EXPECT_EQ(RunProgram(o, out, err), kExitOk) << err.str();
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "demo.png"));
  EXPECT_NE(out.str().find("20 frames"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find(o.screenshot), std::string::npos) << out.str();

  ProgramOptions badAssets = o;
  badAssets.assetsDir = (dir.path() / "no-such-assets").string();
  EXPECT_EQ(RunProgram(badAssets, out, err), kExitUsage);
  EXPECT_NE(err.str().find("--assets"), std::string::npos);

  ProgramOptions badShot = o;
  badShot.demo = false;
  badShot.screenshot = (dir.path() / "missing" / "folder" / "x.png").string();
  EXPECT_EQ(RunProgram(badShot, out, err), kExitFailure);
  EXPECT_NE(err.str().find("screenshot"), std::string::npos);
}

}  // namespace

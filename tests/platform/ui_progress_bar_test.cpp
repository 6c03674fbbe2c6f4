/*
 * Checks that a progress bar resizes its fill sprite without moving the left edge. Both a bar
 * built by Create and one given an existing sprite are set to values, and the fill's world edges
 * are measured through Span. The measure includes pivot and scale, so it holds however the fill is
 * anchored.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/render/Sprite.h"
#include "platform/ui/ProgressBar.h"
#include "support/EngineFixture.h"

using namespace platform;

class ProgressBarTest : public testing_support::EngineFixture {
 protected:
  // The fill's world rectangle along x.
  static std::pair<float, float> Span(const Sprite& s) {
    float left = s.node().position().x - s.pivot().x * s.size().x * s.node().lossyScale().x;
    return {left, left + s.size().x * s.node().lossyScale().x};
  }
};

TEST_F(ProgressBarTest, ValueGrowsTheFillFromAFixedLeftEdge) {
  Node& hud = engine().scene().CreateNode("Hud");
  hud.SetPosition({540, 1800, 0});
  ProgressBar& bar = ProgressBar::Create(hud, "Level", {600, 40}, Color::Rgb(0x333333), Color::Rgb(0x33cc66), 20);
  Sprite& fill = *bar.fill();
  EXPECT_FLOAT_EQ(bar.fullWidth(), 600);
  struct Case {
    float value, expected;
  };
  // Out-of-range values are clamped and NaN counts as 0. The left edge stays at 540 - 300 = 240;
  // at 0.25 the fill is 150 wide and ends at 390.
  for (Case c : {Case{0.25f, 0.25f}, Case{1, 1}, Case{0, 0}, Case{1.7f, 1}, Case{-2, 0},
                 Case{std::numeric_limits<float>::quiet_NaN(), 0}}) {
    bar.SetValue(c.value);
    EXPECT_EQ(bar.value(), c.expected) << c.value;
    auto [left, right] = Span(fill);
    EXPECT_FLOAT_EQ(left, 240);
    EXPECT_FLOAT_EQ(right - left, 600 * c.expected);
  }
}

TEST_F(ProgressBarTest, AnExistingCentredSpriteKeepsItsLeftEdgeAsFill) {
  Node& bar = engine().scene().CreateNode("Bar");
  Node& fillNode = bar.AddChild("Fill");
  fillNode.SetLocalPosition({100, 0, 0});
  fillNode.SetLocalScale({2, 1});
  // Scaled by 2, the 300-wide sprite covers 600 units around x = 100, from -200 to 400. Half of
  // that keeps -200 and ends at 100, so the centred sprite has to be shifted as it shrinks.
  Sprite& fill = fillNode.AddComponent<Sprite>(Vec2{300, 20}, Color{});
  ProgressBar& pb = bar.AddComponent<ProgressBar>();
  pb.SetFill(&fill);
  pb.SetValue(0.5f);
  auto [left, right] = Span(fill);
  EXPECT_FLOAT_EQ(left, 100 - 300);
  EXPECT_FLOAT_EQ(right, 100);
}

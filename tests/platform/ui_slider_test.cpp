// The slider: a press puts the knob under the finger, a drag follows it within the ends, keys step
// it on a grid; changes and releases are told.
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/Slider.h"
#include "ui_fixture.h"

using namespace platform;

namespace {

class SliderTest : public UiFixture {
 protected:
  Slider& Make() {
    Node& n = engine().scene().CreateNode("Volume");
    n.SetPosition({540, 960, 0});
    Slider& s = Slider::Create(n, {400, 20}, Color{}, Color{}, Color{});
    s.onValueChanged.Add([this](float v) { changes_.push_back(v); });
    s.onReleased.Add([this](float v) { releases_.push_back(v); });
    return s;
  }
  std::vector<float> changes_, releases_;
};

TEST_F(SliderTest, APressAndADragSetTheValueWithinTheEndsAndTheReleaseIsTold) {
  Slider& s = Make();
  Down({540 - 100, 960});
  EXPECT_NEAR(s.value(), 0.25f, 1e-3);
  Move({540 + 100, 960});
  Move({540 + 300, 960});  // past the end
  EXPECT_FLOAT_EQ(s.value(), 1);
  EXPECT_TRUE(releases_.empty());
  Up({540 + 300, 960});
  ASSERT_EQ(releases_.size(), 1u);
  EXPECT_FLOAT_EQ(releases_.back(), 1);
  EXPECT_FLOAT_EQ(s.node().Find("Knob")->localPosition().x, 200);

  const size_t told = changes_.size();
  s.SetValueWithoutNotify(0.33f);
  EXPECT_EQ(changes_.size(), told) << "set quietly";
  s.Step(1);
  EXPECT_NEAR(s.value(), 0.35f, 1e-4) << "a step lands on the grid";
  s.Step(-1);
  s.Step(-1);
  EXPECT_NEAR(s.value(), 0.25f, 1e-4);
  s.SetInteractable(false);
  s.Step(1);
  EXPECT_NEAR(s.value(), 0.25f, 1e-4);
}

}  // namespace

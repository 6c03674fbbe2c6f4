/*
 * Renders the scene into a recording canvas and checks which draw calls come out, and in what
 * order, with a popup open and after it has closed. Each screen is filled with one colour, which
 * tells whose draw call is whose.
 */
#include <gtest/gtest.h>

#include "frontend/render_recording_canvas.h"
#include "platform/render/SceneRenderer.h"
#include "platform/render/Sprite.h"
#include "stack_fixture.h"

using namespace stack_test;
using testing_support::DrawCall;

// Each screen is seen by its own cameras only, so a frame draws every shown screen once, in layer order.
class StackRenderTest : public StackFixture {
 protected:
  void AddFilledScreen(const std::string& name, platform::Color color) {
    engine().scene().RegisterScreen(name, [this, color](platform::Node& root) {
      root.AddComponent<RecordingController>(calls, true);
      root.AddChild("Fill").AddComponent<platform::Sprite>(platform::Vec2{600, 600}, color);
    });
  }
  std::vector<DrawCall> Frame() {
    testing_support::RecordingCanvas canvas;
    platform::SceneRenderer renderer;
    renderer.Render(engine().scene(), canvas);
    return canvas.calls;
  }
};

TEST_F(StackRenderTest, APopupDrawsOverItsShieldOverTheScreenEachOnce) {
  const platform::Color red{1, 0, 0, 1}, green{0, 1, 0, 1};
  MakeStack();
  AddFilledScreen("A", red);
  AddFilledScreen("P", green);
  stack().Screen("A");
  Settle();
  stack().PopUp("P");
  Settle();
  std::vector<DrawCall> frame = Frame();
  // Clear, A's fill, the shield and P's fill. A screen caught by a second camera as well would add
  // a fifth call.
  ASSERT_EQ(frame.size(), 4u);
  EXPECT_EQ(frame[0].kind, DrawCall::Clear);
  EXPECT_EQ(frame[1].color, red);
  EXPECT_EQ(frame[2].kind, DrawCall::Fill);
  EXPECT_FLOAT_EQ(frame[2].color.a, 0.25f) << "the dimming shield";
  EXPECT_EQ(frame[3].color, green);
  // Both screens fill the same middle of the canvas.
  EXPECT_EQ(frame[1].rect, frame[3].rect);

  stack().Close();
  Settle();
  frame = Frame();
  // Only the clear and A remain: a closed popup and its shield, though kept for reuse, must not be
  // drawn.
  ASSERT_EQ(frame.size(), 2u);
  EXPECT_EQ(frame[1].color, red);
}

/*
 * Checks when a touch counts as a click on a button. Touches given in world units pass through the
 * fixture's camera to the input queue, and the event system picks the element under the finger. A
 * click needs the same finger to press and lift over the same enabled button. Other tests cover
 * the pressed look, overlap between boxes and cameras, layer masks, and a button destroyed in
 * mid-press.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/UIEventSystem.h"
#include "ui_fixture.h"

using namespace platform;

class ButtonTest : public UiFixture {
 protected:
  // A 200 x 100 button at (540, 960); `clicks` counts its onClick.
  Button& MakeButton(const char* name, Vec3 at, int& clicks) {
    Node& n = MakeBox(name, at, {200, 100});
    Button& b = n.AddComponent<Button>();
    // The counter is captured by reference, so the caller's int must outlive any click on the
    // button.
    b.onClick.Add([&clicks] { ++clicks; });
    return b;
  }
};

TEST_F(ButtonTest, ClicksOnlyWhenTheFingerThatPressedLiftsOverIt) {
  // The box spans x 440 to 640 and y 910 to 1010, so `on` lies inside it and `off` well outside.
  const Vec2 on{560, 970}, off{900, 1500};
  struct Case {
    const char* what;
    std::vector<std::pair<char, Vec2>> script;  // d = down, m = move, u = up, c = cancel
    int clicks;
  };
  const std::vector<Case> cases = {
      {"tap", {{'d', on}, {'u', on}}, 1},
      {"slide off and lift outside", {{'d', on}, {'m', off}, {'u', off}}, 0},
      {"slide off and back", {{'d', on}, {'m', off}, {'m', on}, {'u', on}}, 1},
      {"press outside, lift on it", {{'d', off}, {'m', on}, {'u', on}}, 0},
      {"cancelled", {{'d', on}, {'c', on}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int clicks = 0;
    Button& b = MakeButton("Play", {540, 960, 0}, clicks);
    for (auto [op, at] : c.script) {
      if (op == 'd') Down(at);
      if (op == 'm') Move(at);
      if (op == 'u') Up(at);
      if (op == 'c') Cancel(at);
    }
    EXPECT_EQ(clicks, c.clicks);
    EXPECT_FALSE(b.isPressed());
    // The next case puts its button in the same place, so this one has to be gone first.
    b.node().Destroy();
    StepFrames(1);
  }
}

TEST_F(ButtonTest, AnotherFingerLiftingOverAPressedButtonDoesNotClickIt) {
  int clicks = 0;
  MakeButton("Play", {540, 960, 0}, clicks);
  Down({540, 960}, 0);
  // Finger 1 presses on empty space and then lifts over the button that finger 0 holds. Presses
  // are kept per finger, so finger 0 can still complete its click afterwards.
  Down({100, 100}, 1);
  Move({550, 950}, 1);
  Up({550, 950}, 1);
  EXPECT_EQ(clicks, 0);
  Up({540, 960}, 0);
  EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, DisabledButtonNeverClicksAndDisablingMidPressDropsThePress) {
  int clicks = 0;
  Button& b = MakeButton("Buy", {540, 960, 0}, clicks);
  b.SetInteractable(false);
  EXPECT_EQ(b.node().color(), b.disabledColor());
  Tap({540, 960});
  EXPECT_EQ(clicks, 0);

  b.SetInteractable(true);
  Down({540, 960});
  EXPECT_TRUE(b.isPressed());
  b.SetInteractable(false);
  EXPECT_FALSE(b.isPressed());
  b.SetInteractable(true);  // back on before the lift: the interrupted press still does not count
  Up({540, 960});
  EXPECT_EQ(clicks, 0);

  Tap({540, 960});
  EXPECT_EQ(clicks, 1);
  b.node().SetActive(false);
  Tap({540, 960});
  EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, PressedFeedbackShowsOnlyWhileHeldOverIt) {
  int clicks = 0;
  Button& b = MakeButton("Play", {540, 960, 0}, clicks);
  // The pressed scale multiplies the node's own scale, 2 * 0.9 = 1.8. A base other than 1 shows
  // that release restores the original scale instead of setting 1.
  b.node().SetLocalScale({2, 2});
  b.SetPressedScale(0.9f);
  Down({540, 960});
  EXPECT_EQ(b.node().color(), b.pressedColor());
  EXPECT_FLOAT_EQ(b.node().localScale().x, 1.8f);
  Move({540, 1500});
  EXPECT_FALSE(b.isPressed());
  EXPECT_EQ(b.node().color(), b.normalColor());
  EXPECT_FLOAT_EQ(b.node().localScale().x, 2.0f);
  Move({540, 960});
  EXPECT_TRUE(b.isPressed());
  Up({540, 960});
  EXPECT_EQ(b.node().color(), b.normalColor());
  EXPECT_EQ(b.node().localScale(), Vec2(2, 2));
  EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, FrontmostOfOverlappingElementsGetsTheClick) {
  int back = 0, front = 0, later = 0;
  // Back covers x 440 to 640 and Front 500 to 700, so 560 hits both and 460 only Back. The camera
  // stands at z -10, which makes the smaller z the nearer one.
  MakeButton("Back", {540, 960, 5}, back);
  Button& f = MakeButton("Front", {600, 960, 1}, front);
  Tap({560, 960});  // both under the finger: the nearer z wins
  EXPECT_EQ(back, 0);
  EXPECT_EQ(front, 1);
  MakeButton("Later", {600, 960, 1}, later);  // same z as Front, made after it
  Tap({560, 960});
  EXPECT_EQ(front, 1);
  EXPECT_EQ(later, 1);
  Tap({460, 960});  // only Back reaches there
  EXPECT_EQ(back, 1);

  // A popup drawn by a higher camera: its shield has no handler but takes the touch.
  Camera& popupCam = MakeCamera("PopupCamera", {3540, 960, -10}, 10);
  // This camera sits 3000 units to the right, so the shield lies far from the buttons in the world
  // but covers the same screen points. The higher depth, 10 against 0, puts it first.
  Node& shield = MakeBox("Shield", {3540, 960, 0}, {1080, 1920});
  Tap({560, 960});
  EXPECT_EQ(later, 1);
  EXPECT_EQ(front, 1);
  EXPECT_EQ(UIEventSystem::Instance().Raycast(ToScreen({560, 960})).camera, &popupCam);
  // With the shield hidden the upper camera has nothing to hit, and the touch falls through to the
  // camera below.
  shield.SetActive(false);
  Tap({560, 960});
  EXPECT_EQ(later, 2);

  // Layers the camera does not see, or the event mask leaves out, take no touches.
  f.node().SetLayer(5);
  Node& laterNode = *engine().scene().FindNode("Later");
  laterNode.SetLayer(5);
  camera_->SetCullingMask(~(1u << 5));
  Tap({560, 960});
  EXPECT_EQ(back, 2);
  // The culling mask is restored before the event mask is narrowed, so each of them is shown to
  // exclude layer 5 by itself.
  camera_->SetCullingMask(0xffffffffu);
  UIEventSystem::Instance().SetEventMask(~(1u << 5));
  Tap({560, 960});
  EXPECT_EQ(back, 3);
  EXPECT_EQ(later, 2);
}

TEST_F(ButtonTest, ButtonDestroyedWhileHeldIsForgotten) {
  int clicks = 0;
  Button& b = MakeButton("Gone", {540, 960, 0}, clicks);
  Down({540, 960});
  EXPECT_EQ(UIEventSystem::Instance().activePointerCount(), 1u);
  b.node().Destroy();
  // The finger is still down after the button has gone; the lift must end the pointer without
  // calling into the destroyed node.
  StepFrames(1);
  Up({540, 960});
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(UIEventSystem::Instance().activePointerCount(), 0u);
}

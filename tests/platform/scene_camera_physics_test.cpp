/*
 * Checks the geometry behind touch handling: the camera's conversions between screen, viewport and
 * world, and the area query that finds the collider under a line. Each test builds nodes in the
 * fixture engine's scene and compares results with values worked out from their positions.
 */
#include <gtest/gtest.h>

#include "platform/core/Engine.h"
#include "platform/core/Screen.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Physics2D.h"
#include "support/EngineFixture.h"

using namespace platform;
using testing_support::EngineFixture;

class CameraPhysicsTest : public EngineFixture {};

TEST_F(CameraPhysicsTest, ScreenViewportWorldRoundTripThroughLetterbox) {
  engine().screen().SetSize(1000, 1000);  // wide window: bars left and right
  Rect canvas = engine().screen().canvasRect();
  EXPECT_FLOAT_EQ(canvas.height, 1000);
  // The canvas keeps a 9:16 shape, so a height of 1000 gives 1000 * 9 / 16 = 562.5 in width.
  EXPECT_FLOAT_EQ(canvas.width, 562.5f);
  Node& n = engine().scene().CreateNode("cam");
  n.SetPosition({0, 960, -10});
  Camera& cam = n.AddComponent<Camera>();
  // Bottom-left of the canvas is the bottom-left of the view.
  Vec3 w = cam.ScreenToWorldPoint({canvas.x, canvas.y, 0});
  // The view is 1080 by 1920 units around the camera at (0, 960), so its lower left corner is
  // (-540, 0).
  EXPECT_FLOAT_EQ(w.x, -540);
  EXPECT_FLOAT_EQ(w.y, 0);
  Vec3 v = cam.WorldToViewportPoint({0, 1920, 0});
  EXPECT_FLOAT_EQ(v.x, 0.5f);
  EXPECT_FLOAT_EQ(v.y, 1.0f);
  Vec3 s = cam.WorldToScreenPoint({270, 480, 0});
  Vec3 back = cam.ScreenToWorldPoint(s);
  EXPECT_NEAR(back.x, 270, 1e-3);
  EXPECT_NEAR(back.y, 480, 1e-3);
  EXPECT_TRUE(cam.Sees(11));
  cam.SetCullingMask(1u << 12);
  EXPECT_FALSE(cam.Sees(11));
  EXPECT_TRUE(cam.Sees(12));
}

TEST_F(CameraPhysicsTest, OverlapAreaHonoursLayerMaskActivityAndPicksFrontmost) {
  auto make = [&](const char* name, int layer, Vec3 pos) -> BoxCollider2D& {
    Node& n = engine().scene().CreateNode(name);
    n.SetLayer(layer);
    n.SetPosition(pos);
    auto& c = n.AddComponent<BoxCollider2D>();
    c.SetSize({270, 486});
    return c;
  };
  // Positions are box centres. At y = 50 the line crosses back (-243 to 243) and front (-143 to
  // 343), and the smaller z wins. At y = -200 it meets just back. All boxes span x from -270 to 0,
  // so a line starting at 100 misses them.
  BoxCollider2D& back = make("back", 11, {-135, 0, 5});
  BoxCollider2D& front = make("front", 11, {-135, 100, 1});
  BoxCollider2D& other = make("other", 12, {-135, 0, 0});
  // The horizontal line through both tiles.
  EXPECT_EQ(Physics2D::OverlapArea({-2000, 50}, {2000, 50}, 1u << 11), &front);
  EXPECT_EQ(Physics2D::OverlapArea({-2000, 50}, {2000, 50}, 1u << 12), &other);
  EXPECT_EQ(Physics2D::OverlapArea({-2000, -200}, {2000, -200}, 1u << 11), &back);
  EXPECT_EQ(Physics2D::OverlapArea({100, 50}, {2000, 50}, 1u << 11), nullptr);  // right of the lane
  front.node().SetActive(false);
  EXPECT_EQ(Physics2D::OverlapArea({-2000, 50}, {2000, 50}, 1u << 11), &back);
  back.SetEnabled(false);
  EXPECT_EQ(Physics2D::OverlapArea({-2000, 50}, {2000, 50}, 1u << 11), nullptr);
}

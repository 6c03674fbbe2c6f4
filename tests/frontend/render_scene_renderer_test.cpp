/*
 * Renders small hand-built scenes into a canvas that records its calls, then checks which calls
 * came, in what order and with what numbers. The scene belongs to the fixture's engine, so what a
 * test adds there is what the renderer finds. Expected rectangles follow one mapping: a world
 * point is taken relative to the camera, scaled by 1920 over the view height and added to the
 * canvas centre (540, 960), with y growing upwards. The particle tests step engine frames and read
 * the effect's own state.
 */
#include <gtest/gtest.h>

#include "platform/core/Node.h"
#include "platform/core/Scene.h"
#include "platform/render/Label.h"
#include "platform/render/ParticleEffect.h"
#include "platform/render/SceneRenderer.h"
#include "platform/render/Sprite.h"
#include "platform/scene/Camera.h"
#include "render_recording_canvas.h"
#include "support/EngineFixture.h"

namespace {

using platform::Color;
using platform::Rect;
using platform::Vec2;
using platform::Vec3;
using testing_support::DrawCall;

// Sprites are told apart by the red channel of their colour.
Color Tag(int id) { return {static_cast<float>(id) / 100.f, 0, 0, 1}; }
// Adding 0.5 rounds to the nearest id. Hundredths are inexact in a float, so a plain cast could
// turn 28.99 into 28.
int IdOf(const DrawCall& d) { return static_cast<int>(d.color.r * 100 + 0.5f); }

class SceneRendererTest : public testing_support::EngineFixture {
 protected:
  platform::Scene& scene() { return engine().scene(); }

  // The default view height makes one world unit one canvas unit, so the view covers x from -540
  // to 540. From z -10 the camera looks towards growing z: a smaller z is nearer.
  platform::Camera& AddCamera(Vec3 position = {0, 0, -10}, float viewHeight = 1920) {
    platform::Node& n = scene().CreateNode("Camera");
    n.SetLocalPosition(position);
    auto& c = n.AddComponent<platform::Camera>();
    c.SetViewHeight(viewHeight);
    return c;
  }
  platform::Sprite& AddSprite(int id, Vec3 position, Vec2 size = {100, 100}, platform::Node* parent = nullptr) {
    platform::Node& n = parent ? parent->AddChild("s") : scene().CreateNode("s");
    n.SetLocalPosition(position);
    return n.AddComponent<platform::Sprite>(size, Tag(id));
  }
  // Earlier calls are dropped first, so the list holds the fills of this one render in drawing
  // order, without its clears.
  std::vector<int> DrawnIds() {
    canvas.calls.clear();
    renderer.Render(scene(), canvas);
    std::vector<int> ids;
    for (const DrawCall& d : canvas.Of(DrawCall::Fill)) ids.push_back(IdOf(d));
    return ids;
  }

  platform::SceneRenderer renderer;
  testing_support::RecordingCanvas canvas;
};

TEST_F(SceneRendererTest, DrawsFarToNearThenBySortingOrderThenSceneOrder) {
  AddCamera();
  AddSprite(1, {0, 0, 1});
  AddSprite(2, {0, 0, 5});                          // farthest: first
  AddSprite(3, {0, 0, 1}).SetSortingOrder(-1);      // same depth, lower order: before 1
  platform::Sprite& parent = AddSprite(4, {0, 0, 1});
  AddSprite(5, {0, 0, 0}, {100, 100}, &parent.node());  // child: world z 1, after its parent
  AddSprite(6, {0, 0, -3});                         // nearest: last
  // Distances from the camera at z -10 are 15 for sprite 2, 11 for 3, 1, 4 and 5, and 7 for 6. The
  // four at 11 are split by sorting order, then by their place in the scene.
  EXPECT_EQ(DrawnIds(), (std::vector<int>{2, 3, 1, 4, 5, 6}));
}

TEST_F(SceneRendererTest, SkipsInactiveDisabledAndCulledLayers) {
  platform::Camera& camera = AddCamera();
  camera.SetCullingMask(~(1u << 3));
  AddSprite(1, {0, 0, 0});
  AddSprite(2, {0, 0, 0}).node().SetLayer(3);
  AddSprite(3, {0, 0, 0}).SetEnabled(false);
  platform::Sprite& parent = AddSprite(4, {0, 0, 0});
  AddSprite(5, {0, 0, 0}, {100, 100}, &parent.node());
  // Takes out the child 5 along with its parent 4, though the child itself was left active.
  parent.node().SetActive(false);
  AddSprite(6, {5000, 0, 0});  // far outside the view
  // The view ends at x = 540 and this sprite spans 510 to 610, so 30 units are inside. Culling by
  // its centre, 560, would lose it.
  AddSprite(7, {560, 0, 0});   // straddles the right edge: still drawn
  EXPECT_EQ(DrawnIds(), (std::vector<int>{1, 7}));
  EXPECT_EQ(renderer.drawnLastFrame(), 2);
}

TEST_F(SceneRendererTest, CamerasDrawInDepthOrderAndOnlyColorCamerasClear) {
  platform::Camera& ui = AddCamera();
  ui.SetDepth(5);
  ui.SetClearFlags(platform::CameraClearFlags::Depth);
  ui.SetCullingMask(1u << 5);
  platform::Camera& world = AddCamera();
  world.SetDepth(-1);
  world.SetBackgroundColor(Tag(50));
  world.SetCullingMask(1u << 0);
  AddSprite(1, {0, 0, 0}).node().SetLayer(5);
  AddSprite(2, {0, 0, 0});
  platform::Camera& off = AddCamera();
  // Its node is off, so it must add no call: a clear or fill from it would break the count of
  // three.
  off.node().SetActive(false);

  renderer.Render(scene(), canvas);
  ASSERT_EQ(canvas.calls.size(), 3u);
  EXPECT_EQ(canvas.calls[0].kind, DrawCall::Clear);
  EXPECT_EQ(IdOf(canvas.calls[0]), 50);
  EXPECT_EQ(IdOf(canvas.calls[1]), 2);  // the world camera's layer, drawn first
  EXPECT_EQ(IdOf(canvas.calls[2]), 1);
}

TEST_F(SceneRendererTest, MapsWorldToCanvasThroughTheCameraView) {
  // A view half the canvas height centred on (100, 200): two canvas units per world unit.
  AddCamera({100, 200, -10}, 960);
  AddSprite(1, {100, 200, 0});
  platform::Sprite& stood = AddSprite(2, {0, 0, 0});
  stood.SetPivot({0.5f, 0});
  stood.SetCornerRadius(10);
  platform::Node& scaled = scene().CreateNode("scaled");
  scaled.SetLocalPosition({100, 200, 0});
  scaled.SetLocalScale({2, 0.5f});
  // The offset (10, 20) is scaled to (20, 10) before the parent's position is added. On the canvas
  // the centre is then (540 + 2 x 20, 960 + 2 x 10) = (580, 980).
  AddSprite(3, {10, 20, 0}, {100, 100}, &scaled);

  renderer.Render(scene(), canvas);
  auto fills = canvas.Of(DrawCall::Fill);
  ASSERT_EQ(fills.size(), 3u);
  EXPECT_EQ(fills[0].rect, (Rect{440, 860, 200, 200}));
  // Stood on its node at world (0, 0): canvas (340, 560) is its bottom centre.
  EXPECT_EQ(fills[1].rect, (Rect{240, 560, 200, 200}));
  EXPECT_FLOAT_EQ(fills[1].radius, 20);
  // Parent scale moves and stretches the child: centre (120, 210) world, 200 x 50 world.
  EXPECT_EQ(fills[2].rect, (Rect{380, 930, 400, 100}));
}

TEST_F(SceneRendererTest, ADrawShiftMovesThePictureButNotTheConversions) {
  platform::Camera& camera = AddCamera({100, 200, -10}, 960);
  AddSprite(1, {100, 200, 0});
  // Taken before the shift and compared after drawing: a point converted while the picture is
  // shifted must stay where it was.
  const Vec3 screenBefore = camera.WorldToScreenPoint({100, 200, 0});
  // The view drawn 50 world units higher: the sprite shows 100 canvas units lower.
  camera.SetDrawShift({0, 50});
  renderer.Render(scene(), canvas);
  auto fills = canvas.Of(DrawCall::Fill);
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0].rect, (Rect{440, 760, 200, 200}));
  const Vec3 screenAfter = camera.WorldToScreenPoint({100, 200, 0});
  EXPECT_FLOAT_EQ(screenAfter.x, screenBefore.x);
  EXPECT_FLOAT_EQ(screenAfter.y, screenBefore.y);
}

TEST_F(SceneRendererTest, MultipliesColourByNodeTintAndGroupAlpha) {
  AddCamera();
  platform::Node& group = scene().CreateNode("group");
  group.SetAlpha(0.5f);
  platform::Sprite& s = AddSprite(1, {0, 0, 0}, {100, 100}, &group);
  s.SetColor({1, 1, 1, 0.8f});
  s.node().SetColor({0.5f, 1, 1, 1});
  s.node().SetAlpha(0.5f);
  platform::Sprite& hidden = AddSprite(2, {0, 0, 0});
  // Alpha 0 stops the sprite before the canvas: no fill with zero alpha is recorded.
  hidden.node().SetAlpha(0);

  renderer.Render(scene(), canvas);
  auto fills = canvas.Of(DrawCall::Fill);
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_FLOAT_EQ(fills[0].color.r, 0.5f);
  // The three alphas multiply to 0.2: the sprite's own 0.8, its node's 0.5 and the group's 0.5.
  EXPECT_FLOAT_EQ(fills[0].color.a, 0.8f * 0.5f * 0.5f);
}

TEST_F(SceneRendererTest, TexturedSpritesAndLabelsReachTheCanvas) {
  AddCamera({0, 0, -10}, 960);
  platform::Sprite& art = AddSprite(1, {0, 0, 2});
  art.SetTexture("art/logo.png");
  platform::Node& text = scene().CreateNode("text");
  text.SetLocalPosition({-100, 50, 1});
  auto& label = text.AddComponent<platform::Label>("Hello", 40, Color{0, 1, 0, 1}, platform::TextAlign::Left);
  label.SetMaxWidth(300);
  label.SetFontStyle(platform::FontStyle::Bold);
  platform::Node& gone = scene().CreateNode("gone");
  // The view reaches 480 units up from its centre, so this label is culled and one text call is
  // left.
  gone.SetLocalPosition({0, 2000, 0});
  gone.AddComponent<platform::Label>("Off screen", 40);

  renderer.Render(scene(), canvas);
  auto textures = canvas.Of(DrawCall::Texture);
  ASSERT_EQ(textures.size(), 1u);
  EXPECT_EQ(textures[0].name, "art/logo.png");
  EXPECT_EQ(textures[0].rect, (Rect{440, 860, 200, 200}));
  auto texts = canvas.Of(DrawCall::Text);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].name, "Hello");
  // 540 - 2 x 100 and 960 + 2 x 50. The font size and the maximum width double as well.
  EXPECT_EQ(texts[0].anchor, (Vec2{340, 1060}));
  EXPECT_FLOAT_EQ(texts[0].size, 80);
  EXPECT_FLOAT_EQ(texts[0].maxWidth, 600);
  EXPECT_EQ(texts[0].align, platform::TextAlign::Left);
  EXPECT_EQ(texts[0].style, platform::FontStyle::Bold);
}

TEST_F(SceneRendererTest, NothingIsDrawnWithoutACamera) {
  AddSprite(1, {0, 0, 0});
  EXPECT_TRUE(DrawnIds().empty());
  EXPECT_TRUE(canvas.calls.empty());
}

class ParticleEffectTest : public testing_support::EngineFixture {
 protected:
  platform::ParticleEffect& AddEffect(platform::ParticleSettings s) {
    platform::Node& n = engine().scene().CreateNode("fx");
    n.SetLocalPosition({100, 50, 0});
    return n.AddComponent<platform::ParticleEffect>(s);
  }
};

TEST_F(ParticleEffectTest, BurstFliesUnderGravityFadesAndDies) {
  platform::ParticleSettings s;
  s.burstCount = 12;
  s.lifetime = 0.5f;
  s.startSpeedMin = s.startSpeedMax = 100;
  s.angleMin = s.angleMax = 90;  // straight up
  s.gravity = {0, -400};
  s.startColor = {1, 0, 0, 1};
  s.endColor = {0, 0, 1, 0};
  s.startSize = 20;
  s.endSize = 10;
  auto& fx = AddEffect(s);
  fx.Play();
  EXPECT_FALSE(fx.isPlaying());  // a burst only
  ASSERT_EQ(fx.particles().size(), 12u);
  EXPECT_EQ(fx.particles()[0].position, (Vec2{100, 50}));

  StepFrames(15);  // a quarter of a second
  ASSERT_EQ(fx.particles().size(), 12u);
  const platform::Particle& p = fx.particles()[0];
  // The upward speed is used up after 0.25 seconds, 100 - 400 x 0.25 = 0, about 12.5 units above
  // the start. That is also half the lifetime, hence the midway colour and a size of 15.
  EXPECT_NEAR(p.velocity.y, 100 - 400 * 0.25f, 0.5f);
  EXPECT_GT(p.position.y, 50);
  EXPECT_NEAR(p.position.x, 100, 1e-3);
  EXPECT_NEAR(fx.ColorOf(p).r, 0.5f, 0.02f);
  EXPECT_NEAR(fx.ColorOf(p).a, 0.5f, 0.02f);
  EXPECT_NEAR(fx.SizeOf(p), 15, 0.2f);

  // 31 frames are 0.517 seconds, just past the lifetime of 0.5.
  StepFrames(16);
  EXPECT_TRUE(fx.particles().empty());
  EXPECT_FALSE(fx.isAlive());
}

TEST_F(ParticleEffectTest, RateEmitsForItsDurationWithinTheCap) {
  platform::ParticleSettings s;
  s.burstCount = 0;
  s.rate = 60;
  s.duration = 0.5f;
  s.lifetime = 10;
  auto& fx = AddEffect(s);
  fx.Play();
  StepFrames(60);
  EXPECT_FALSE(fx.isPlaying());
  EXPECT_NEAR(static_cast<int>(fx.particles().size()), 30, 1);

  // A duration of 0 means no end: after two seconds the effect still plays. At 60 a second that is
  // 120 particles, so the cap of 40 is what holds the count.
  s.duration = 0;
  s.maxParticles = 40;
  fx.SetSettings(s);
  fx.Play();
  StepFrames(120);
  EXPECT_TRUE(fx.isPlaying());
  EXPECT_EQ(fx.particles().size(), 40u);
  // Passing true also drops the live particles. They have seconds left to live and would otherwise
  // keep the effect alive.
  fx.Stop(true);
  EXPECT_FALSE(fx.isAlive());
}

TEST_F(ParticleEffectTest, DrawnAsSmallRoundedRectsAndGoneWhenTheNodeIsHidden) {
  platform::Node& cam = engine().scene().CreateNode("cam");
  cam.AddComponent<platform::Camera>();
  platform::ParticleSettings s;
  s.burstCount = 5;
  s.startSpeedMin = s.startSpeedMax = 0;
  s.startColor = s.endColor = {0, 1, 0, 1};
  s.startSize = s.endSize = 30;
  auto& fx = AddEffect(s);
  fx.Play();
  platform::SceneRenderer renderer;
  testing_support::RecordingCanvas canvas;
  renderer.Render(engine().scene(), canvas);
  auto fills = canvas.Of(DrawCall::Fill);
  ASSERT_EQ(fills.size(), 5u);
  EXPECT_EQ(fills[0].rect, (Rect{540 + 100 - 15, 960 + 50 - 15, 30, 30}));
  EXPECT_GT(fills[0].radius, 0);

  fx.node().SetActive(false);  // stops and clears
  // Switched on again before the check, which shows that the particles are gone and do not come
  // back with the node.
  fx.node().SetActive(true);
  EXPECT_TRUE(fx.particles().empty());
}

}  // namespace

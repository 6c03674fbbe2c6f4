#pragma once
// Draws the scene onto a canvas: every active camera in depth order, each showing the sprites,
// labels and particles on the layers it sees, far to near.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace platform {

class Camera;
class Canvas;
class Drawable;
class Label;
class Node;
class ParticleEffect;
class Scene;
class Sprite;

// A shape or text as the last Render drew it, kept when recording is on (layout checks).
struct DrawnShape {
  enum class Kind { Box, Text };
  Kind kind;
  const Node* node;
  Rect rect;     // canvas units; a text's line box
  int pass;      // which camera drew it: 0 the first (farthest) in depth order
  std::string text;
  float fontSize = 0;  // canvas units, texts only
};

class SceneRenderer {
 public:
  void Render(Scene& scene, Canvas& canvas);
  // Shapes and texts drawn by the last Render (culled ones not counted).
  int drawnLastFrame() const { return drawn_; }
  // Off by default: recording costs a copy of every text drawn.
  void SetRecording(bool on) { recording_ = on; }
  // In drawing order, far to near within each pass.
  const std::vector<DrawnShape>& drawnShapes() const { return shapes_; }

 private:
  struct Item {
    const Drawable* drawable;
    const Node* node;
    float z;
    int sortingOrder;
  };
  // World -> canvas units for one camera.
  struct View {
    Rect world;
    float sx, sy;
    Vec2 ToCanvas(Vec2 w) const { return {(w.x - world.x) * sx, (w.y - world.y) * sy}; }
  };

  void Collect(const Node& node);
  void DrawSprite(const Sprite& sprite, const Node& node, const View& view, Canvas& canvas);
  void DrawLabel(const Label& label, const Node& node, const View& view, Canvas& canvas);
  void DrawParticles(const ParticleEffect& effect, const Node& node, const View& view, Canvas& canvas);

  std::vector<Item> items_;
  int drawn_ = 0;
  bool recording_ = false;
  int pass_ = 0;
  std::vector<DrawnShape> shapes_;
};

}  // namespace platform

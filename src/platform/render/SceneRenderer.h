#pragma once
// Draws the scene onto a canvas: every active camera in depth order, each showing the sprites,
// labels and particles on the layers it sees, far to near.
#include <cstdint>
#include <vector>

#include "platform/core/Math.h"

namespace platform {

class Camera;
class Canvas;
class Component;
class Label;
class Node;
class ParticleEffect;
class Scene;
class Sprite;

class SceneRenderer {
 public:
  void Render(Scene& scene, Canvas& canvas);
  // Shapes and texts drawn by the last Render (culled ones not counted).
  int drawnLastFrame() const { return drawn_; }

 private:
  struct Item {
    Component* component;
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
};

}  // namespace platform

#pragma once
// A coloured (optionally rounded, optionally textured) rectangle centred on its node.
#include <string>

#include "platform/core/Math.h"
#include "platform/render/Drawable.h"

namespace platform {

class Sprite : public Drawable {
 public:
  Sprite() : Drawable(Kind::Sprite, 0) {}
  Sprite(Vec2 size, Color color, float cornerRadius = 0)
      : Drawable(Kind::Sprite, 0), size_(size), color_(color), cornerRadius_(cornerRadius) {}

  Vec2 size() const { return size_; }  // world units before the node's scale
  void SetSize(Vec2 s) { size_ = s; }
  Color color() const { return color_; }
  void SetColor(Color c) { color_ = c; }
  float cornerRadius() const { return cornerRadius_; }
  void SetCornerRadius(float r) { cornerRadius_ = r; }
  const std::string& texture() const { return texture_; }
  void SetTexture(std::string name) { texture_ = std::move(name); }
  // Pivot within the rectangle: (0.5, 0.5) centres it on the node, (0.5, 0) stands it on the node.
  Vec2 pivot() const { return pivot_; }
  void SetPivot(Vec2 p) { pivot_ = p; }

 private:
  Vec2 size_{100, 100};
  Color color_{};
  float cornerRadius_ = 0;
  std::string texture_;
  Vec2 pivot_{0.5f, 0.5f};
};

}  // namespace platform

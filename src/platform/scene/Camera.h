#pragma once
// Orthographic camera. Its node's position is the centre of the view; it sees `viewHeight` world
// units vertically and the canvas aspect (1080:1920) horizontally. Cameras draw in depth order
// and only the layers of their culling mask.
#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace platform {

enum class CameraClearFlags { Color, Depth, Nothing };

class Camera : public Component {
 public:
  float viewHeight() const { return viewHeight_; }
  void SetViewHeight(float h) { viewHeight_ = h > 0 ? h : 1; }
  float viewWidth() const;
  float depth() const { return depth_; }
  void SetDepth(float d) { depth_ = d; }
  CameraClearFlags clearFlags() const { return clearFlags_; }
  void SetClearFlags(CameraClearFlags f) { clearFlags_ = f; }
  Color backgroundColor() const { return background_; }
  void SetBackgroundColor(Color c) { background_ = c; }
  uint32_t cullingMask() const { return cullingMask_; }
  void SetCullingMask(uint32_t mask) { cullingMask_ = mask; }
  bool Sees(int layer) const { return layer >= 0 && layer < 32 && (cullingMask_ >> layer) & 1u; }

  // Viewport: 0..1 across the view, origin bottom-left. Screen: pixels, origin bottom-left.
  Vec3 WorldToViewportPoint(Vec3 world) const;
  Vec3 ViewportToWorldPoint(Vec3 viewport) const;
  Vec3 WorldToScreenPoint(Vec3 world) const;
  Vec3 ScreenToWorldPoint(Vec3 screen) const;
  Vec3 ScreenToViewportPoint(Vec3 screen) const;
  Vec3 ViewportToScreenPoint(Vec3 viewport) const;
  // The world rectangle the camera sees.
  Rect viewRect() const;

  // Moves what the camera draws, and only that: the conversions and hit tests above keep to its
  // node. (A play view drawn ahead for a display that shows it late.)
  Vec2 drawShift() const { return drawShift_; }
  void SetDrawShift(Vec2 shift) { drawShift_ = shift; }
  // The world rectangle the camera draws: its view moved by the draw shift.
  Rect drawnRect() const;

 private:
  float viewHeight_ = 1920;
  float depth_ = 0;
  CameraClearFlags clearFlags_ = CameraClearFlags::Color;
  Color background_{0, 0, 0, 1};
  uint32_t cullingMask_ = 0xffffffffu;
  Vec2 drawShift_{0, 0};
};

}  // namespace platform

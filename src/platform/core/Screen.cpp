/*
 * Fits the canvas into the window at one uniform scale and converts points between the two spaces.
 */
#include "platform/core/Screen.h"

#include <algorithm>

namespace platform {

void Screen::SetSize(int width, int height) {
  width_ = std::max(1, width);
  height_ = std::max(1, height);
  // The smaller ratio keeps the whole canvas visible: a 1080 x 960 window gives scale 0.5, a 540 x
  // 960 canvas and side bars of 270.
  float scale = std::min(width_ / kCanvasWidth, height_ / kCanvasHeight);
  float w = kCanvasWidth * scale, h = kCanvasHeight * scale;
  canvas_ = {(width_ - w) / 2, (height_ - h) / 2, w, h};
}

Vec2 Screen::ScreenToCanvas(Vec2 s) const {
  return {(s.x - canvas_.x) / canvas_.width * kCanvasWidth, (s.y - canvas_.y) / canvas_.height * kCanvasHeight};
}

Vec2 Screen::CanvasToScreen(Vec2 c) const {
  return {canvas_.x + c.x / kCanvasWidth * canvas_.width, canvas_.y + c.y / kCanvasHeight * canvas_.height};
}

}  // namespace platform

#pragma once
// The window in pixels and the letterboxed place of the logical portrait canvas inside it.
#include "platform/core/Math.h"

namespace platform {

class Screen {
 public:
  static constexpr float kCanvasWidth = 1080;
  static constexpr float kCanvasHeight = 1920;

  int width() const { return width_; }
  int height() const { return height_; }
  // The window's size, set by the front end; touches and cameras map through it.
  void SetSize(int width, int height);

  // The render resolution the game asks for (a phone's quality setting). A desktop window keeps
  // its own size, so this is a request the front end may honour; it never moves touch mapping.
  int resolutionWidth() const { return resolutionWidth_ ? resolutionWidth_ : width_; }
  int resolutionHeight() const { return resolutionHeight_ ? resolutionHeight_ : height_; }
  void SetResolution(int width, int height) {
    resolutionWidth_ = width > 0 ? width : 0;
    resolutionHeight_ = height > 0 ? height : 0;
  }

  // The canvas area in screen pixels (origin bottom-left), centred with bars on two sides.
  Rect canvasRect() const { return canvas_; }
  // Screen pixels (origin bottom-left) <-> canvas units (0..1080, 0..1920, origin bottom-left).
  Vec2 ScreenToCanvas(Vec2 screen) const;
  Vec2 CanvasToScreen(Vec2 canvas) const;

 private:
  int width_ = 540, height_ = 960;
  int resolutionWidth_ = 0, resolutionHeight_ = 0;
  Rect canvas_{0, 0, 540, 960};
};

}  // namespace platform

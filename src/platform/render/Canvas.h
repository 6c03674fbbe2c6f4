#pragma once
// What a front end draws on. Coordinates are canvas units: 0..1080 across, 0..1920 up, origin at
// the bottom-left; the front end maps them onto its letterboxed window or image.
#include <string>

#include "platform/core/Math.h"

namespace platform {

enum class TextAlign { Left, Center, Right };
enum class FontStyle { Regular, Bold };

class Canvas {
 public:
  virtual ~Canvas() = default;
  virtual void Clear(Color color) = 0;
  virtual void FillRect(const Rect& rect, Color color, float cornerRadius = 0) = 0;
  // `texture` is a resource name under the assets folder; a missing one fills the rect with the tint.
  virtual void DrawTexture(const std::string& texture, const Rect& rect, Color tint) = 0;
  // `anchor` is the text's baseline-independent centre line: the vertical middle of the line box,
  // at the left edge, centre or right edge per `align`. `maxWidth` > 0 wraps.
  virtual void DrawText(const std::string& utf8, Vec2 anchor, float size, Color color, TextAlign align,
                        float maxWidth = 0) = 0;
  virtual Vec2 MeasureText(const std::string& utf8, float size, float maxWidth = 0) = 0;

  // Text in another face; a canvas without one draws the regular face.
  virtual void DrawStyledText(const std::string& utf8, Vec2 anchor, float size, Color color, TextAlign align,
                              float maxWidth, FontStyle /*style*/) {
    DrawText(utf8, anchor, size, color, align, maxWidth);
  }
  virtual Vec2 MeasureStyledText(const std::string& utf8, float size, float maxWidth, FontStyle /*style*/) {
    return MeasureText(utf8, size, maxWidth);
  }
};

}  // namespace platform

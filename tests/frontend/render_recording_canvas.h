/*
 * Stands in for a drawing surface so tests can check order and values without looking at pixels.
 * The drawing overrides each append one DrawCall to a shared list, so list order is paint order.
 * Plain text goes through the styled path and therefore leaves one entry, not two. The list keeps
 * growing from one render to the next until a test clears it.
 */
#pragma once
// A canvas that writes down what it is asked to draw.
#include <string>
#include <vector>

#include "platform/render/Canvas.h"

namespace testing_support {

// One flat record serves all four kinds. Fields that a kind does not use keep their defaults, so
// look at kind before reading them.
struct DrawCall {
  enum Kind { Clear, Fill, Texture, Text } kind = Fill;
  platform::Rect rect;      // Fill, Texture
  platform::Color color;
  float radius = 0;         // Fill
  std::string name;         // Texture: resource name; Text: the text
  platform::Vec2 anchor;    // Text
  float size = 0;           // Text
  platform::TextAlign align = platform::TextAlign::Center;
  float maxWidth = 0;
  platform::FontStyle style = platform::FontStyle::Regular;
};

class RecordingCanvas : public platform::Canvas {
 public:
  std::vector<DrawCall> calls;
  static DrawCall Call(DrawCall::Kind kind, const platform::Rect& rect, platform::Color color) {
    DrawCall d;
    d.kind = kind;
    d.rect = rect;
    d.color = color;
    return d;
  }
  // Every character measures this wide per unit of size; lines are `size` tall.
  float charWidth = 0.5f;

  void Clear(platform::Color c) override { calls.push_back(Call(DrawCall::Clear, {}, c)); }
  void FillRect(const platform::Rect& r, platform::Color c, float radius) override {
    DrawCall d = Call(DrawCall::Fill, r, c);
    d.radius = radius;
    calls.push_back(d);
  }
  void DrawTexture(const std::string& texture, const platform::Rect& r, platform::Color tint) override {
    DrawCall d = Call(DrawCall::Texture, r, tint);
    d.name = texture;
    calls.push_back(d);
  }
  void DrawText(const std::string& text, platform::Vec2 anchor, float size, platform::Color c,
                platform::TextAlign align, float maxWidth) override {
    DrawStyledText(text, anchor, size, c, align, maxWidth, platform::FontStyle::Regular);
  }
  void DrawStyledText(const std::string& text, platform::Vec2 anchor, float size, platform::Color c,
                      platform::TextAlign align, float maxWidth, platform::FontStyle style) override {
    DrawCall d = Call(DrawCall::Text, {}, c);
    d.name = text;
    d.anchor = anchor;
    d.size = size;
    d.align = align;
    d.maxWidth = maxWidth;
    d.style = style;
    calls.push_back(d);
  }
  // Width comes from the byte count, so "Hello" at size 40 measures 5 * 40 * 0.5 = 100 wide and 40
  // tall. The width limit is ignored and nothing wraps.
  platform::Vec2 MeasureText(const std::string& text, float size, float) override {
    return {static_cast<float>(text.size()) * size * charWidth, size};
  }

  // Returns copies in paint order, which stay valid after calls is cleared.
  std::vector<DrawCall> Of(DrawCall::Kind kind) const {
    std::vector<DrawCall> out;
    for (const DrawCall& c : calls)
      if (c.kind == kind) out.push_back(c);
    return out;
  }
};

}  // namespace testing_support

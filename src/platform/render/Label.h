/*
 * Holds a text and its look as plain values; SceneRenderer reads them on each Render, so a change
 * shows at the next one.
 */
#pragma once
// A line (or wrapped block) of text centred vertically on its node.
#include <string>

#include "platform/core/Math.h"
#include "platform/render/Canvas.h"
#include "platform/render/Drawable.h"

namespace platform {

class Label : public Drawable {
 public:
  // Order 10 lies between Sprite's 0 and ParticleEffect's 20, so at equal depth a label covers
  // sprites and is covered by particles.
  Label() : Drawable(Kind::Label, 10) {}
  Label(std::string text, float fontSize, Color color = {}, TextAlign align = TextAlign::Center)
      : Drawable(Kind::Label, 10), text_(std::move(text)), fontSize_(fontSize), color_(color), align_(align) {}

  const std::string& text() const { return text_; }
  void SetText(std::string t) { text_ = std::move(t); }
  float fontSize() const { return fontSize_; }  // world units, the height of a line
  void SetFontSize(float s) { fontSize_ = s; }
  Color color() const { return color_; }
  void SetColor(Color c) { color_ = c; }
  TextAlign align() const { return align_; }
  void SetAlign(TextAlign a) { align_ = a; }
  float maxWidth() const { return maxWidth_; }  // 0: no wrapping
  void SetMaxWidth(float w) { maxWidth_ = w; }
  FontStyle fontStyle() const { return fontStyle_; }
  void SetFontStyle(FontStyle s) { fontStyle_ = s; }

 private:
  std::string text_;
  // World units before the node's vertical scale.
  float fontSize_ = 48;
  Color color_{};
  TextAlign align_ = TextAlign::Center;
  // World units too, but stretched by the node's horizontal scale.
  float maxWidth_ = 0;
  FontStyle fontStyle_ = FontStyle::Regular;
};

}  // namespace platform

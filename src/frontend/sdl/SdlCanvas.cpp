/*
 * Draws rectangles, textures and text with an SDL renderer, in canvas units whose y grows upwards.
 * BeginFrame works out where the canvas lies in the output and the scale that later calls use to
 * turn units into pixels. Textures, fonts and rendered texts are cached here and belong to the
 * canvas, so the renderer must outlive it. Text passes from Text through PointSizeFor and Font;
 * when no font can be had, drawing and measuring both fall back on the same estimated size. Draw
 * calls expect blending to be on and leave it on.
 */
#include "frontend/sdl/SdlCanvas.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/storage/Resources.h"

namespace platform {
namespace {

// Values outside 0 to 1 are clamped first, so the cast cannot wrap; 0.5 gives 127.5, which rounds
// to 128.
Uint8 Byte(float v) { return static_cast<Uint8>(std::lround(Clamp01(v) * 255)); }

SDL_Color ToSdl(Color c) { return {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)}; }

int StyleIndex(FontStyle s) { return s == FontStyle::Bold ? 1 : 0; }

int WrapAlign(TextAlign a) {
  switch (a) {
    case TextAlign::Left: return TTF_WRAPPED_ALIGN_LEFT;
    case TextAlign::Right: return TTF_WRAPPED_ALIGN_RIGHT;
    case TextAlign::Center: break;
  }
  return TTF_WRAPPED_ALIGN_CENTER;
}

// Code points, for sizing the stand-in drawn when there is no font.
size_t CodePoints(const std::string& utf8) {
  return static_cast<size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// Takes a character as 0.55 of the size wide. Twenty characters at size 40 come to 440; with a
// maxWidth of 200 that is 3 lines, so 200 by 120. A maxWidth of 0 or less means no wrapping.
Vec2 ApproximateTextSize(const std::string& utf8, float size, float maxWidth) {
  float width = static_cast<float>(CodePoints(utf8)) * size * 0.55f;
  if (maxWidth <= 0 || width <= maxWidth) return {width, size};
  float lines = std::ceil(width / maxWidth);
  return {maxWidth, size * lines};
}

}  // namespace

SdlCanvas::SdlCanvas(SDL_Renderer* renderer, std::filesystem::path assetsDir)
    : renderer_(renderer), assetsDir_(std::move(assetsDir)) {
  // TTF_Init counts its callers, so several canvases may live at once.
  ttfReady_ = TTF_Init() == 0;
  if (!ttfReady_) WarnOnce(std::string("Text disabled, SDL_ttf failed to start: ") + TTF_GetError());
  // Sets the scale from the output size at once, so that text can be measured before the first
  // real frame; MeasureStyledText divides by it.
  int w = 0, h = 0;
  if (renderer_ && SDL_GetRendererOutputSize(renderer_, &w, &h) == 0) {
    Screen s;
    s.SetSize(w, h);
    BeginFrame(s);
  }
}

// Fonts have to be closed before TTF_Quit, which is called only if this canvas's own TTF_Init
// succeeded.
SdlCanvas::~SdlCanvas() {
  for (auto& [key, entry] : textLru_)
    if (entry.texture) SDL_DestroyTexture(entry.texture);
  for (auto& [name, texture] : textures_)
    if (texture) SDL_DestroyTexture(texture);
  for (auto& [key, font] : fonts_) TTF_CloseFont(font);
  if (ttfReady_) TTF_Quit();
}

void SdlCanvas::WarnOnce(const std::string& message) {
  // The insert succeeds only for a message not seen before, which keeps a fault that recurs every
  // frame from flooding the log.
  if (warned_.insert(message).second) Log::Warning(message);
}

void SdlCanvas::BeginFrame(const Screen& screen) {
  int outW = screen.width(), outH = screen.height();
  if (renderer_) SDL_GetRendererOutputSize(renderer_, &outW, &outH);
  // Output pixels per screen pixel; the two sizes may differ, and both factors are 1 when they
  // match.
  float fx = static_cast<float>(outW) / static_cast<float>(screen.width());
  float fy = static_cast<float>(outH) / static_cast<float>(screen.height());
  Rect c = screen.canvasRect();
  // Turns the y axis over: on a screen 1000 high, a canvas rect from y 100 to 800 starts 200
  // pixels below the top when fy is 1.
  target_ = {c.x * fx, (static_cast<float>(screen.height()) - c.yMax()) * fy, c.width * fx, c.height * fy};
  scaleX_ = target_.width / Screen::kCanvasWidth;
  scaleY_ = target_.height / Screen::kCanvasHeight;
  if (!renderer_) return;
  // Last frame's clip is lifted and the whole output painted black, which gives the bars around
  // the canvas their colour.
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  // Nothing drawn on the canvas spills into the bars.
  SDL_Rect clip{static_cast<int>(std::lround(target_.x)), static_cast<int>(std::lround(target_.y)),
                static_cast<int>(std::lround(target_.width)), static_cast<int>(std::lround(target_.height))};
  SDL_RenderSetClipRect(renderer_, &clip);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

Rect SdlCanvas::ToPixels(const Rect& r) const {
  // The upper edge, yMax, becomes the pixel y, because pixel rows count downwards.
  return {PixelX(r.x), PixelY(r.yMax()), r.width * scaleX_, r.height * scaleY_};
}

void SdlCanvas::Clear(Color color) {
  if (!renderer_) return;
  // A clear replaces what is there; the canvas stays opaque.
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, Byte(color.r), Byte(color.g), Byte(color.b), 255);
  // A filled rectangle rather than SDL_RenderClear, which ignores the clip and would colour the
  // bars as well.
  SDL_FRect r{target_.x, target_.y, target_.width, target_.height};
  SDL_RenderFillRectF(renderer_, &r);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

void SdlCanvas::FillRect(const Rect& rect, Color color, float cornerRadius) {
  if (!renderer_ || color.a <= 0 || rect.width <= 0 || rect.height <= 0) return;
  Rect px = ToPixels(rect);
  // Whole pixels, so the pieces of a rounded shape meet without seams or overlaps.
  const float left = std::round(px.x), top = std::round(px.y);
  // A shape thinner than a pixel still gets one whole pixel, so fine lines do not vanish.
  const float right = std::max(std::round(px.xMax()), left + 1), bottom = std::max(std::round(px.yMax()), top + 1);
  const float w = right - left, h = bottom - top;
  // The radius is at most half the shorter side: 30 on a 100 by 40 pixel shape at scale 1 becomes
  // 20. Rounding down keeps the bands on whole pixels.
  const float r = std::floor(std::clamp(cornerRadius * std::min(scaleX_, scaleY_), 0.f, std::min(w, h) / 2));
  // Opaque shapes need no blending, which the software renderer would do pixel by pixel.
  const SDL_Color c = ToSdl(color);
  SDL_SetRenderDrawBlendMode(renderer_, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
  if (r < 1) {
    SDL_FRect whole{left, top, w, h};
    SDL_RenderFillRectF(renderer_, &whole);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    return;
  }
  // Three bands that do not overlap (a translucent colour would show the overlap) and a quarter
  // disc in each corner.
  const SDL_FRect bands[3] = {{left, top + r, w, h - 2 * r}, {left + r, top, w - 2 * r, r}, {left + r, bottom - r, w - 2 * r, r}};
  // With a radius of half the height the middle band has no height left, so empty bands are
  // skipped.
  for (const SDL_FRect& band : bands)
    if (band.w > 0 && band.h > 0) SDL_RenderFillRectF(renderer_, &band);

  // Larger corners get more slices: radius 10 gives 5, and from radius 42 on it stays at 16.
  const int segments = std::clamp(static_cast<int>(r / 3) + 2, 2, 16);
  // Centres in the order top right, top left, bottom left, bottom right; it must match the
  // quadrant the angle below derives from the corner number.
  const float cx[4] = {right - r, left + r, left + r, right - r};
  const float cy[4] = {top + r, top + r, bottom - r, bottom - r};
  std::vector<SDL_Vertex> v;
  std::vector<int> indices;
  // Each corner is a fan of one centre and segments + 1 rim points.
  v.reserve(4 * (segments + 2));
  indices.reserve(4 * segments * 3);
  for (int corner = 0; corner < 4; ++corner) {
    // Pixel y grows downwards: corner 0 is the top-right one, then counter-clockwise on screen.
    const int centre = static_cast<int>(v.size());
    v.push_back({{cx[corner], cy[corner]}, c, {0, 0}});
    for (int i = 0; i <= segments; ++i) {
      // Corner 1 sweeps from 90 to 180 degrees, for instance. The sine is subtracted because pixel
      // y grows downwards.
      float a = (static_cast<float>(corner) + static_cast<float>(i) / segments) * std::numbers::pi_v<float> / 2;
      v.push_back({{cx[corner] + std::cos(a) * r, cy[corner] - std::sin(a) * r}, c, {0, 0}});
      // Rim point i sits at index centre + 1 + i, so the triangle joins the centre, the previous
      // rim point and this one. The first point has no predecessor and adds none.
      if (i > 0) indices.insert(indices.end(), {centre, centre + i, centre + i + 1});
    }
  }
  SDL_RenderGeometry(renderer_, nullptr, v.data(), static_cast<int>(v.size()), indices.data(),
                     static_cast<int>(indices.size()));
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

// Loads on first use and keeps the result under the name as given, without any added extension.
SDL_Texture* SdlCanvas::Texture(const std::string& name) {
  if (auto it = textures_.find(name); it != textures_.end()) return it->second;
  SDL_Texture* texture = nullptr;
  if (!Resources::IsSafeName(name)) {
    WarnOnce("Texture name refused: " + name);
  } else {
    std::filesystem::path path = assetsDir_ / name;
    std::error_code ec;
    // A name without an extension is tried as it stands first, and gets ".png" only if no such
    // file exists. The error_code overload keeps a failed lookup from throwing.
    if (!std::filesystem::is_regular_file(path, ec) && !path.has_extension()) path += ".png";
    texture = IMG_LoadTexture(renderer_, path.string().c_str());
    if (texture)
      SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    else
      WarnOnce("Texture not found: " + name + " (" + IMG_GetError() + ")");
  }
  // A failure is stored as null too, so a missing file is not looked for again on every draw.
  textures_[name] = texture;
  return texture;
}

void SdlCanvas::DrawTexture(const std::string& name, const Rect& rect, Color tint) {
  if (!renderer_ || tint.a <= 0) return;
  SDL_Texture* texture = Texture(name);
  // A texture that cannot be had is replaced by a plain rectangle in the tint, which keeps its
  // place visible.
  if (!texture) {
    FillRect(rect, tint);
    return;
  }
  Rect px = ToPixels(rect);
  // Colour and alpha factors stay on the shared texture, so each draw sets both or it would
  // inherit the previous tint.
  SDL_SetTextureColorMod(texture, Byte(tint.r), Byte(tint.g), Byte(tint.b));
  SDL_SetTextureAlphaMod(texture, Byte(tint.a));
  SDL_FRect dst{px.x, px.y, px.width, px.height};
  SDL_RenderCopyF(renderer_, texture, nullptr, &dst);
}

TTF_Font* SdlCanvas::Font(FontStyle style, int pointSize) {
  const int s = StyleIndex(style);
  if (!ttfReady_) return nullptr;
  // A missing bold face falls back on the regular one. Regular itself returns null, so the
  // recursion goes one level deep at most.
  if (missingFonts_.count(s)) return style == FontStyle::Bold ? Font(FontStyle::Regular, pointSize) : nullptr;
  if (auto it = fonts_.find({s, pointSize}); it != fonts_.end()) return it->second;
  // This closes every cached font, including ones returned earlier, so a caller must not keep a
  // font pointer across another call to Font.
  if (fonts_.size() >= 32) {
    // Many sizes in play (a size tween): start over rather than grow without bound.
    for (auto& [key, font] : fonts_) TTF_CloseFont(font);
    fonts_.clear();
  }
  std::filesystem::path path = assetsDir_ / (style == FontStyle::Bold ? kBoldFont : kRegularFont);
  TTF_Font* font = TTF_OpenFont(path.string().c_str(), pointSize);
  if (!font) {
    // One failure marks the style as missing at every size for the life of this canvas.
    missingFonts_.insert(s);
    WarnOnce("Font not found: " + path.string() + " (" + TTF_GetError() + ")");
    return style == FontStyle::Bold ? Font(FontStyle::Regular, pointSize) : nullptr;
  }
  fonts_[{s, pointSize}] = font;
  return font;
}

// Finds the point size whose line height matches canvasSize, or 0 when there is no font. If 64
// points measure 80 pixels, the ratio is 1.25; a size of 50 at scale 0.5 is 25 pixels, hence 20
// points.
int SdlCanvas::PointSizeFor(FontStyle style, float canvasSize) {
  const int s = StyleIndex(style);
  auto it = lineHeightPerPoint_.find(s);
  if (it == lineHeightPerPoint_.end()) {
    // Line height grows with the point size by a ratio of the face; measure it once.
    constexpr int kProbe = 64;
    // When bold is missing the probe is the regular face, so the ratio stored for bold fits the
    // font that will really be used.
    TTF_Font* probe = Font(style, kProbe);
    if (!probe) return 0;
    it = lineHeightPerPoint_.emplace(s, static_cast<float>(TTF_FontHeight(probe)) / kProbe).first;
  }
  float pixels = canvasSize * scaleY_;
  return std::clamp(static_cast<int>(std::lround(pixels / it->second)), 1, 400);
}

// Returns the rendered text from the cache, rendering it on a miss, or null if it cannot. The
// entry may be evicted by a later call, so use the pointer before asking for another text.
const SdlCanvas::TextEntry* SdlCanvas::Text(const std::string& utf8, FontStyle style, float size, float maxWidth,
                                            TextAlign align) {
  if (!renderer_ || utf8.empty() || size <= 0) return nullptr;
  int points = PointSizeFor(style, size);
  if (points <= 0) return nullptr;
  int wrap = maxWidth > 0 ? std::max(1, static_cast<int>(maxWidth * scaleX_)) : 0;
  // Alignment counts only for wrapped text; a single line looks the same under any, so one entry
  // serves all. Colour is left out because it is applied when drawing.
  TextKey key{utf8, StyleIndex(style), points, wrap, wrap ? WrapAlign(align) : 0};
  if (auto it = textIndex_.find(key); it != textIndex_.end()) {
    // Moves the entry to the front as the most recently used. Splicing keeps list iterators valid,
    // so textIndex_ needs no update.
    textLru_.splice(textLru_.begin(), textLru_, it->second);
    return &it->second->second;
  }
  // Fetched only after PointSizeFor, whose probe may empty the font cache.
  TTF_Font* font = Font(style, points);
  if (!font) return nullptr;
  // Rendered in white, so that the colour factor set at draw time gives exactly the wanted colour.
  const SDL_Color white{255, 255, 255, 255};
  SDL_Surface* surface = nullptr;
  if (wrap) {
    // Alignment is a setting of the shared font, so it is set before each wrapped rendering.
    TTF_SetFontWrappedAlign(font, key.align);
    surface = TTF_RenderUTF8_Blended_Wrapped(font, utf8.c_str(), white, static_cast<Uint32>(wrap));
  } else {
    surface = TTF_RenderUTF8_Blended(font, utf8.c_str(), white);
  }
  TextEntry entry;
  if (surface) {
    entry.texture = SDL_CreateTextureFromSurface(renderer_, surface);
    entry.width = surface->w;
    entry.height = surface->h;
    SDL_FreeSurface(surface);
    if (entry.texture) SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
  }
  // Failures are not cached: the next call tries again, though the same warning is logged once.
  if (!entry.texture) {
    WarnOnce(std::string("Text could not be drawn: ") + TTF_GetError());
    return nullptr;
  }
  textLru_.emplace_front(key, entry);
  textIndex_[key] = textLru_.begin();
  // Evicts from the back, the least recently used end. The index entry goes before the list node,
  // since its key is read from that node.
  while (textLru_.size() > kTextCacheSize) {
    auto& last = textLru_.back();
    SDL_DestroyTexture(last.second.texture);
    textIndex_.erase(last.first);
    textLru_.pop_back();
  }
  return &textLru_.front().second;
}

void SdlCanvas::DrawText(const std::string& utf8, Vec2 anchor, float size, Color color, TextAlign align,
                         float maxWidth) {
  DrawStyledText(utf8, anchor, size, color, align, maxWidth, FontStyle::Regular);
}

Vec2 SdlCanvas::MeasureText(const std::string& utf8, float size, float maxWidth) {
  return MeasureStyledText(utf8, size, maxWidth, FontStyle::Regular);
}

// The anchor is the vertical middle of the text; align decides whether its x is the left edge, the
// centre or the right edge.
void SdlCanvas::DrawStyledText(const std::string& utf8, Vec2 anchor, float size, Color color, TextAlign align,
                               float maxWidth, FontStyle style) {
  if (!renderer_ || utf8.empty() || color.a <= 0) return;
  const TextEntry* text = Text(utf8, style, size, maxWidth, align);
  if (!text) {
    // No font: a faint bar where the text would be, so layouts stay readable.
    Vec2 extent = ApproximateTextSize(utf8, size, maxWidth);
    float left = anchor.x - (align == TextAlign::Center ? extent.x / 2 : align == TextAlign::Right ? extent.x : 0);
    // The bar is 0.6 of the estimated height, and starting 0.3 below the anchor centres it there.
    FillRect({left, anchor.y - extent.y * 0.3f, extent.x, extent.y * 0.6f}, {color.r, color.g, color.b, color.a * 0.4f},
             extent.y * 0.2f);
    return;
  }
  // The texture is already in output pixels, so it is drawn unscaled and only the anchor is
  // converted.
  float w = static_cast<float>(text->width), h = static_cast<float>(text->height);
  float x = PixelX(anchor.x);
  if (align == TextAlign::Center) x -= w / 2;
  if (align == TextAlign::Right) x -= w;
  // Whole pixels keep glyphs crisp.
  SDL_FRect dst{std::round(x), std::round(PixelY(anchor.y) - h / 2), w, h};
  SDL_SetTextureColorMod(text->texture, Byte(color.r), Byte(color.g), Byte(color.b));
  SDL_SetTextureAlphaMod(text->texture, Byte(color.a));
  SDL_RenderCopyF(renderer_, text->texture, nullptr, &dst);
}

// Measures by rendering through Text, so drawing the same text next usually finds it cached;
// wrapped text shares the entry only when drawn centred.
Vec2 SdlCanvas::MeasureStyledText(const std::string& utf8, float size, float maxWidth, FontStyle style) {
  if (utf8.empty() || size <= 0) return {0, 0};
  const TextEntry* text = Text(utf8, style, size, maxWidth, TextAlign::Center);
  if (!text) return ApproximateTextSize(utf8, size, maxWidth);
  // Pixels are divided by the scale to give canvas units again.
  return {static_cast<float>(text->width) / scaleX_, static_cast<float>(text->height) / scaleY_};
}

}  // namespace platform

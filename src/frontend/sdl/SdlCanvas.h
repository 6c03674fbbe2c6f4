#pragma once
// The canvas over an SDL renderer (a window's or a software one). Canvas units map onto the
// letterboxed canvas rectangle of the render target with y flipped; text comes from SDL2_ttf with
// the fonts under <assets>/fonts/, textures from SDL2_image by resource name under <assets>/.
// Nothing here fails hard: a missing font or texture is logged once and drawn as a plain shape.
#include <filesystem>
#include <list>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>

#include "platform/core/Math.h"
#include "platform/render/Canvas.h"

struct SDL_Renderer;
struct SDL_Texture;
typedef struct _TTF_Font TTF_Font;

namespace platform {

class Screen;

class SdlCanvas : public Canvas {
 public:
  static constexpr const char* kRegularFont = "fonts/DejaVuSans.ttf";
  static constexpr const char* kBoldFont = "fonts/DejaVuSans-Bold.ttf";
  static constexpr size_t kTextCacheSize = 128;

  SdlCanvas(SDL_Renderer* renderer, std::filesystem::path assetsDir);
  ~SdlCanvas() override;
  SdlCanvas(const SdlCanvas&) = delete;
  SdlCanvas& operator=(const SdlCanvas&) = delete;

  // Starts a frame: the whole target goes black (the bars) and the canvas is placed where the
  // screen puts it. The render target may have more pixels than the screen (high-DPI windows).
  void BeginFrame(const Screen& screen);
  // The canvas rectangle in render-target pixels, origin top-left.
  Rect targetRect() const { return target_; }

  void Clear(Color color) override;
  void FillRect(const Rect& rect, Color color, float cornerRadius = 0) override;
  void DrawTexture(const std::string& texture, const Rect& rect, Color tint) override;
  void DrawText(const std::string& utf8, Vec2 anchor, float size, Color color, TextAlign align,
                float maxWidth = 0) override;
  Vec2 MeasureText(const std::string& utf8, float size, float maxWidth = 0) override;
  void DrawStyledText(const std::string& utf8, Vec2 anchor, float size, Color color, TextAlign align, float maxWidth,
                      FontStyle style) override;
  Vec2 MeasureStyledText(const std::string& utf8, float size, float maxWidth, FontStyle style) override;

  size_t cachedTextCount() const { return textLru_.size(); }

 private:
  struct TextKey {
    std::string text;
    int style, pointSize, wrapPixels, align;
    auto operator<=>(const TextKey&) const = default;
  };
  struct TextEntry {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
  };
  using LruList = std::list<std::pair<TextKey, TextEntry>>;

  // Canvas units -> target pixels.
  float PixelX(float x) const { return target_.x + x * scaleX_; }
  float PixelY(float y) const { return target_.y + target_.height - y * scaleY_; }
  Rect ToPixels(const Rect& r) const;

  TTF_Font* Font(FontStyle style, int pointSize);
  int PointSizeFor(FontStyle style, float canvasSize);
  // The rendered text (through the cache); nullptr when there is no font or nothing to draw.
  const TextEntry* Text(const std::string& utf8, FontStyle style, float size, float maxWidth, TextAlign align);
  SDL_Texture* Texture(const std::string& name);
  void WarnOnce(const std::string& message);

  SDL_Renderer* renderer_;
  std::filesystem::path assetsDir_;
  Rect target_{0, 0, 1, 1};
  float scaleX_ = 1, scaleY_ = 1;  // target pixels per canvas unit
  bool ttfReady_ = false;
  std::map<std::pair<int, int>, TTF_Font*> fonts_;  // (style, point size)
  std::map<int, float> lineHeightPerPoint_;         // per style
  std::set<int> missingFonts_;
  LruList textLru_;
  std::map<TextKey, LruList::iterator> textIndex_;
  std::unordered_map<std::string, SDL_Texture*> textures_;  // nullptr: known missing
  std::set<std::string> warned_;
};

}  // namespace platform

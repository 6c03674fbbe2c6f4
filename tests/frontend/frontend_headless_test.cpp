/*
 * Checks the front end that draws without a window by saving its picture as a PNG, reading it back
 * and comparing single pixels with colours worked out by hand. A test adds nodes to an engine,
 * opens a frontend on it, runs frames if it needs them, calls SavePng and loads the result as a
 * Picture. World coordinates have their origin in the middle with y up and span 1080 by 1920
 * units, while pixels count from the top-left, so expected positions are scaled and flipped. Other
 * checks cover log messages, frame counts and where the file is written.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "frontend/headless/HeadlessFrontend.h"
#include "platform/core/Engine.h"
#include "platform/core/Node.h"
#include "platform/core/Scene.h"
#include "platform/core/Screen.h"
#include "platform/device/Device.h"
#include "platform/render/Label.h"
#include "platform/render/Sprite.h"
#include "platform/scene/Camera.h"
#include "platform/storage/Storage.h"
#include "support/EngineFixture.h"

namespace {

namespace fs = std::filesystem;
using platform::Color;

constexpr Color kRed{1, 0, 0, 1};
constexpr Color kBlue{0, 0, 1, 1};

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Rgb& c) { return os << "rgb(" << c.r << "," << c.g << "," << c.b << ")"; }

// A PNG read back through SDL_image, as RGBA bytes.
class Picture {
 public:
  // A file that is absent or cannot be decoded leaves surface_ null, so ok() has to be checked
  // before the size or a pixel is read: those dereference it untested.
  explicit Picture(const fs::path& path) {
    if (SDL_Surface* loaded = IMG_Load(path.string().c_str())) {
      // RGBA32 puts the bytes in the order R, G, B, A on either endianness, which is what At()
      // indexes. The conversion makes a new surface, hence the free of the loaded one.
      surface_ = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
      SDL_FreeSurface(loaded);
    }
  }
  ~Picture() {
    if (surface_) SDL_FreeSurface(surface_);
  }
  bool ok() const { return surface_ != nullptr; }
  int width() const { return surface_->w; }
  int height() const { return surface_->h; }
  // x, y from the top-left, as image viewers count.
  Rgb At(int x, int y) const {
    // Rows are pitch bytes apart, which may exceed width * 4. With a pitch of 2160, At(400, 100)
    // reads at 100 * 2160 + 400 * 4 = 217600. x and y must lie inside the picture.
    auto* p = static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch + x * 4;
    return {p[0], p[1], p[2]};
  }

 private:
  SDL_Surface* surface_ = nullptr;
};

class HeadlessFrontendTest : public testing_support::EngineFixture {
 protected:
  platform::Camera& AddCamera(Color background) {
    platform::Node& n = engine().scene().CreateNode("Camera");
    n.SetLocalPosition({0, 0, -10});
    auto& c = n.AddComponent<platform::Camera>();
    c.SetBackgroundColor(background);
    return c;
  }
  // The position is the sprite's centre, not a corner: 540 wide at x 270 covers x 0 to 540.
  platform::Sprite& AddSprite(platform::Vec3 at, platform::Vec2 size, Color color) {
    platform::Node& n = engine().scene().CreateNode("Sprite");
    n.SetLocalPosition(at);
    return n.AddComponent<platform::Sprite>(size, color);
  }
  fs::path Shot(const std::string& name) { return dataDir() / name; }
  // Starts from the fixture's options and changes the assets folder alone. Count() relies on an
  // engine built this way writing to the fixture's log.
  platform::EngineOptions OptionsWithAssets(const fs::path& assets) const {
    platform::EngineOptions o = Options();
    o.assetsDir = assets.string();
    return o;
  }
  // On black: a textured square centred in the upper-left quarter, a line of text in the lower half.
  static void AddArtAndText(platform::Engine& e, const std::string& texture, Color tint, const std::string& text,
                            float size) {
    e.scene().CreateNode("Camera").AddComponent<platform::Camera>().SetBackgroundColor({0, 0, 0, 1});
    platform::Node& art = e.scene().CreateNode("Art");
    // In a 540 x 960 picture a pixel is two units: the centre lands at (270 - 135, 480 - 240) =
    // (135, 240), and 200 units become 100 pixels.
    art.SetLocalPosition({-270, 480, 0});
    art.AddComponent<platform::Sprite>(platform::Vec2{200, 200}, tint).SetTexture(texture);
    platform::Node& line = e.scene().CreateNode("Text");
    line.SetLocalPosition({0, -480, 0});
    line.AddComponent<platform::Label>(text, size, Color{1, 1, 1, 1});
  }
  int Count(const std::string& text) {
    int n = 0;
    for (const platform::LogEntry& e : log().Entries()) n += e.message.find(text) != std::string::npos;
    return n;
  }
};

TEST_F(HeadlessFrontendTest, RedSpriteOnBlackLandsWhereTheCameraPutsIt) {
  AddCamera({0, 0, 0, 1});
  // The upper-right quarter of the view.
  AddSprite({270, 480, 0}, {540, 960}, kRed);
  platform::HeadlessFrontend frontend(engine(), {540, 960, true});
  ASSERT_TRUE(frontend.Open());
  frontend.Run(2);
  ASSERT_TRUE(frontend.SavePng(Shot("red.png").string()));

  Picture png(Shot("red.png"));
  ASSERT_TRUE(png.ok());
  ASSERT_EQ(png.width(), 540);
  ASSERT_EQ(png.height(), 960);
  EXPECT_EQ(png.At(400, 100), (Rgb{255, 0, 0}));
  EXPECT_EQ(png.At(275, 475), (Rgb{255, 0, 0}));
  EXPECT_EQ(png.At(265, 475), (Rgb{0, 0, 0}));
  EXPECT_EQ(png.At(400, 485), (Rgb{0, 0, 0}));
  EXPECT_EQ(png.At(100, 800), (Rgb{0, 0, 0}));
}

TEST_F(HeadlessFrontendTest, WideImagesLetterboxTheCanvasWithBlackBars) {
  AddCamera(kBlue);
  // World x -540..0 and y -960..-480. At 600 / 1920 = 0.3125 pixels a unit, the right edge lands
  // at 231.25 + 540 * 0.3125 = 400 and the top at 600 - 480 * 0.3125 = 450.
  AddSprite({-270, -720, 0}, {540, 480}, kRed);  // left half of the bottom quarter
  // 800 x 600: the canvas is 337.5 x 600 pixels, from x = 231.25 to 568.75.
  platform::HeadlessFrontend frontend(engine(), {800, 600});
  ASSERT_TRUE(frontend.Open());
  EXPECT_EQ(engine().screen().width(), 800);
  frontend.Step();
  ASSERT_TRUE(frontend.SavePng(Shot("wide.png").string()));

  Picture png(Shot("wide.png"));
  ASSERT_TRUE(png.ok());
  EXPECT_EQ(png.At(100, 300), (Rgb{0, 0, 0}));   // left bar
  EXPECT_EQ(png.At(229, 500), (Rgb{0, 0, 0}));
  // The red block fills rows 450..600 of the image, bottom-left of the canvas.
  EXPECT_EQ(png.At(234, 455), (Rgb{255, 0, 0}));
  EXPECT_EQ(png.At(395, 595), (Rgb{255, 0, 0}));
  EXPECT_EQ(png.At(300, 445), (Rgb{0, 0, 255}));  // above it: the camera's background
  EXPECT_EQ(png.At(300, 150), (Rgb{0, 0, 255}));
  EXPECT_EQ(png.At(405, 500), (Rgb{0, 0, 255}));
  EXPECT_EQ(png.At(571, 500), (Rgb{0, 0, 0}));    // right bar
  EXPECT_EQ(png.At(750, 100), (Rgb{0, 0, 0}));
}

TEST_F(HeadlessFrontendTest, RoundedCornersLeaveTheCornerPixelsUnpainted) {
  AddCamera({0, 0, 0, 1});
  // One pixel a unit in this picture. The top-left arc is centred on (440, 860): (345, 765) is
  // about 134 away, outside the radius of 100, while (390, 810) is about 71 away and inside.
  AddSprite({0, 0, 0}, {400, 400}, kRed).SetCornerRadius(100);
  platform::HeadlessFrontend frontend(engine(), {1080, 1920});
  ASSERT_TRUE(frontend.Open());
  frontend.Step();
  ASSERT_TRUE(frontend.SavePng(Shot("round.png").string()));
  Picture png(Shot("round.png"));
  ASSERT_TRUE(png.ok());
  // The square spans x 340..740, y 760..1160.
  EXPECT_EQ(png.At(345, 765), (Rgb{0, 0, 0}));
  EXPECT_EQ(png.At(735, 1155), (Rgb{0, 0, 0}));
  EXPECT_EQ(png.At(540, 765), (Rgb{255, 0, 0}));
  EXPECT_EQ(png.At(345, 960), (Rgb{255, 0, 0}));
  EXPECT_EQ(png.At(390, 810), (Rgb{255, 0, 0}));  // inside the arc
}

TEST_F(HeadlessFrontendTest, TranslucentRoundedShapesBlendEvenlyWithoutSeams) {
  AddCamera({0, 0, 0, 1});
  // Half-transparent white over black gives 128 of 255. Where two pieces of the shape overlapped,
  // a second coat would raise that to about 191.
  AddSprite({0, 0, 0}, {300, 200}, {1, 1, 1, 0.5f}).SetCornerRadius(60);
  platform::HeadlessFrontend frontend(engine(), {1080, 1920});
  ASSERT_TRUE(frontend.Open());
  // No Step() or Run() came first: SavePng draws the picture itself.
  ASSERT_TRUE(frontend.SavePng(Shot("soft.png").string()));
  Picture png(Shot("soft.png"));
  ASSERT_TRUE(png.ok());
  // The shape spans x 390..690, y 860..1060; every painted pixel got exactly one coat.
  int painted = 0, uneven = 0;
  for (int y = 855; y < 1065; ++y)
    for (int x = 385; x < 695; ++x) {
      int v = png.At(x, y).r;
      if (v == 0) continue;
      ++painted;
      uneven += std::abs(v - 128) > 1;
    }
  EXPECT_EQ(uneven, 0);
  // A rounded rectangle lacks (4 - pi) * r * r of its box: 60000 - 3090 = 56910 pixels, with 300
  // to spare for how the arcs fall on the grid. This catches holes, which the loop skips as
  // unpainted.
  EXPECT_NEAR(painted, 300 * 200 - (4 - 3.14159) * 60 * 60, 300);
  EXPECT_EQ(png.At(392, 862).r, 0);  // a rounded-off corner
}

TEST_F(HeadlessFrontendTest, TextFromTheShippedFontAndTexturesFromAssets) {
  // A texture written where the canvas looks for it: <assets>/<name>.
  testing_support::TempDir assets;
  fs::create_directories(assets.path() / "fonts");
  // This assets folder starts empty, so the fonts are copied in; without them the "not found"
  // count at the end would not be 0.
  for (const char* font : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"})
    fs::copy_file(fs::path(KEYRUSH_TEST_ASSETS) / "fonts" / font, assets.path() / "fonts" / font);
  SDL_Surface* green = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_FillRect(green, nullptr, SDL_MapRGBA(green->format, 0, 255, 0, 255));
  fs::create_directories(assets.path() / "art");
  ASSERT_EQ(IMG_SavePNG(green, (assets.path() / "art" / "green.png").string().c_str()), 0);
  SDL_FreeSurface(green);

  platform::Engine engine(OptionsWithAssets(assets.path()));
  // The name has no extension: art/green has to find art/green.png. The white tint leaves the
  // texture's green unchanged.
  AddArtAndText(engine, "art/green", {1, 1, 1, 1}, "WWWW", 200);

  platform::HeadlessFrontend frontend(engine);
  ASSERT_TRUE(frontend.Open());
  frontend.Step();
  ASSERT_TRUE(frontend.SavePng(Shot("text.png").string()));
  Picture png(Shot("text.png"));
  ASSERT_TRUE(png.ok());
  EXPECT_EQ(png.At(135, 240), (Rgb{0, 255, 0}));
  // Count lit pixels in the text's line box (canvas y -580..-380 world -> rows 670..770).
  int lit = 0, outside = 0;
  for (int y = 600; y < 840; ++y)
    for (int x = 0; x < 540; ++x) {
      bool on = png.At(x, y).r > 128;
      if (on && (y < 670 || y > 770)) ++outside;
      lit += on;
    }
  EXPECT_GT(lit, 2000);
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(Count("not found"), 0);
}

TEST_F(HeadlessFrontendTest, MissingFontAndTextureAreLoggedOnceAndStillDrawSomething) {
  testing_support::TempDir emptyAssets;
  platform::Engine engine(OptionsWithAssets(emptyAssets.path()));
  AddArtAndText(engine, "art/nothing.png", {0, 0, 1, 1}, "Missing", 100);
  platform::Node& refused = engine.scene().CreateNode("Refused");
  // The .. would lead out of the assets folder, so the name is refused with a message of its own.
  // The small sprite at the origin stays clear of the pixels sampled below.
  refused.AddComponent<platform::Sprite>(platform::Vec2{10, 10}, Color{1, 1, 1, 1}).SetTexture("../outside.png");

  platform::HeadlessFrontend frontend(engine);
  ASSERT_TRUE(frontend.Open());
  frontend.Run(3);
  ASSERT_TRUE(frontend.SavePng(Shot("missing.png").string()));
  EXPECT_EQ(Count("Texture not found: art/nothing.png"), 1);
  EXPECT_EQ(Count("Texture name refused: ../outside.png"), 1);
  EXPECT_EQ(Count("Font not found"), 1);
  Picture png(Shot("missing.png"));
  ASSERT_TRUE(png.ok());
  EXPECT_EQ(png.At(135, 240), (Rgb{0, 0, 255}));  // the tint stands in for the texture
  EXPECT_GT(png.At(270, 720).r, 0);                // a faint bar stands in for the text
}

TEST_F(HeadlessFrontendTest, FixedStepAndScreenshotFailures) {
  // The third option turns on drawing for each frame run, which framesDrawn() checks below; left
  // out, frames run undrawn.
  platform::HeadlessFrontend frontend(engine(), {540, 960, true});
  EXPECT_FALSE(frontend.SavePng(Shot("closed.png").string()));
  ASSERT_TRUE(frontend.Open());
  EXPECT_EQ(frontend.Run(60), 60u);
  EXPECT_EQ(engine().time().frameCount(), 60u);
  // Sixty frames of 1/60 second make one second of engine time, however long they really took.
  EXPECT_NEAR(engine().time().time(), 1.0, 1e-6);
  EXPECT_EQ(frontend.framesDrawn(), 60u);
  EXPECT_FALSE(frontend.SavePng((dataDir() / "no" / "such" / "folder" / "x.png").string()));
  // A failed save must not create the missing folders on its way.
  EXPECT_FALSE(std::filesystem::exists(dataDir() / "no"));
  EXPECT_GE(Count("Screenshot failed"), 1);

  engine().Quit();
  EXPECT_EQ(frontend.Run(10), 0u);
}

// Screenshots go through the one file writer: an older picture is replaced whole, no temporary is
// left beside it, and a relative path is the current folder's, not the data folder's.
TEST_F(HeadlessFrontendTest, ScreenshotsReplaceOlderOnesWholeAndRelativePathsAreTheCurrentFolders) {
  AddCamera(kRed);
  platform::HeadlessFrontend frontend(engine());
  ASSERT_TRUE(frontend.Open());
  // Bytes that are no image, so the picture loaded below can only come from the save that replaced
  // them.
  ASSERT_TRUE(engine().storage().WriteText(Shot("again.png"), "not a picture"));
  ASSERT_TRUE(frontend.SavePng(Shot("again.png").string()));
  Picture again(Shot("again.png"));
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again.At(10, 10), (Rgb{255, 0, 0}));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dataDir())) names.push_back(entry.path().filename().string());
  EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const std::string& n) { return n.find("tmp") != std::string::npos; }), 0);

  testing_support::TempDir cwd;
  const fs::path before = fs::current_path();
  fs::current_path(cwd.path());
  // The current folder belongs to the whole process. The result is kept and checked after the old
  // folder is back, so a failure cannot leave later tests in a folder that is about to be removed.
  const bool saved = frontend.SavePng("relative.png");
  fs::current_path(before);
  EXPECT_TRUE(saved);
  EXPECT_TRUE(fs::exists(cwd.path() / "relative.png"));
  EXPECT_FALSE(fs::exists(dataDir() / "relative.png"));
}

TEST_F(HeadlessFrontendTest, IsTheDeviceScreenCaptureWhileItLives) {
  AddCamera(kBlue);
  {
    platform::HeadlessFrontend frontend(engine(), {54, 96});
    ASSERT_TRUE(frontend.Open());
    frontend.Step();
    ASSERT_TRUE(engine().device().CaptureScreenshot(Shot("device.png").string()));
    Picture png(Shot("device.png"));
    ASSERT_TRUE(png.ok());
    EXPECT_EQ(png.At(27, 48), (Rgb{0, 0, 255}));
  }
  // The inner scope has ended the frontend while the engine lives on, so the device has nothing to
  // capture: the call fails and writes no file.
  EXPECT_FALSE(engine().device().CaptureScreenshot(Shot("gone.png").string()));
  EXPECT_FALSE(fs::exists(Shot("gone.png")));
}

TEST_F(HeadlessFrontendTest, DrawsOnlyWhenAPictureIsAskedForByDefault) {
  AddCamera(kBlue);
  platform::HeadlessFrontend frontend(engine(), {54, 96});
  ASSERT_TRUE(frontend.Open());
  frontend.Run(30);
  // Run() advanced 30 frames without painting; SavePng then paints just the one it needs.
  EXPECT_EQ(frontend.framesDrawn(), 0u);
  ASSERT_TRUE(frontend.SavePng(Shot("lazy.png").string()));
  EXPECT_EQ(frontend.framesDrawn(), 1u);
  Picture png(Shot("lazy.png"));
  ASSERT_TRUE(png.ok());
  EXPECT_EQ(png.At(27, 48), (Rgb{0, 0, 255}));
}

}  // namespace

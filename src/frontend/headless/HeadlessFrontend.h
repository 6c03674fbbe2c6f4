#pragma once
// The front end for tests, demos and machines without a display: no window, no audio device, a
// fixed 1/60 s step, and frames drawn by SDL's software renderer into an image that can be saved
// as PNG. SDL's video subsystem is never started, so no display is needed.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/audio/SimulatedMusicPlayer.h"
#include "platform/render/SceneRenderer.h"

struct SDL_Renderer;
struct SDL_Surface;

namespace platform {

class Engine;
class InputScript;
class SdlCanvas;

struct HeadlessOptions {
  int width = 540;
  int height = 960;
  // Software drawing costs a few milliseconds a frame, so by default only a picture that is
  // asked for is drawn: SavePng draws the scene as the last frame left it. On: every frame.
  bool renderEveryFrame = false;
  // The music plays as on a sound device (a simulated one): whole buffers of 512 frames, each
  // handed over up to 3 ms late, heard 30 ms after, so the view is held to what would be heard.
  SimulatedMusicPlayer::Device musicDevice{512, 44100, 3.0, 30.0, 1};
};

class HeadlessFrontend {
 public:
  static constexpr double kStep = 1.0 / 60;

  explicit HeadlessFrontend(Engine& engine, HeadlessOptions options = {});
  ~HeadlessFrontend();
  HeadlessFrontend(const HeadlessFrontend&) = delete;
  HeadlessFrontend& operator=(const HeadlessFrontend&) = delete;

  // Makes the image and its renderer, and installs itself as the engine's renderer and the
  // device's screen capture; false, with an error line, when SDL cannot make them.
  bool Open();
  bool isOpen() const { return renderer_ != nullptr; }

  // Scripted input fed before each frame; not owned, null for none.
  void SetInputScript(InputScript* script) { script_ = script; }

  // One engine frame of the fixed step.
  void Step();
  // One frame of another length (a stall of the game loop in a test).
  void Step(double seconds);
  // Up to `frames` frames; stops early when the game quits. Returns the frames run.
  uint64_t Run(uint64_t frames);

  // The last frame drawn (the scene as it is now if none was) as PNG.
  bool SavePng(const std::string& path);
  std::function<bool(const std::string&)> CaptureHook() {
    return [this](const std::string& path) { return SavePng(path); };
  }

  SceneRenderer& sceneRenderer() { return sceneRenderer_; }
  // Draws the scene as it stands now, without saving a picture.
  void DrawNow() { Draw(); }
  uint64_t framesDrawn() const { return framesDrawn_; }

 private:
  void Draw();

  Engine& engine_;
  HeadlessOptions options_;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<SdlCanvas> canvas_;
  SceneRenderer sceneRenderer_;
  uint64_t framesDrawn_ = 0;
  InputScript* script_ = nullptr;
};

}  // namespace platform

#pragma once
// The desktop front end: a resizable SDL window showing the portrait canvas letterboxed, a vsync
// renderer, OS events fed to the engine, and the real frame time (capped) as the step.
//
//   Engine engine(options);
//   SdlFrontend window(engine, {540, 960});
//   if (!window.Open()) return 1;   // no display
//   window.Run();                   // until the game quits or the window closes
//
// F11 and Alt+Enter toggle fullscreen; the window has the game's own icon and a minimum size.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "frontend/sdl/SdlInput.h"
#include "platform/render/SceneRenderer.h"

struct SDL_Window;
struct SDL_Renderer;

namespace platform {

class Engine;
class InputScript;
class SdlCanvas;

struct SdlFrontendOptions {
  int width = 540;
  int height = 960;
  bool fullscreen = false;
  std::string title = "Key Rush";
  double maxFrameSeconds = 0.1;  // a longer frame (a stall, a drag of the window) counts as this
  // The window comes back as the last session left it (size, position, fullscreen), kept in the
  // preferences; off, `width` and `height` are used as they stand.
  bool restoreWindow = true;
  // The window does not shrink below this (0: SDL's own limit).
  int minWidth = 0;
  int minHeight = 0;
  // Run stops once this many real seconds have passed since start-up (0: no such end).
  double stopAfterSeconds = 0;
  // While this says so, frames keep the display's rate even when nothing has happened for a while
  // (a run in play); unset, every screen left alone drops to the idle rate.
  std::function<bool()> keepFrameRate;
  // A file dropped on the window, by its path.
  std::function<void(const std::string&)> onFileDropped;
};

class SdlFrontend {
 public:
  explicit SdlFrontend(Engine& engine, SdlFrontendOptions options = {});
  ~SdlFrontend();
  SdlFrontend(const SdlFrontend&) = delete;
  SdlFrontend& operator=(const SdlFrontend&) = delete;

  // Starts SDL video, opens the window and its renderer, and installs itself as the engine's
  // renderer and the device's screen capture. False, with an error line, when there is no display.
  bool Open();
  bool isOpen() const { return renderer_ != nullptr; }

  // Scripted input fed before each frame beside the OS events; not owned, null for none.
  void SetInputScript(InputScript* script) { script_ = script; }

  // Frames until the game quits, the window closes, or `maxFrames` (when > 0) ran. Returns the
  // number of frames run.
  uint64_t Run(uint64_t maxFrames = 0);
  // Handles pending OS events and runs one engine frame of `dt` seconds; false once the window closed.
  bool Frame(double dt);
  // SDL's performance counter at the moment the running frame stands for (the engine's real time
  // of the frame, which its events are placed before); 0 outside the window's loop.
  static uint64_t FrameMoment();

  // Draws the scene as it is now and writes the picture as PNG.
  bool SavePng(const std::string& path);
  // The device's screen capture while the window is open.
  std::function<bool(const std::string&)> CaptureHook() {
    return [this](const std::string& path) { return SavePng(path); };
  }

  // Fullscreen on the desktop's resolution, or back to the window it was.
  void ToggleFullscreen();
  bool fullscreen() const;
  // The window's size in pixels (0 before Open).
  int windowWidth() const;
  int windowHeight() const;
  // Where the window's drawing area is on the desktop.
  int windowX() const;
  int windowY() const;
  // What the window manager draws around the window: top, left, bottom, right (zeros without one).
  std::array<int, 4> windowFrame() const;

  // Preference keys of the remembered window.
  static constexpr const char* kPrefWidth = "WindowWidth";
  static constexpr const char* kPrefHeight = "WindowHeight";
  static constexpr const char* kPrefX = "WindowX";
  static constexpr const char* kPrefY = "WindowY";
  static constexpr const char* kPrefFullscreen = "WindowFullscreen";

  SceneRenderer& sceneRenderer() { return sceneRenderer_; }
  SDL_Renderer* renderer() const { return renderer_; }
  bool vsync() const { return vsync_; }
  // The largest texture side the renderer takes (0 before Open).
  int maxTextureSize() const { return maxTextureSize_; }

 private:
  void Draw();
  void Apply(const SdlEventEffects& effects);
  // The keys that belong to the window rather than the game.
  void HandleWindowKeys();
  // Moves and shrinks the shown window so that it and its frame lie on the display.
  void FitFramedWindow();
  // Tells the window manager how small the window may go.
  // Asks the system to run the window's thread ahead of ordinary work (logged either way).
  void RaiseFramePriority();
  void ApplyMinimumSize();
  // The display's time between frames (a 60 Hz one's when the display does not say).
  double RefreshPeriod() const;
  // How long the frame starting at `now` (seconds since start-up) should last; `idle` tells
  // whether it is a frame of a screen left alone.
  double NextFrameIn(double now, bool* idle) const;
  // A key, button or finger going down or up is queued.
  static bool PressWaiting();
  // Stores the window as it is now, for the next launch.
  void RememberWindow();

  Engine& engine_;
  SdlFrontendOptions options_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<SdlCanvas> canvas_;
  SceneRenderer sceneRenderer_;
  SdlInputTranslator translator_;
  bool videoStarted_ = false;
  bool vsync_ = false;
  bool closed_ = false;
  int maxTextureSize_ = 0;
  InputScript* script_ = nullptr;
  double lastActivity_ = 0;
  uint32_t frameFitUntil_ = 0;  // SDL ticks until which the window waits for its frame's size (0: done)
  // Long enough for a window manager on a slow, busy machine; without one nothing waits on it.
  static constexpr uint32_t kFrameFitWaitMs = 10000;
  bool centreOnFit_ = false;  // a window with no remembered place is centred with its frame  // when the last event came (seconds since start-up)

 public:
  // Seconds without input after which a screen left alone draws at the idle rate.
  static constexpr double kIdleAfterSeconds = 2.0;
  static constexpr double kIdleFramesPerSecond = 5.0;
};

}  // namespace platform

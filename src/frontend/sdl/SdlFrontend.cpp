#include "frontend/sdl/SdlFrontend.h"

#include <SDL.h>

#include <algorithm>

#include "frontend/sdl/SdlCanvas.h"
#include "frontend/sdl/SdlIcon.h"
#include "frontend/sdl/SdlWindowPlace.h"
#include "frontend/sdl/SdlPng.h"
#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/core/InputScript.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/device/Device.h"
#include "platform/storage/Preferences.h"

namespace platform {

SdlFrontend::SdlFrontend(Engine& engine, SdlFrontendOptions options) : engine_(engine), options_(std::move(options)) {}

SdlFrontend::~SdlFrontend() {
  if (window_) RememberWindow();
  if (renderer_) {
    engine_.SetRenderer({});
    engine_.device().SetScreenCapture({});
  }
  canvas_.reset();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool SdlFrontend::Open() {
  if (renderer_) return true;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    Log::Error(std::string("Cannot open a window: ") + SDL_GetError());
    return false;
  }
  videoStarted_ = true;
  // With no display SDL falls back to drivers that draw nowhere; a window nobody can see is no
  // window, unless someone asked for such a driver on purpose (tests do).
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if ((driver == "offscreen" || driver == "dummy") && !SDL_GetHint(SDL_HINT_VIDEODRIVER)) {
    Log::Error("Cannot open a window: no display (only the " + driver + " video driver is available)");
    return false;
  }
  WindowPlace place = PlaceWindow(engine_.preferences(), options_);
  Uint32 flags = SDL_WINDOW_RESIZABLE | (place.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  window_ = SDL_CreateWindow(options_.title.c_str(), place.x, place.y, place.width, place.height, flags);
  if (!window_) {
    Log::Error(std::string("Cannot open a window: ") + SDL_GetError());
    return false;
  }
  if (options_.minWidth > 0 || options_.minHeight > 0)
    SDL_SetWindowMinimumSize(window_, std::max(1, options_.minWidth), std::max(1, options_.minHeight));
  if (SDL_Surface* icon = MakeWindowIcon()) {
    SDL_SetWindowIcon(window_, icon);
    SDL_FreeSurface(icon);
  }
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  // Without a GPU (a virtual display) the software renderer still draws the same picture.
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer_) {
    Log::Error(std::string("Cannot create a renderer: ") + SDL_GetError());
    return false;
  }
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer_, &info) == 0) {
    vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    maxTextureSize_ = std::min(info.max_texture_width, info.max_texture_height);
    if (maxTextureSize_ > 0) engine_.device().SetMaxTextureSize(maxTextureSize_);
    Log::Info(std::string("Renderer: ") + info.name + (vsync_ ? ", vsync" : ", no vsync"));
  }
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  engine_.screen().SetSize(w, h);
  canvas_ = std::make_unique<SdlCanvas>(renderer_, engine_.options().assetsDir);
  engine_.SetRenderer([this] { Draw(); });
  engine_.device().SetScreenCapture(CaptureHook());
  return true;
}

void SdlFrontend::ToggleFullscreen() {
  if (!window_) return;
  const bool to = !fullscreen();
  // The window's own size and place are kept while it fills the screen.
  if (to) RememberWindow();
  if (SDL_SetWindowFullscreen(window_, to ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    Log::Warning(std::string("Cannot switch fullscreen: ") + SDL_GetError());
    return;
  }
  engine_.preferences().SetInt(kPrefFullscreen, to ? 1 : 0);
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  engine_.screen().SetSize(w, h);
  Log::Info(to ? "Window: fullscreen" : "Window: windowed");
}

bool SdlFrontend::fullscreen() const {
  return window_ && (SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
}

int SdlFrontend::windowWidth() const {
  int w = 0;
  if (window_) SDL_GetWindowSize(window_, &w, nullptr);
  return w;
}

int SdlFrontend::windowHeight() const {
  int h = 0;
  if (window_) SDL_GetWindowSize(window_, nullptr, &h);
  return h;
}

void SdlFrontend::RememberWindow() {
  Preferences& prefs = engine_.preferences();
  const bool full = fullscreen();
  prefs.SetInt(kPrefFullscreen, full ? 1 : 0);
  if (full || (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED)) return;
  int x = 0, y = 0, w = 0, h = 0;
  SDL_GetWindowPosition(window_, &x, &y);
  SDL_GetWindowSize(window_, &w, &h);
  prefs.SetInt(kPrefWidth, w);
  prefs.SetInt(kPrefHeight, h);
  prefs.SetInt(kPrefX, x);
  prefs.SetInt(kPrefY, y);
}

void SdlFrontend::HandleWindowKeys() {
  const Input& input = engine_.input();
  if (input.GetKeyDown(Key::F11) || (input.GetKey(Key::Alt) && input.GetKeyDown(Key::Return))) ToggleFullscreen();
}

void SdlFrontend::Draw() {
  canvas_->BeginFrame(engine_.screen());
  sceneRenderer_.Render(engine_.scene(), *canvas_);
}

void SdlFrontend::Apply(const SdlEventEffects& fx) {
  if (fx.quit) closed_ = true;
  if (fx.paused) engine_.SetApplicationPaused(*fx.paused);
  if (fx.newWidth && fx.newHeight) engine_.screen().SetSize(*fx.newWidth, *fx.newHeight);
  if (fx.windowChanged) RememberWindow();
  if (options_.onFileDropped)
    for (const std::string& path : fx.droppedFiles) options_.onFileDropped(path);
}

bool SdlFrontend::Frame(double dt) {
  if (!renderer_ || closed_) return false;
  SDL_Event e;
  // The frame about to run stands for this moment: events are placed before it by their age.
  const double frameTime = engine_.time().realtimeSinceStartup() + std::max(dt, 0.0);
  const Uint32 nowTicks = SDL_GetTicks();
  while (SDL_PollEvent(&e)) {
    int w = engine_.screen().width(), h = engine_.screen().height();
    const double at = SdlInputTranslator::EventTime(e.common.timestamp, nowTicks, frameTime, dt);
    Apply(translator_.Translate(e, w, h, engine_.input(), at));
  }
  if (closed_) return false;
  if (script_) script_->FeedUntil(engine_, engine_.time().realtimeSinceStartup() + dt);
  const Uint64 stepped = SDL_GetPerformanceCounter();
  engine_.Step(dt);
  HandleWindowKeys();
  // The view is drawn for the moment it will be seen: when the picture is handed to the display,
  // after the frame's work (a present that then waits for the screen's refresh shows it at once).
  const double shown = static_cast<double>(SDL_GetPerformanceCounter() - stepped) /
                       static_cast<double>(SDL_GetPerformanceFrequency());
  SDL_RenderPresent(renderer_);
  const double before = engine_.time().outputDelay();
  engine_.time().SetOutputDelay(before > 0 ? before + 0.05 * (std::min(shown, 0.1) - before) : std::min(shown, 0.1));
  return true;
}

uint64_t SdlFrontend::Run(uint64_t maxFrames) {
  if (!renderer_) return 0;
  const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
  Uint64 last = SDL_GetPerformanceCounter();
  double dt = 1.0 / 60;
  uint64_t frames = 0;
  while (!engine_.quitRequested() && (maxFrames == 0 || frames < maxFrames)) {
    if (options_.stopAfterSeconds > 0 && engine_.time().realtimeSinceStartup() >= options_.stopAfterSeconds) break;
    if (!Frame(dt)) break;
    ++frames;
    Uint32 windowFlags = SDL_GetWindowFlags(window_);
    double spent = static_cast<double>(SDL_GetPerformanceCounter() - last) / frequency;
    // No vsync (or a hidden window, where vsync does not wait): hold about 60 frames a second.
    if (!vsync_ || (windowFlags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)))
      if (spent < 1.0 / 60) SDL_Delay(static_cast<Uint32>((1.0 / 60 - spent) * 1000));
    Uint64 now = SDL_GetPerformanceCounter();
    dt = std::min(static_cast<double>(now - last) / frequency, options_.maxFrameSeconds);
    last = now;
  }
  return frames;
}

bool SdlFrontend::SavePng(const std::string& path) {
  if (!renderer_) {
    Log::Error("Screenshot failed, no window: " + path);
    return false;
  }
  // Drawing again is cheaper than reading back every frame; the next frame redraws anyway.
  Draw();
  return SaveRenderTargetPng(renderer_, path);
}

}  // namespace platform

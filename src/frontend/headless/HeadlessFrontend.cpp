/*
 * Runs the engine without a window, drawing into a surface in memory. Open sets up the drawing
 * side and must succeed before Draw; Step feeds the script, then advances the engine; SavePng
 * draws first when the picture may be out of date.
 */
#include "frontend/headless/HeadlessFrontend.h"

#include <SDL.h>

#include <algorithm>

#include "frontend/sdl/SdlCanvas.h"
#include "frontend/sdl/SdlPng.h"
#include "platform/core/Engine.h"
#include "platform/core/InputScript.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/device/Device.h"

namespace platform {

HeadlessFrontend::HeadlessFrontend(Engine& engine, HeadlessOptions options) : engine_(engine), options_(options) {}

HeadlessFrontend::~HeadlessFrontend() {
  if (renderer_) {
    // Both hooks capture this object, so they are removed before anything they use is destroyed.
    engine_.SetRenderer({});
    engine_.device().SetScreenCapture({});
  }
  // Teardown runs against the order of creation: the canvas uses the renderer, which draws into
  // the surface.
  canvas_.reset();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (surface_) SDL_FreeSurface(surface_);
}

bool HeadlessFrontend::Open() {
  if (renderer_) return true;
  int w = std::max(1, options_.width), h = std::max(1, options_.height);
  surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  if (surface_) renderer_ = SDL_CreateSoftwareRenderer(surface_);
  if (!renderer_) {
    Log::Error(std::string("Cannot create the headless renderer: ") + SDL_GetError());
    return false;
  }
  engine_.screen().SetSize(w, h);
  if (auto* music = dynamic_cast<SimulatedMusicPlayer*>(&engine_.musicPlayer())) music->SetDevice(options_.musicDevice);
  canvas_ = std::make_unique<SdlCanvas>(renderer_, engine_.options().assetsDir);
  if (options_.renderEveryFrame) engine_.SetRenderer([this] { Draw(); });
  engine_.device().SetScreenCapture(CaptureHook());
  return true;
}

void HeadlessFrontend::Draw() {
  canvas_->BeginFrame(engine_.screen());
  sceneRenderer_.Render(engine_.scene(), *canvas_);
  // SDL may batch draw calls; flushing puts them into the surface before Draw returns.
  SDL_RenderFlush(renderer_);
  ++framesDrawn_;
}

void HeadlessFrontend::Step() { Step(kStep); }

void HeadlessFrontend::Step(double seconds) {
  // The script is fed up to the time this frame ends: at 2.0 s, a 0.5 s step feeds up to 2.5.
  if (script_) script_->FeedUntil(engine_, engine_.time().realtimeSinceStartup() + seconds);
  engine_.Step(seconds);
}

uint64_t HeadlessFrontend::Run(uint64_t frames) {
  uint64_t ran = 0;
  // The frame that requests the quit still counts: a quit during the third frame returns 3.
  while (ran < frames && !engine_.quitRequested()) {
    Step();
    ++ran;
  }
  return ran;
}

bool HeadlessFrontend::SavePng(const std::string& path) {
  if (!renderer_) {
    Log::Error("Screenshot failed, the headless renderer is not open: " + path);
    return false;
  }
  if (!options_.renderEveryFrame || framesDrawn_ == 0) Draw();
  return SaveRenderTargetPng(renderer_, engine_.storage(), path);
}

}  // namespace platform

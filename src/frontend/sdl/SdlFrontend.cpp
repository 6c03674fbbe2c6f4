#include "frontend/sdl/SdlFrontend.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>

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

namespace {
// The window's loop is one per process; read by the note player on the same thread.
std::atomic<uint64_t> g_frameMoment{0};
}  // namespace

SdlFrontend::SdlFrontend(Engine& engine, SdlFrontendOptions options) : engine_(engine), options_(std::move(options)) {}

// The window's place is read while the window still exists, and the engine's callbacks are cleared
// because they capture this object. The canvas goes before the renderer, since the textures it
// caches belong to that renderer.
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
  RaiseFramePriority();
  WindowPlace place = PlaceWindow(engine_.preferences(), options_);
  Uint32 flags = SDL_WINDOW_RESIZABLE | (place.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  window_ = SDL_CreateWindow(options_.title.c_str(), place.x, place.y, place.width, place.height, flags);
  if (!window_) {
    Log::Error(std::string("Cannot open a window: ") + SDL_GetError());
    return false;
  }
  ApplyMinimumSize();
  // The window manager tells the frame's size a moment after the window shows (never, without one).
  frameFitUntil_ = SDL_GetTicks() + kFrameFitWaitMs;
  centreOnFit_ = place.centred;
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

void SdlFrontend::RaiseFramePriority() {
  // A frame held up by other work after it has taken its song time reaches the screen late. The
  // window's thread asks to run ahead of ordinary work, before the renderer starts, so that the
  // renderer's own helper threads (a software GL rasterizer's, say) start at the same priority.
  // Where the system refuses (no permission, no RealtimeKit), the game runs as before.
  if (SDL_SetThreadPriority(SDL_THREAD_PRIORITY_HIGH) == 0)
    Log::Info("Frame thread: high priority");
  else
    Log::Info(std::string("Frame thread: normal priority (a higher one was refused: ") + SDL_GetError() +
              "); frames may reach the screen late while the machine is busy");
}

void SdlFrontend::ApplyMinimumSize() {
  if (options_.minWidth > 0 || options_.minHeight > 0)
    SDL_SetWindowMinimumSize(window_, std::max(1, options_.minWidth), std::max(1, options_.minHeight));
}

void SdlFrontend::FitFramedWindow() {
  // The first place was made with a guess at the frame; it is mended once the real one is known.
  WindowFrame frame{};
  if (SDL_GetWindowBordersSize(window_, &frame.top, &frame.left, &frame.bottom, &frame.right) != 0 ||
      (frame.top == 0 && frame.left == 0 && frame.bottom == 0 && frame.right == 0)) {
    if (SDL_TICKS_PASSED(SDL_GetTicks(), frameFitUntil_)) {
      frameFitUntil_ = 0;
      ApplyMinimumSize();
    }
    return;
  }
  frameFitUntil_ = 0;
  // Told once the window is managed, the window manager keeps the minimum (told earlier, it may not).
  ApplyMinimumSize();
  Log::Info("Window: framed by the window manager (top " + std::to_string(frame.top) + ", left " +
            std::to_string(frame.left) + ", bottom " + std::to_string(frame.bottom) + ", right " +
            std::to_string(frame.right) + ")");
  // A size asked for on the command line is kept as it stands.
  if (fullscreen() || !options_.restoreWindow) return;
  WindowPlace now;
  SDL_GetWindowPosition(window_, &now.x, &now.y);
  SDL_GetWindowSize(window_, &now.width, &now.height);
  if (centreOnFit_) now.x = now.y = SDL_WINDOWPOS_CENTERED;
  const WindowPlace fit = FitOnArea(now, UsableAreaOf(window_), frame, options_.minWidth, options_.minHeight);
  if (fit.width != now.width || fit.height != now.height) SDL_SetWindowSize(window_, fit.width, fit.height);
  if (fit.x != now.x || fit.y != now.y) SDL_SetWindowPosition(window_, fit.x, fit.y);
  if (fit.width != now.width || fit.height != now.height || fit.x != now.x || fit.y != now.y)
    Log::Info("Window: moved to " + std::to_string(fit.x) + "," + std::to_string(fit.y) + " at " +
              std::to_string(fit.width) + "x" + std::to_string(fit.height) + " to fit the display");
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

int SdlFrontend::windowX() const {
  int x = 0;
  if (window_) SDL_GetWindowPosition(window_, &x, nullptr);
  return x;
}

int SdlFrontend::windowY() const {
  int y = 0;
  if (window_) SDL_GetWindowPosition(window_, nullptr, &y);
  return y;
}

std::array<int, 4> SdlFrontend::windowFrame() const {
  std::array<int, 4> f{};
  if (window_ && SDL_GetWindowBordersSize(window_, &f[0], &f[1], &f[2], &f[3]) != 0) f = {};
  return f;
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

// The fullscreen flag is stored in every state, but size and position only for a window that is
// neither fullscreen nor minimised; otherwise the values saved earlier stay, as the place to
// return to. The window must exist when this is called.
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
  if (input.GetKeyDown(Key::F11) || input.GetKeyDownWithAlt(Key::Return)) ToggleFullscreen();
}

void SdlFrontend::Draw() {
  canvas_->BeginFrame(engine_.screen());
  sceneRenderer_.Render(engine_.scene(), *canvas_);
}

// An unset optional means no change: without a value in paused the engine is left alone, while a
// value of false resumes it.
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
    lastActivity_ = engine_.time().realtimeSinceStartup();
    int w = engine_.screen().width(), h = engine_.screen().height();
    const double at = SdlInputTranslator::EventTime(e.common.timestamp, nowTicks, frameTime, dt);
    Apply(translator_.Translate(e, w, h, engine_.input(), at));
  }
  if (closed_) return false;
  if (frameFitUntil_) FitFramedWindow();
  if (script_ && script_->FeedUntil(engine_, engine_.time().realtimeSinceStartup() + dt))
    lastActivity_ = engine_.time().realtimeSinceStartup();
  const Uint64 stepped = SDL_GetPerformanceCounter();
  engine_.Step(dt);
  HandleWindowKeys();
  // The view is drawn for the moment it will be seen: once the present is done, after the
  // frame's work and the present itself (the renderer draws the picture there and waits for the
  // display to take it; with vsync it returns at the refresh that shows it).
  SDL_RenderPresent(renderer_);
  const double shown = static_cast<double>(SDL_GetPerformanceCounter() - stepped) /
                       static_cast<double>(SDL_GetPerformanceFrequency());
  const double before = engine_.time().outputDelay();
  engine_.time().SetOutputDelay(before > 0 ? before + 0.05 * (std::min(shown, 0.1) - before) : std::min(shown, 0.1));
  return true;
}

double SdlFrontend::RefreshPeriod() const {
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(window_);
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
    return 1.0 / mode.refresh_rate;
  return 1.0 / 60;
}

uint64_t SdlFrontend::FrameMoment() { return g_frameMoment.load(std::memory_order_relaxed); }

bool SdlFrontend::PressWaiting() {
  SDL_PumpEvents();
  return SDL_HasEvents(SDL_KEYDOWN, SDL_KEYUP) || SDL_HasEvents(SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP) ||
         SDL_HasEvents(SDL_FINGERDOWN, SDL_FINGERUP);
}

double SdlFrontend::NextFrameIn(double now, bool* idleOut) const {
  double period = RefreshPeriod();
  const bool idle = now - lastActivity_ >= kIdleAfterSeconds &&
                    !(options_.keepFrameRate && options_.keepFrameRate());
  if (idle) period = std::max(period, 1.0 / kIdleFramesPerSecond);
  if (idleOut) *idleOut = idle;
  // A script's next line comes in its own frame, on time.
  if (script_ && script_->nextTime()) period = std::min(period, std::max(0.0, *script_->nextTime() - now));
  return period;
}

uint64_t SdlFrontend::Run(uint64_t maxFrames) {
  if (!renderer_) return 0;
  const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
  Uint64 last = SDL_GetPerformanceCounter();
  double dt = 1.0 / 60;
  uint64_t frames = 0;
  lastActivity_ = engine_.time().realtimeSinceStartup();
  while (!engine_.quitRequested() && (maxFrames == 0 || frames < maxFrames)) {
    if (options_.stopAfterSeconds > 0 && engine_.time().realtimeSinceStartup() >= options_.stopAfterSeconds) break;
    g_frameMoment.store(last, std::memory_order_relaxed);
    if (!Frame(dt)) break;
    ++frames;
    // Frames never come faster than the display shows them, whether or not the renderer's vsync
    // really waits (some drivers and virtual displays report it and return at once). A menu left
    // alone goes on at a low rate, and any event wakes it at once.
    const double spent = static_cast<double>(SDL_GetPerformanceCounter() - last) / frequency;
    bool idle = false;
    const double wait = NextFrameIn(engine_.time().realtimeSinceStartup(), &idle) - spent;
    if (wait > 0.001) {
      if (SDL_WaitEventTimeout(nullptr, static_cast<int>(wait * 1000)) == 1) {
        // An event came early: the rest of a display period at most, so input is never starved.
        // A press or a release ends the wait at once: a tapped note sounds from its frame.
        while (!PressWaiting()) {
          const double soFar = static_cast<double>(SDL_GetPerformanceCounter() - last) / frequency;
          if (RefreshPeriod() - soFar <= 0.001) break;
          SDL_Delay(1);
        }
      }
    }
    Uint64 now = SDL_GetPerformanceCounter();
    // An idle frame is long on purpose and counts in full.
    const double cap = idle ? std::max(options_.maxFrameSeconds, 1.5 / kIdleFramesPerSecond) : options_.maxFrameSeconds;
    dt = std::min(static_cast<double>(now - last) / frequency, cap);
    last = now;
  }
  g_frameMoment.store(0, std::memory_order_relaxed);
  return frames;
}

bool SdlFrontend::SavePng(const std::string& path) {
  if (!renderer_) {
    Log::Error("Screenshot failed, no window: " + path);
    return false;
  }
  // Drawing again is cheaper than reading back every frame; the next frame redraws anyway.
  Draw();
  return SaveRenderTargetPng(renderer_, engine_.storage(), path);
}

}  // namespace platform

#include "platform/core/Engine.h"

#include "platform/core/Input.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"

// Services still being written are placeholders until their headers land.
#if __has_include("platform/storage/Storage.h")
#include "platform/storage/Storage.h"
#else
namespace platform { class Storage {}; }
#endif
#if __has_include("platform/storage/Preferences.h")
#include "platform/storage/Preferences.h"
#else
namespace platform { class Preferences {}; }
#endif
#if __has_include("platform/storage/Resources.h")
#include "platform/storage/Resources.h"
#else
namespace platform { class Resources {}; }
#endif
#if __has_include("platform/files/SecretSettings.h")
#include "platform/files/SecretSettings.h"
#else
namespace platform { struct SecretSettings {}; }
#endif
#if __has_include("platform/net/Http.h")
#include "platform/net/Http.h"
#else
namespace platform { class Http {}; }
#endif
#if __has_include("platform/device/Device.h")
#include "platform/device/Device.h"
#else
namespace platform { class Device {}; }
#endif
#if __has_include("platform/audio/MusicPlayer.h")
#include "platform/audio/MusicPlayer.h"
#else
namespace platform { class MusicPlayer { public: virtual ~MusicPlayer() = default; }; }
#endif
#if __has_include("platform/audio/AudioOutput.h")
#include "platform/audio/AudioOutput.h"
#else
namespace platform { class AudioOutput { public: virtual ~AudioOutput() = default; }; }
#endif

namespace platform {
namespace {
Engine* g_current = nullptr;
}

Engine::Engine(EngineOptions options) : options_(std::move(options)), random_(options_.seed) {
  previous_ = g_current;
  g_current = this;
  routines_ = std::make_unique<RoutineScheduler>(time_);
  input_ = std::make_unique<Input>();
  screen_ = std::make_unique<Screen>();
  scene_ = std::make_unique<Scene>();
}

Engine::~Engine() {
  // Routines go first (their frames may refer to scene objects), then the scene, then services.
  routines_.reset(new RoutineScheduler(time_));
  scene_->Clear();
  services_.clear();
  scene_.reset();
  routines_.reset();
  g_current = previous_;
}

Engine& Engine::Current() { return *g_current; }
bool Engine::HasCurrent() { return g_current != nullptr; }

void Engine::Step(double realDelta) {
  input_->BeginFrame();
  time_.Advance(realDelta);
  scene_->RunUpdate();
  routines_->RunFramePhase();
  scene_->RunLateUpdate();
  if (render_) render_();
  routines_->RunEndOfFramePhase();
  mainThread_.RunPending();
  scene_->FlushDestroyed();
}

void Engine::SetApplicationPaused(bool paused) {
  if (paused_ == paused) return;
  paused_ = paused;
  scene_->SendApplicationPause(paused);
}

void Engine::SetMusicPlayer(std::unique_ptr<MusicPlayer> player) { musicPlayer_ = std::move(player); }
void Engine::SetAudioOutput(std::unique_ptr<AudioOutput> audio) { audio_ = std::move(audio); }

RoutineHandle StartRoutine(const void* owner, Routine routine) {
  return Engine::Current().routines().Start(owner, std::move(routine));
}
void StopRoutine(RoutineHandle handle) { Engine::Current().routines().Stop(handle); }
void StopAllRoutines(const void* owner) { Engine::Current().routines().StopAll(owner); }

}  // namespace platform

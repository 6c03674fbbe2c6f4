/*
 * Owns the services of a running game and drives them one frame at a time. The constructor builds
 * them in order of need and makes this engine the current one; Step then fixes the order in which
 * input, time, scripts, routines, rendering and deferred work run. Step can also run extra frames
 * without rendering, by calling itself while a stored condition holds. The free routine functions
 * at the end act on the current engine.
 */
#include "platform/core/Engine.h"

#include "platform/core/HeapPolicy.h"
#include "platform/core/Input.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/core/ShippedContent.h"

#include "platform/audio/RecordingAudioOutput.h"
#include "platform/audio/RecordingNotePlayer.h"
#include "platform/audio/SimulatedMusicPlayer.h"
#include "platform/device/Device.h"
#include "platform/files/SecretSettings.h"
#include "platform/net/Http.h"
#include "platform/storage/Preferences.h"
#include "platform/storage/Resources.h"
#include "platform/storage/Storage.h"

namespace platform {
namespace {
Engine* g_current = nullptr;
}

Engine::Engine(EngineOptions options) : options_(std::move(options)), random_(options_.seed) {
  KeepFreedMemory();
  // The engine that was current comes back in the destructor, so nested engines must be destroyed
  // in reverse order of creation.
  previous_ = g_current;
  g_current = this;
  if (options_.dataDir.empty()) options_.dataDir = Storage::DefaultDataPath().string();
  if (options_.assetsDir.empty()) options_.assetsDir = DefaultAssetsPath().string();
  routines_ = std::make_unique<RoutineScheduler>(time_);
  input_ = std::make_unique<Input>();
  screen_ = std::make_unique<Screen>();
  storage_ = std::make_unique<Storage>(options_.dataDir);
  storage_->CreateDirectories(options_.dataDir);
  secrets_ = std::make_unique<SecretSettings>(SecretSettings::Load(*storage_));
  // With settings that failed nothing in the folder is touched, not even what a crash left.
  if (secrets_->Failed())
    Log::Error(secrets_->problem);
  else
    storage_->RemoveAbandonedTemporaries();
  preferences_ = std::make_unique<Preferences>(*storage_);
  resources_ = std::make_unique<Resources>(options_.assetsDir);
  http_ = std::make_unique<Http>();
  // Whether remote requests are allowed depends on the loaded secrets, so those must be read
  // first.
  http_->SetRemoteAllowed(secrets_->NamesAServer());
  device_ = std::make_unique<Device>(options_.dataDir);
  musicPlayer_ = std::make_unique<SimulatedMusicPlayer>();
  audio_ = std::make_unique<RecordingAudioOutput>();
  notePlayer_ = std::make_unique<RecordingNotePlayer>();
  scene_ = std::make_unique<Scene>();
}

Engine::~Engine() {
  // Routines go first (their frames may refer to scene objects), then the scene, then services.
  routines_.reset(new RoutineScheduler(time_));
  scene_->Clear();
  services_.clear();
  scene_.reset();
  // An empty scheduler was kept until here because Component's destructor calls StopAll on the
  // current engine's scheduler.
  routines_.reset();
  g_current = previous_;
}

Engine& Engine::Current() { return *g_current; }
bool Engine::HasCurrent() { return g_current != nullptr; }

void Engine::Step(double realDelta) {
  // Input is stamped with the time this frame will reach, as the clock advances only on the next
  // line; a negative delta counts as zero.
  input_->BeginFrame(time_.realtimeSinceStartup() + (realDelta > 0 ? realDelta : 0));
  time_.Advance(realDelta);
  musicPlayer_->Advance(time_.unscaledDeltaTime());
  http_->Poll();
  scene_->RunUpdate();
  routines_->RunFramePhase();
  scene_->RunLateUpdate();
  if (render_ && !inUnseen_) render_();
  routines_->RunEndOfFramePhase();
  mainThread_.RunPending();
  // Destroyed objects are flushed after the frame's other phases, so none of those phases loses an
  // object midway.
  scene_->FlushDestroyed();
  // An unseen frame is a nested Step and stops here; otherwise each one would start a loop of its
  // own.
  if (inUnseen_) return;
  // A bound against a condition that never turns: an hour of frames.
  constexpr int kMaxUnseenFrames = 60 * 60 * 60;
  inUnseen_ = true;
  for (int n = 0; unseenWhile_ && n < kMaxUnseenFrames; ++n) {
    // Asked before each unseen frame, so a condition that is already false runs none.
    if (!unseenWhile_()) break;
    Step(unseenStep_);
  }
  unseenWhile_ = nullptr;
  inUnseen_ = false;
}

// Only stores the request: the frames run at the end of the current Step, or of the next one when
// called between frames. A step of zero or less is ignored, and an earlier request stays.
void Engine::RunUnseenWhile(std::function<bool()> more, double step) {
  if (step <= 0) return;
  unseenWhile_ = std::move(more);
  unseenStep_ = step;
}

void Engine::SetApplicationPaused(bool paused) {
  if (paused_ == paused) return;
  paused_ = paused;
  scene_->SendApplicationPause(paused);
}

void Engine::SetMusicPlayer(std::unique_ptr<MusicPlayer> player) {
  // Null is ignored, so there is always a player to advance in Step.
  if (player) musicPlayer_ = std::move(player);
}
void Engine::SetAudioOutput(std::unique_ptr<AudioOutput> audio) {
  if (audio) audio_ = std::move(audio);
}
void Engine::SetNotePlayer(std::unique_ptr<NotePlayer> player) {
  if (player) notePlayer_ = std::move(player);
}

RoutineHandle StartRoutine(const void* owner, Routine routine) {
  return Engine::Current().routines().Start(owner, std::move(routine));
}
void StopRoutine(RoutineHandle handle) { Engine::Current().routines().Stop(handle); }
void StopAllRoutines(const void* owner) { Engine::Current().routines().StopAll(owner); }

}  // namespace platform

#pragma once
// The engine: owns the scene, the clock, the routine scheduler and every service. One at a time,
// reached as Engine::Current(); a test makes a fresh one so nothing leaks between tests.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/core/MainThreadQueue.h"
#include "platform/core/Random.h"
#include "platform/core/RoutineScheduler.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/core/WallClock.h"

namespace platform {

class Input;
class Screen;
class Storage;
class Preferences;
class Resources;
class Http;
class Device;
class MusicPlayer;
class AudioOutput;
class NotePlayer;
struct SecretSettings;

struct EngineOptions {
  std::string dataDir;    // writable folder; empty: the user's default data folder
  std::string assetsDir;  // shipped content; empty: the build's assets folder
  uint64_t seed = 1;
  bool headless = true;   // simulated music clock and recorded audio unless a front end sets others
};

class Engine {
 public:
  explicit Engine(EngineOptions options = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine& Current();
  static bool HasCurrent();

  // One frame of `realDelta` seconds, in the fixed order: input, time, HTTP, Update, routines,
  // LateUpdate, render, end-of-frame routines, main-thread queue, deferred destruction.
  void Step(double realDelta);
  // After this frame, further frames of `step` seconds run at once without being drawn, for as
  // long as `more` says so (a watched replay skipping ahead). Unseen() is true inside them.
  void RunUnseenWhile(std::function<bool()> more, double step);
  bool Unseen() const { return inUnseen_; }

  const EngineOptions& options() const { return options_; }
  Time& time() { return time_; }
  Scene& scene() { return *scene_; }
  RoutineScheduler& routines() { return *routines_; }
  Random& random() { return random_; }
  WallClock& clock() { return clock_; }
  MainThreadQueue& mainThread() { return mainThread_; }
  Input& input() { return *input_; }
  Screen& screen() { return *screen_; }
  Storage& storage() { return *storage_; }
  Preferences& preferences() { return *preferences_; }
  Resources& resources() { return *resources_; }
  const SecretSettings& secrets() const { return *secrets_; }
  Http& http() { return *http_; }
  Device& device() { return *device_; }
  MusicPlayer& musicPlayer() { return *musicPlayer_; }
  AudioOutput& audio() { return *audio_; }
  NotePlayer& notePlayer() { return *notePlayer_; }

  // Front ends with real devices replace the simulated ones.
  void SetMusicPlayer(std::unique_ptr<MusicPlayer> player);
  void SetAudioOutput(std::unique_ptr<AudioOutput> audio);
  void SetNotePlayer(std::unique_ptr<NotePlayer> player);
  // Called in step 7 of every frame.
  void SetRenderer(std::function<void()> render) { render_ = std::move(render); }

  // Application pause and resume from the front end: every component hears OnApplicationPause.
  void SetApplicationPaused(bool paused);
  bool applicationPaused() const { return paused_; }

  void Quit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }

  // Plain managers without a scene presence: created on first request, kept for the engine's life.
  template <class T>
  T& Service() {
    for (auto& [type, ptr] : services_)
      if (type == std::type_index(typeid(T))) return *static_cast<T*>(ptr.get());
    // A service that needs the engine's own services is given the engine when it is made.
    std::shared_ptr<T> ptr;
    if constexpr (std::is_constructible_v<T, Engine&>)
      ptr = std::make_shared<T>(*this);
    else
      ptr = std::make_shared<T>();
    T& ref = *ptr;
    services_.emplace_back(std::type_index(typeid(T)), std::move(ptr));
    return ref;
  }
  template <class T>
  bool HasService() const {
    for (const auto& entry : services_)
      if (entry.first == std::type_index(typeid(T))) return true;
    return false;
  }

 private:
  EngineOptions options_;
  Time time_;
  Random random_;
  WallClock clock_;
  MainThreadQueue mainThread_;
  std::unique_ptr<RoutineScheduler> routines_;
  std::unique_ptr<Input> input_;
  std::unique_ptr<Screen> screen_;
  std::unique_ptr<Storage> storage_;
  std::unique_ptr<SecretSettings> secrets_;
  std::unique_ptr<Preferences> preferences_;
  std::unique_ptr<Resources> resources_;
  std::unique_ptr<Http> http_;
  std::unique_ptr<Device> device_;
  std::unique_ptr<MusicPlayer> musicPlayer_;
  std::unique_ptr<AudioOutput> audio_;
  std::unique_ptr<NotePlayer> notePlayer_;
  std::unique_ptr<Scene> scene_;
  std::vector<std::pair<std::type_index, std::shared_ptr<void>>> services_;
  std::function<void()> render_;
  std::function<bool()> unseenWhile_;
  double unseenStep_ = 0;
  bool inUnseen_ = false;
  Engine* previous_ = nullptr;
  bool paused_ = false;
  bool quitRequested_ = false;
};

// Shorthands for game code.
inline Engine& CurrentEngine() { return Engine::Current(); }
RoutineHandle StartRoutine(const void* owner, Routine routine);
void StopRoutine(RoutineHandle handle);
void StopAllRoutines(const void* owner);

}  // namespace platform

#pragma once
// Refills the player's lives over time: one life every `secondsPerLife` seconds while below the
// maximum, also across the time the game was closed or in the background, measured from the
// countdown start kept in the profile. Announces the seconds to the next life once a second.
#include <cstdint>

#include <nlohmann/json.hpp>

#include "app/bus/Message.h"
#include "platform/core/Routine.h"
#include "platform/core/RoutineScheduler.h"
#include "platform/core/SingletonMono.h"

namespace Vellora::Utils {

class LivesManager : public platform::SingletonMono<LivesManager> {
 public:
  static constexpr const char* kTypeName = "LivesManager";
  static constexpr float kTickSeconds = 1.0f;
  static constexpr int32_t kDefaultSecondsPerLife = 300;

  LivesManager();

  // Start-up, right after the profile has loaded: sets the countdown up and follows life changes.
  void Initialize();
  bool IsInitialized() const { return initialized_; }

  // Through to the profile (0 and 20 before it is loaded).
  int32_t CurrentLife() const;
  int32_t MaxLife() const;
  // No upper bound: lives may go above the maximum (daily reward). `limitbreak` has no effect.
  void IncreaseLife(int32_t value, bool limitbreak = false);
  void AddLife() { IncreaseLife(1); }
  void SetLife(int32_t value);

  bool CanPlaySong() const { return isNextPlayFree || CurrentLife() > 0; }
  bool IsNextPlayFree() const { return isNextPlayFree; }
  void SetNextPlayFree() { isNextPlayFree = true; }
  // Playing costs no life: this only uses up a free play.
  void ReduceLife() { isNextPlayFree = false; }

  // Grants the lives earned since the stored countdown start, then counts down to the next one.
  void SetupCountdown();
  void StartCountDown(int32_t totalSeconds);
  void OnUserLifeChanged(const MessagePtr& message);
  void OnLoggedOut(const MessagePtr& message);

  bool IsCountingDown() const { return isCountingDown; }
  int32_t SecondsRemaining() const { return secondsRemaining; }
  // The recharge period in force; a configured value below 1 is replaced by the default.
  int32_t SecondsPerLife();
  // For the state report: lives, their maximum and the countdown.
  nlohmann::ordered_json StateJson() const;

  void OnApplicationPause(bool paused) override;
  void OnDestroy() override;

 private:
  platform::Routine CountingDown(int32_t currentVersion);
  void AnnounceSeconds(int32_t seconds);

  platform::RoutineHandle timingInstance;
  bool isCountingDown = false;
  int32_t secondsRemaining = 0;
  MessagePtr timeCountDownMessage;
  bool isNextPlayFree = false;
  int32_t versionLiveCowndown = 0;
  bool initialized_ = false;
  bool subscribed_ = false;
};

}  // namespace Vellora::Utils

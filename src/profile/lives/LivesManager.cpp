#include "profile/lives/LivesManager.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/bus/MessageBus.h"
#include "app/data/GameManager.h"
#include "platform/core/Engine.h"
#include "profile/profile/ProfileHelper.h"

namespace Vellora::Utils {
namespace {

ProfileHelper* Profile() { return ProfileHelper::HasInstance() ? &ProfileHelper::Instance() : nullptr; }
double NowUnixSeconds() { return platform::Engine::Current().clock().UnixSeconds(); }

}  // namespace

LivesManager::LivesManager()
    : timeCountDownMessage(std::make_shared<Message>(MessageBusType::TimeLifeCountDown, int32_t{0})) {}

void LivesManager::Initialize() {
  initialized_ = true;
  SetupCountdown();
  // A retried start-up stage initialises again; one subscription is enough.
  if (!subscribed_) {
    MessageBus::Instance().Subscribe(MessageBusType::LifeChanged, this, &LivesManager::OnUserLifeChanged);
    MessageBus::Instance().Subscribe(MessageBusType::FacebookLoggedOut, this, &LivesManager::OnLoggedOut);
    subscribed_ = true;
  }
}

void LivesManager::OnDestroy() {
  if (subscribed_ && MessageBus::HasInstance())
  {
    MessageBus::Instance().Unsubscribe(MessageBusType::LifeChanged, this, &LivesManager::OnUserLifeChanged);
    MessageBus::Instance().Unsubscribe(MessageBusType::FacebookLoggedOut, this, &LivesManager::OnLoggedOut);
  }
}

void LivesManager::OnApplicationPause(bool paused) {
  if (!paused && initialized_) SetupCountdown();
}

int32_t LivesManager::CurrentLife() const {
  const ProfileHelper* profile = Profile();
  return profile ? profile->CurrentLife() : 0;
}

int32_t LivesManager::MaxLife() const {
  const ProfileHelper* profile = Profile();
  return profile ? profile->MaxLife() : 20;
}

void LivesManager::IncreaseLife(int32_t value, bool /*limitbreak*/) { SetLife(CurrentLife() + value); }

void LivesManager::SetLife(int32_t value) {
  if (ProfileHelper* profile = Profile()) profile->SetCurrentLife(value);
}

int32_t LivesManager::SecondsPerLife() {
  if (!KeyRush::GameManager::HasInstance()) return kDefaultSecondsPerLife;
  int32_t& configured = KeyRush::GameManager::Instance().GameConfigs().secondsPerLife;
  if (configured < 1) configured = kDefaultSecondsPerLife;
  return configured;
}

void LivesManager::SetupCountdown() {
  secondsRemaining = 0;
  isCountingDown = false;
  ProfileHelper* profile = Profile();
  if (!KeyRush::GameManager::HasInstance() || !profile) return;
  const int32_t period = SecondsPerLife();

  const double start = profile->LastLifeCountdownUnixTimeStamp();
  double elapsed = NowUnixSeconds() - start;
  // Also a start that is no number; and far more than any counter holds is as good as infinite.
  if (!(elapsed > 0)) elapsed = 0;
  elapsed = std::min(elapsed, 1e15);
  if (elapsed > 0) {
    // In double: a start decades back (a profile never stamped) must still leave a remainder
    // within one period.
    const int64_t periods = static_cast<int64_t>(std::floor(elapsed / period));
    if (periods >= 1) {
      const int64_t life = CurrentLife();
      const int64_t max = MaxLife();
      if (life + periods > max) {
        if (life < max) SetLife(static_cast<int32_t>(max));
      } else {
        SetLife(static_cast<int32_t>(life + periods));
      }
      elapsed -= static_cast<double>(periods) * period;
      // The granted periods are used up: the next set-up (every return from the background)
      // measures from the end of them, not from the old start again.
      profile->SetLastLifeCountdownUnixTimeStamp(start + static_cast<double>(periods) * period);
    }
  }

  if (CurrentLife() < MaxLife())
    StartCountDown(period - static_cast<int32_t>(std::trunc(elapsed)));
  else
    AnnounceSeconds(0);
}

void LivesManager::StartCountDown(int32_t totalSeconds) {
  secondsRemaining = totalSeconds;
  isCountingDown = true;
  if (totalSeconds == SecondsPerLife()) {
    if (ProfileHelper* profile = Profile()) profile->SetLastLifeCountdownUnixTimeStamp(NowUnixSeconds());
  }
  ++versionLiveCowndown;
  // The older routine would end at its next tick on the generation check; it need not wait.
  if (timingInstance) StopRoutine(timingInstance);
  timingInstance = StartRoutine(CountingDown(versionLiveCowndown));
}

platform::Routine LivesManager::CountingDown(int32_t currentVersion) {
  const platform::Time& time = platform::Engine::Current().time();
  // Ticks on a fixed real-time schedule, so frame lengths do not add up to drift.
  double nextTick = time.realtimeSinceStartup() + kTickSeconds;
  while (isCountingDown && versionLiveCowndown == currentVersion) {
    --secondsRemaining;
    if (secondsRemaining < 1) {
      isCountingDown = false;
      secondsRemaining = 0;
      IncreaseLife(1);
    }
    AnnounceSeconds(secondsRemaining);
    co_await platform::WaitUntil{[&time, &nextTick] { return time.realtimeSinceStartup() >= nextTick; }};
    nextTick += kTickSeconds;
  }
}

void LivesManager::AnnounceSeconds(int32_t seconds) {
  timeCountDownMessage->data = seconds;
  MessageBus::Annouce(timeCountDownMessage);
}

nlohmann::ordered_json LivesManager::StateJson() const {
  return {{"lives", CurrentLife()},
          {"maxLives", MaxLife()},
          {"countingDown", isCountingDown},
          {"secondsToNextLife", secondsRemaining},
          {"nextPlayFree", isNextPlayFree}};
}

void LivesManager::OnUserLifeChanged(const MessagePtr& /*message*/) {
  if (CurrentLife() < MaxLife() && !isCountingDown) StartCountDown(SecondsPerLife());
}

void LivesManager::OnLoggedOut(const MessagePtr& /*message*/) {
  // The maximum fell back with the link: a recharge towards the linked maximum would give a life
  // the guest maximum has no room for.
  if (!isCountingDown || CurrentLife() < MaxLife()) return;
  isCountingDown = false;
  secondsRemaining = 0;
  ++versionLiveCowndown;
  AnnounceSeconds(0);
}

}  // namespace Vellora::Utils

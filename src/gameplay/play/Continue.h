#pragma once
// The continue popup: offered after a failure, it counts down five seconds while the player pays
// diamonds or watches a rewarded video to go on from the failed tile, or gives up to the result
// screen. Whenever it is hidden it revives the run if the run is waiting for it.
#include <functional>
#include <string>
#include <vector>

#include "app/bus/Message.h"
#include "platform/core/Component.h"
#include "platform/ui/Trackable.h"
#include "ui/stack/SSController.h"

namespace platform {
class Label;
class Node;
}  // namespace platform

namespace Uni {

class OnManager;

// A number counting down beside a ring that drains.
class CountdownView : public platform::Component {
 public:
  platform::Label* lbCountdown = nullptr;
  // The ring's segments, clockwise from the top; the first `fill` share of them is shown.
  std::vector<platform::Node*> spriteCountdown;

  // Stops any running countdown and starts a new one: the label steps down by `timePerStep` every
  // `timePerStep` seconds while the ring drains over `duration`; then `onComplete` runs.
  void Restart(float duration, float timePerStep, std::function<void()> onComplete);
  // Ends it without calling onComplete.
  void Stop();
  void Pause() { paused_ = true; }
  void Resume() { paused_ = false; }
  bool IsRunning() const { return running_; }
  bool IsPaused() const { return paused_; }
  float remaining() const { return remaining_; }
  float fill() const { return fill_; }

  void Update() override;

 private:
  void SetFill(float fill);
  void ShowRemaining();
  float duration_ = 0, step_ = 1, elapsed_ = 0, remaining_ = 0, fill_ = 1;
  int stepsTotal_ = 0, stepsDone_ = 0;
  bool running_ = false, paused_ = false;
  std::function<void()> onComplete_;
};

// A row of stars laid out centred.
class RecordView : public platform::Component {
 public:
  std::vector<platform::Node*> recordItem;
  platform::Node* widget = nullptr;  // whose alpha fades
  float spacing = 130;

  void SetVisible(bool visible, float fadeDuration);
  // Shows the first `num` stars (hiding the rest when `hideInactive`) and centres them.
  void ShowNumRecord(int num, bool hideInactive);
};

class Continue : public Vellora::KeyRush::SSController, public platform::Trackable {
 public:
  static constexpr float kCountdownSeconds = 5;
  static constexpr int kPricePerPopup = 5;

  CountdownView* countdown = nullptr;
  RecordView* starView = nullptr;
  platform::Label* lbSupportiveMessage = nullptr;
  platform::Label* lbPriceToContinue = nullptr;
  std::string heart;
  int priceToContinue = 0;
  int continueCount = 0;
  bool decisionMade = false;
  OnManager* gamePlay = nullptr;
  std::string watchAdText = "continue";

  // Buttons.
  void ContinueGame();
  void WatchRewardVideo();
  void FinishGame();

  void OnDiamondsChanged(const Vellora::Utils::MessagePtr& msg);
  void OnRewardVideoWatched();
  void OnRewardVideoFailed();

  void OnEnableFS() override;
  void OnSet(const Vellora::KeyRush::SceneData& data) override;
  void OnHide() override;
  void OnDisable() override;
  void OnKeyBack() override { FinishGame(); }

 private:
  void Hidden();
  OnManager* Run() const;
  platform::WeakRef<OnManager> run_;
  bool subscribed_ = false;
  bool shown_ = false;
};

}  // namespace Uni

#pragma once
// The ad network of a desktop build: nothing goes over the wire. A load is answered after a short
// real-time delay by the fill setting (always, never, or a scripted outcome per request); a shown ad
// is a full-screen placeholder drawn by its own camera above every screen, counting down its length
// in real time, with a close button that unlocks when the player may leave:
//   rewarded video: at the end of its length; closing then reports rewarded, then closed;
//   interstitial:   after `interstitialClosableAfter` seconds; closing reports closed.
// While it shows, touches do not reach anything below it.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/services/ads/VideoAdNetwork.h"
#include "platform/ui/Trackable.h"

namespace platform {

class Button;
class Camera;
class Label;
class LocalAdNetwork;

struct LocalAdSettings {
  float rewardedSeconds = 5;
  float interstitialSeconds = 3;
  float interstitialClosableAfter = 1;
  float initializeSeconds = 0.1f;
  float loadSeconds = 0.5f;
  // Close each ad as soon as the player could (unattended runs).
  bool autoClose = false;
  // The player's language for the ad's texts, by key; unset (or an empty answer), the English given.
  std::function<std::string(const std::string& key)> text;
};

enum class LocalAdKind { Interstitial, RewardedVideo };

// The placeholder on screen. Built by the network; it destroys its node when it closes.
class LocalAdView : public Component, public Trackable {
 public:
  static constexpr const char* kNodeName = "[LocalAd]";
  static constexpr float kCameraDepth = 1000;
  static constexpr const char* kTitle = "Advertisement";

  using CloseHandler = std::function<void(bool rewarded)>;
  LocalAdView(LocalAdKind kind, const LocalAdSettings& settings, CloseHandler onClose);

  LocalAdKind kind() const { return kind_; }
  double elapsed() const { return elapsed_; }
  double length() const { return length_; }
  bool closable() const;
  // Closes when closable; false (and nothing happens) otherwise.
  bool Close();

  Camera* camera() const { return camera_; }
  Button* closeButton() const { return closeButton_; }
  Label* countdownLabel() const { return countdown_; }
  Label* captionLabel() const { return caption_; }

  void Awake() override;
  void Update() override;

 private:
  void Build();
  void Refresh();
  std::string Text(const std::string& key, const char* english) const;

  LocalAdKind kind_;
  double length_;
  double closableAfter_;
  bool autoClose_;
  std::function<std::string(const std::string&)> text_;
  CloseHandler onClose_;
  double elapsed_ = 0;
  bool closed_ = false;
  Camera* camera_ = nullptr;
  Button* closeButton_ = nullptr;
  Label* countdown_ = nullptr;
  Label* caption_ = nullptr;
};

class LocalAdNetwork : public VideoAdNetwork, public Trackable {
 public:
  static constexpr const char* kProviderLabel = "LocalAdNetwork";
  // Where the placeholder is built: far from every screen, so no other camera sees it.
  static constexpr Vec3 kViewOrigin{-100000, 100000, 0};

  LocalAdNetwork();
  ~LocalAdNetwork() override;

  // The engine's network when it is this local one; null when a real network has been set.
  static LocalAdNetwork* Current();

  void Initialize(std::function<void()> onInitialized) override;
  bool IsInitialized() const override { return initialized_; }
  std::shared_ptr<InterstitialAd> CreateInterstitial(const std::string& adUnitId) override;
  RewardedVideoAd& RewardedVideo() override;
  bool IsShowingAd() const override;
  std::string ProviderLabel() const override { return kProviderLabel; }

  AdFill fill() const { return fill_; }
  // Always or Never drop any scripted outcomes left.
  void SetFill(AdFill fill);
  // Sets the fill to Scripted: each later load request takes the next outcome; with none left a
  // request gets no ad.
  void ScriptOutcomes(std::vector<AdOutcome> outcomes);
  size_t scriptedOutcomesLeft() const { return script_.size(); }
  // Load requests answered or pending since the network was made.
  int loadRequests() const { return loadRequests_; }

  LocalAdSettings& settings() { return settings_; }
  // The placeholder on screen, or null.
  LocalAdView* CurrentAd() const;

  // For the ad objects.
  AdOutcome TakeOutcome();
  void After(float seconds, std::function<void()> then);
  // Puts a placeholder on screen; false when one is there already.
  bool Present(LocalAdKind kind, std::shared_ptr<void> keepAlive, LocalAdView::CloseHandler onClose);

 private:
  AdFill fill_ = AdFill::Always;
  std::deque<AdOutcome> script_;
  LocalAdSettings settings_;
  bool initialized_ = false;
  bool initializing_ = false;
  std::vector<std::function<void()>> initCallbacks_;
  std::unique_ptr<RewardedVideoAd> rewarded_;
  WeakRef<LocalAdView> view_;
  std::shared_ptr<void> shown_;  // the ad object on screen, kept until it closes
  int loadRequests_ = 0;
};

}  // namespace platform

/*
 * Plays the part of an ad SDK inside the engine, with timers for the waits and a built node tree
 * for the ad itself. An ad object takes its outcome from the network when asked to load and hears
 * it after a delay; showing goes through Present, which allows one view at a time. The view counts
 * its own time and, when closed, calls a handler that first frees the network's slot and then lets
 * the ad object raise its events. Timers run under the network's own key, so destroying it stops
 * them all together.
 */
#include "platform/services/ads/LocalAdNetwork.h"

#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/core/Log.h"
#include "platform/core/Node.h"
#include "platform/core/Routine.h"
#include "platform/core/Screen.h"
#include "platform/render/Label.h"
#include "platform/render/Sprite.h"
#include "platform/scene/Camera.h"
#include "platform/scene/Physics2D.h"
#include "platform/ui/Button.h"

namespace platform {
namespace {

// Absorbs rounding in summed frame times. With 2.0000005 seconds left the countdown shows 2, where
// a bare ceil would show 3.
constexpr double kEpsilon = 1e-6;
constexpr const char* kNoFill = "No fill";
constexpr const char* kNetworkError = "Network error";

// Takes its callback by value because the coroutine frame must own it across the wait; a reference
// would dangle once the caller returned.
Routine AfterRealtime(float seconds, std::function<void()> then) {
  co_await WaitRealtime{seconds};
  if (then) then();
}

// One load request's answer, as the SDK would report it.
void Answer(AdOutcome outcome, bool& loaded, Signal<>& onLoaded, Signal<const std::string&>& onFailed) {
  switch (outcome) {
    case AdOutcome::Fill:
      // Set before the event, so a listener may call Show straight from onLoaded.
      loaded = true;
      onLoaded.Invoke();
      return;
    case AdOutcome::NoFill:
      onFailed.Invoke(kNoFill);
      return;
    case AdOutcome::Error:
      onFailed.Invoke(kNetworkError);
      return;
  }
}

class LocalInterstitialAd : public InterstitialAd, public std::enable_shared_from_this<LocalInterstitialAd> {
 public:
  // The game shares ownership of this object and may keep it longer than the network lives, hence
  // the weak reference checked in Load and Show.
  LocalInterstitialAd(LocalAdNetwork& network, std::string adUnitId) : network_(&network), adUnitId_(std::move(adUnitId)) {}

  void Load() override {
    LocalAdNetwork* network = network_.get();
    // A request ignored here takes no scripted outcome and is not counted.
    if (!network || loading_ || loaded_) return;
    loading_ = true;
    // Taken now, not when the delay ends, so scripted outcomes follow the order of the Load calls.
    const AdOutcome outcome = network->TakeOutcome();
    // Holds the ad weakly: if the game drops it while loading, the answer is discarded without an
    // event.
    network->After(network->settings().loadSeconds, [weak = weak_from_this(), outcome] {
      auto self = weak.lock();
      if (!self) return;
      // Cleared before answering, so an onFailedToLoad listener can ask for another ad at once.
      self->loading_ = false;
      Answer(outcome, self->loaded_, self->onLoaded, self->onFailedToLoad);
    });
  }
  bool IsLoaded() const override { return loaded_; }
  bool Show() override {
    LocalAdNetwork* network = network_.get();
    if (!network || !loaded_) return false;
    // The network gets the strong reference and the callback a weak one. The lock still succeeds
    // at closing time because the network's handler holds the ad until this callback returns.
    if (!network->Present(LocalAdKind::Interstitial, shared_from_this(), [weak = weak_from_this()](bool) {
          if (auto self = weak.lock()) self->onClosed.Invoke();
        }))
      return false;
    // Cleared only once Present has accepted; a refused show leaves the ad loaded for another try.
    loaded_ = false;
    onOpened.Invoke();
    return true;
  }
  const std::string& AdUnitId() const override { return adUnitId_; }

 private:
  WeakRef<LocalAdNetwork> network_;
  std::string adUnitId_;
  bool loading_ = false;
  bool loaded_ = false;
};

// Owned by the network, so it never outlives it.
class LocalRewardedVideoAd : public RewardedVideoAd {
 public:
  explicit LocalRewardedVideoAd(LocalAdNetwork& network) : network_(network) {}

  void Load(const std::string& /*adUnitId*/) override {
    if (loading_ || loaded_) return;
    loading_ = true;
    const AdOutcome outcome = network_.TakeOutcome();
    network_.After(network_.settings().loadSeconds, [this, outcome] {
      loading_ = false;
      Answer(outcome, loaded_, onLoaded, onFailedToLoad);
    });
  }
  bool IsLoaded() const override { return loaded_; }
  bool Show() override {
    if (!loaded_) return false;
    // Passes nothing to keep alive, since the network already owns this object.
    if (!network_.Present(LocalAdKind::RewardedVideo, nullptr, [this](bool rewarded) {
          if (rewarded) onRewarded.Invoke();
          onClosed.Invoke();
        }))
      return false;
    loaded_ = false;
    onStarted.Invoke();
    return true;
  }

 private:
  LocalAdNetwork& network_;
  bool loading_ = false;
  bool loaded_ = false;
};

}  // namespace

// ---- the placeholder ----

LocalAdView::LocalAdView(LocalAdKind kind, const LocalAdSettings& settings, CloseHandler onClose)
    : kind_(kind),
      length_(kind == LocalAdKind::RewardedVideo ? settings.rewardedSeconds : settings.interstitialSeconds),
      closableAfter_(kind == LocalAdKind::RewardedVideo ? length_ : settings.interstitialClosableAfter),
      autoClose_(settings.autoClose),
      text_(settings.text),
      onClose_(std::move(onClose)) {}

// With the default settings an interstitial unlocks at 1 of its 3 seconds, and a rewarded video at
// 5 of 5, because its threshold is its full length.
bool LocalAdView::closable() const { return !closed_ && elapsed_ + kEpsilon >= closableAfter_; }

void LocalAdView::Awake() { Build(); }

// Builds everything under the view's own node, so destroying that node removes the camera, the hit
// boxes and the panel together. The camera, labels and button that are needed later are kept as
// plain pointers into this tree.
void LocalAdView::Build() {
  constexpr float w = Screen::kCanvasWidth, h = Screen::kCanvasHeight;
  Node& root = node();

  Node& cameraNode = root.AddChild("Camera");
  cameraNode.SetLocalPosition({0, 0, -10});
  camera_ = &cameraNode.AddComponent<Camera>();
  camera_->SetViewHeight(h);
  camera_->SetDepth(kCameraDepth);
  // Keeps the colours already drawn by the screens below, so the translucent backdrop dims them
  // instead of replacing them.
  camera_->SetClearFlags(CameraClearFlags::Depth);

  // The dim backdrop doubles as the hit box that keeps touches from the screens below.
  Node& backdrop = root.AddChild("Background");
  backdrop.AddComponent<Sprite>(Vec2{w, h}, Color{0.02f, 0.02f, 0.05f, 0.88f});
  backdrop.AddComponent<BoxCollider2D>().SetSize({w, h});

  Node& panel = root.AddChild("Panel");
  panel.AddComponent<Sprite>(Vec2{900, 1240}, Color::Rgb(0x1c2031), 48).SetSortingOrder(1);

  Node& title = panel.AddChild("Title");
  title.SetLocalPosition({0, 520, 0});
  title.AddComponent<Label>(Text("ad_title", kTitle), 76, Color{1, 1, 1, 1}).SetFontStyle(FontStyle::Bold);

  Node& kindLabel = panel.AddChild("Kind");
  kindLabel.SetLocalPosition({0, 430, 0});
  kindLabel.AddComponent<Label>(kind_ == LocalAdKind::RewardedVideo ? Text("ad_rewarded", "Rewarded video")
                                                                    : Text("ad_interstitial", "Interstitial"),
                                42,
                                Color::Rgb(0x9aa3c7));

  Node& art = panel.AddChild("Art");
  art.SetLocalPosition({0, 120, 0});
  art.AddComponent<Sprite>(Vec2{760, 460}, Color::Rgb(0x3f51b5), 32).SetSortingOrder(2);
  Node& artText = art.AddChild("Text");
  artText.AddComponent<Label>(Text("ad_sample", "Sample ad"), 64, Color{1, 1, 1, 0.9f});

  Node& countdown = panel.AddChild("Countdown");
  countdown.SetLocalPosition({0, -230, 0});
  countdown_ = &countdown.AddComponent<Label>("", 120, Color::Rgb(0xffd54f));
  countdown_->SetFontStyle(FontStyle::Bold);

  Node& caption = panel.AddChild("Caption");
  caption.SetLocalPosition({0, -330, 0});
  caption_ = &caption.AddComponent<Label>("", 40, Color::Rgb(0xc5cae9));
  caption_->SetMaxWidth(820);  // longer languages wrap inside the panel

  // In front of the backdrop (nearer the camera), so the close button wins the hit test.
  Node& close = panel.AddChild("Close");
  close.SetLocalPosition({0, -480, -1});
  close.AddComponent<Sprite>(Vec2{380, 130}, Color::Rgb(0x43a047), 65).SetSortingOrder(3);
  close.AddComponent<BoxCollider2D>().SetSize({380, 130});
  closeButton_ = &close.AddComponent<Button>();
  closeButton_->SetInteractable(false);
  closeButton_->onClick.Add([this] { Close(); });
  Node& closeText = close.AddChild("Text");
  closeText.AddComponent<Label>(Text("btn_close", "Close"), 52, Color{1, 1, 1, 1}).SetFontStyle(FontStyle::Bold);

  // Fills the two empty labels now rather than at the first Update.
  Refresh();
}

std::string LocalAdView::Text(const std::string& key, const char* english) const {
  std::string text = text_ ? text_(key) : std::string();
  return text.empty() ? english : text;
}

void LocalAdView::Refresh() {
  // Clamped so that a long last frame cannot show a negative count: 5.2 seconds into a 5 second ad
  // leaves 0.
  const double remaining = std::max(0.0, length_ - elapsed_);
  // Rounds up, so 2.6 seconds left reads 3, and 0 appears only when the time is up.
  countdown_->SetText(std::to_string(static_cast<int>(std::ceil(remaining - kEpsilon))));
  // Differs from closable() for an interstitial, whose button can unlock while the countdown is
  // still running.
  const bool ended = remaining <= kEpsilon;
  if (kind_ == LocalAdKind::RewardedVideo)
    caption_->SetText(ended ? Text("ad_reward_earned", "Reward earned")
                            : Text("ad_watch_to_end", "Watch to the end for your reward"));
  else
    caption_->SetText(ended ? Text("ad_finished", "Ad finished") : Text("ad_ends_soon", "The ad ends in a moment"));
  closeButton_->SetInteractable(closable());
}

void LocalAdView::Update() {
  if (closed_) return;
  // Unscaled time keeps the ad running at real speed when the game slows or stops its own clock.
  elapsed_ += Engine::Current().time().unscaledDeltaTime();
  Refresh();
  // The back key over an ad is the ad's: it closes it once it may be closed, and nothing else.
  if ((autoClose_ || Engine::Current().input().backKeyDown()) && closable()) Close();
}

bool LocalAdView::Close() {
  if (!closable()) return false;
  // Makes closable() false from here on, so a repeated close from the button, the back key or a
  // listener returns early and the handler runs only once.
  closed_ = true;
  closeButton_->SetInteractable(false);
  CloseHandler handler = std::move(onClose_);
  node().Destroy();
  // An interstitial reports false. A rewarded video reports true, as it cannot be closed before
  // its full length.
  if (handler) handler(kind_ == LocalAdKind::RewardedVideo && elapsed_ + kEpsilon >= length_);
  return true;
}

// ---- the network ----

LocalAdNetwork::LocalAdNetwork() : rewarded_(std::make_unique<LocalRewardedVideoAd>(*this)) {}

LocalAdNetwork::~LocalAdNetwork() {
  if (!Engine::HasCurrent()) return;
  // Drops pending load and initialise timers, whose callbacks would otherwise use this network and
  // its rewarded ad after they are gone.
  Engine::Current().routines().StopAll(this);
  // Removes the ad without going through Close, so no reward or closed event is sent.
  if (LocalAdView* view = view_.get()) view->node().Destroy();
}

// Asking also creates the local network if none has been set, because Network() makes it on first
// use.
LocalAdNetwork* LocalAdNetwork::Current() {
  return dynamic_cast<LocalAdNetwork*>(&AdNetworkService::Instance().Network());
}

void LocalAdNetwork::Initialize(std::function<void()> onInitialized) {
  if (initialized_) {
    if (onInitialized) onInitialized();
    return;
  }
  // Callers that arrive during the wait join this list and share the one timer; empty callbacks
  // are skipped when it runs.
  initCallbacks_.push_back(std::move(onInitialized));
  if (initializing_) return;
  initializing_ = true;
  After(settings_.initializeSeconds, [this] {
    initialized_ = true;
    initializing_ = false;
    // Moved to a local list so that a callback may call Initialize again without changing the list
    // being walked. Such a call is answered at once, as initialized_ is already true.
    std::vector<std::function<void()>> callbacks = std::move(initCallbacks_);
    initCallbacks_.clear();
    for (auto& callback : callbacks)
      if (callback) callback();
  });
}

std::shared_ptr<InterstitialAd> LocalAdNetwork::CreateInterstitial(const std::string& adUnitId) {
  // Must be made as a shared pointer, since loading and showing both take references from the
  // object itself.
  return std::make_shared<LocalInterstitialAd>(*this, adUnitId);
}

RewardedVideoAd& LocalAdNetwork::RewardedVideo() { return *rewarded_; }

bool LocalAdNetwork::IsShowingAd() const { return view_.get() != nullptr; }

LocalAdView* LocalAdNetwork::CurrentAd() const { return view_.get(); }

void LocalAdNetwork::SetFill(AdFill fill) {
  fill_ = fill;
  if (fill != AdFill::Scripted) script_.clear();
}

void LocalAdNetwork::ScriptOutcomes(std::vector<AdOutcome> outcomes) {
  fill_ = AdFill::Scripted;
  script_.assign(outcomes.begin(), outcomes.end());
}

// With the script {NoFill, Fill}, the first request gets no ad, the second gets one, and the third
// finds the script empty and gets none.
AdOutcome LocalAdNetwork::TakeOutcome() {
  ++loadRequests_;
  switch (fill_) {
    case AdFill::Always:
      return AdOutcome::Fill;
    case AdFill::Never:
      return AdOutcome::NoFill;
    case AdFill::Scripted:
      break;
  }
  if (script_.empty()) return AdOutcome::NoFill;
  AdOutcome next = script_.front();
  script_.pop_front();
  return next;
}

// Started with this network as owner, which is what lets the destructor stop it.
void LocalAdNetwork::After(float seconds, std::function<void()> then) {
  Engine::Current().routines().Start(this, AfterRealtime(seconds, std::move(then)));
}

bool LocalAdNetwork::Present(LocalAdKind kind, std::shared_ptr<void> keepAlive, LocalAdView::CloseHandler onClose) {
  if (view_.get()) {
    Log::Warning("LocalAdNetwork: an ad is on screen already; the new one is not shown");
    return false;
  }
  Node& root = Engine::Current().scene().CreateNode(LocalAdView::kNodeName);
  root.SetDontDestroyOnLoad(true);  // a screen change under the ad must not take it away
  root.SetPosition(kViewOrigin);
  // Stored after the check above, so a refused call cannot release the ad already on screen.
  shown_ = std::move(keepAlive);
  // The view can outlast the network, so the handler tests the life token before touching any
  // member.
  auto handler = [alive = lifeToken(), this, onClose = std::move(onClose)](bool rewarded) {
    if (alive.expired()) return;
    // Keeps the ad object alive until onClose returns, even if the game has dropped its own
    // reference.
    std::shared_ptr<void> keep = std::move(shown_);
    shown_.reset();
    // Emptied before the callback, so a closed listener can present the next ad immediately.
    view_.reset();
    if (onClose) onClose(rewarded);
  };
  // The view copies the settings it needs when constructed; later changes affect the next ad, not
  // this one.
  view_ = &root.AddComponent<LocalAdView>(kind, settings_, std::move(handler));
  return true;
}

// ---- service and option ----

AdNetworkService& AdNetworkService::Instance() { return Engine::Current().Service<AdNetworkService>(); }

// Clearing the network with SetNetwork makes the next call build a fresh local one. Setting
// another destroys the old, so references from here must not be kept across that.
VideoAdNetwork& AdNetworkService::Network() {
  if (!network_) network_ = std::make_unique<LocalAdNetwork>();
  return *network_;
}

// The match is exact, so "Always" gives nullopt. Scripted has no word here because it needs a list
// of outcomes.
std::optional<AdFill> ParseAdFill(std::string_view text) {
  if (text == "always") return AdFill::Always;
  if (text == "never") return AdFill::Never;
  return std::nullopt;
}

}  // namespace platform

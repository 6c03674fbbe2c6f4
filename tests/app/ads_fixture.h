#pragma once
// An engine with the ad front, the local ad network, the shipped texts, and a screen port that
// records popups, counts the loading veil like the screen stack does and keeps the diamonds.
#include <algorithm>
#include <any>
#include <optional>
#include <string>
#include <vector>

#include "app/ads/AdHelper.h"
#include "app/analytics/LocalAnalytics.h"
#include "app/data/GameManager.h"
#include "app/data/Localization.h"
#include "app/ports/UiPort.h"
#include "platform/core/Input.h"
#include "platform/core/Node.h"
#include "platform/scene/Camera.h"
#include "platform/services/ads/LocalAdNetwork.h"
#include "platform/ui/Button.h"
#include "support/EngineFixture.h"

class AdsFixture : public testing_support::EngineFixture {
 protected:
  struct Popup {
    std::string name;
    std::any data;
  };

  void SetUp() override {
    EngineFixture::SetUp();
    auto texts = Vellora::KeyRush::GameManager::Instance().LoadLocalizationResource();
    ASSERT_TRUE(texts);
    ASSERT_TRUE(Vellora::Utils::Localization::Instance().LoadTable(*texts));

    auto& ui = Vellora::KeyRush::UiPort::Instance();
    ui.openPopup = [this](const std::string& name, std::any data) { popups.push_back({name, std::move(data)}); };
    ui.setLoadingVisible = [this](bool visible) {
      veilCalls.push_back(visible ? "show" : "hide");
      if (visible)
        ++veilCount;
      else if (veilCount > 0)
        --veilCount;
    };
    ui.hideLoading = [this](bool) {
      veilCalls.push_back("hide");
      if (veilCount > 0) --veilCount;
    };
    ui.currentScene = [this] { return scene; };
    ui.addDiamonds = [this](int n) { diamonds += n; };
    ui.currentDiamonds = [this] { return diamonds; };

    helper = &Vellora::Utils::AdHelper::Create();
  }

  platform::LocalAdNetwork& network() { return *platform::LocalAdNetwork::Current(); }
  void StepSeconds(double seconds) { StepFrames(static_cast<int>(seconds * 60 + 0.5)); }
  // Network initialised, then both kinds of ad asked for and answered.
  void WaitForAdsLoaded() { StepSeconds(2); }

  // The player taps the placeholder's close button; false when no ad is on screen.
  bool TapClose() {
    platform::LocalAdView* view = network().CurrentAd();
    if (!view) return false;
    platform::Vec3 p = view->camera()->WorldToScreenPoint(view->closeButton()->node().position());
    engine().input().PushTouch(0, {p.x, p.y}, platform::TouchPhase::Began);
    StepFrames(1);
    engine().input().PushTouch(0, {p.x, p.y}, platform::TouchPhase::Ended);
    StepFrames(1);
    return true;
  }
  // Watches the rewarded video on screen to its end and closes it.
  void WatchToTheEnd() {
    StepSeconds(network().settings().rewardedSeconds);
    ASSERT_TRUE(TapClose());
  }

  const std::vector<Vellora::Utils::AnalyticsEventRecord>& Analytics() {
    return Vellora::Utils::LocalEngineAnalytics::Instance().Events();
  }
  int AnalyticsCount(const std::string& name) {
    int n = 0;
    for (const auto& e : Analytics()) n += e.name == name;
    return n;
  }
  int LogCount(const std::string& text) {
    int n = 0;
    for (const auto& e : log().Entries()) n += e.message == text;
    return n;
  }
  int VeilShows() const { return static_cast<int>(std::count(veilCalls.begin(), veilCalls.end(), "show")); }
  int VeilHides() const { return static_cast<int>(std::count(veilCalls.begin(), veilCalls.end(), "hide")); }

  Vellora::Utils::AdHelper* helper = nullptr;
  std::vector<Popup> popups;
  std::vector<std::string> veilCalls;
  int veilCount = 0;
  std::string scene = "Music_";
  int diamonds = 100;
};

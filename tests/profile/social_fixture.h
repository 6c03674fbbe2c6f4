#pragma once
// The profile booted as start-up boots it, the social SDK initialised on the local account, and
// the file-backed cloud store with keys a test can look for in the log.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "ProfileFixture.h"
#include "app/analytics/LocalAnalytics.h"
#include "app/data/GameManager.h"
#include "platform/core/Engine.h"
#include "platform/services/social/LocalCloudUserStore.h"
#include "platform/services/social/LocalSocialNetwork.h"
#include "platform/storage/Storage.h"
#include "profile/profile/ProfileHelper.h"
#include "profile/social/FacebookManager.h"

namespace social_testing {

using Vellora::Utils::FacebookManager;
using Vellora::Utils::MessageBusType;
using Vellora::Utils::ProfileHelper;

class SocialFixture : public profile_testing::ProfileFixture {
 protected:
  static constexpr const char* kApplicationId = "kr-app-id-5e1f07";
  static constexpr const char* kClientKey = "kr-client-key-93ab4c2d";

  void SetUp() override {
    ProfileFixture::SetUp();
    auto& configs = Vellora::KeyRush::GameManager::Instance().GameConfigs();
    configs.PARSE_APPLICATION_ID = kApplicationId;
    configs.PARSE_DOT_NET_KEY = kClientKey;
  }

  // Start-up: the profile (from the file in place, if any), then the social login's SDK.
  void Boot() {
    BootProfile();
    FacebookManager::Instance().Init();
    StepFrames(1);
    ASSERT_TRUE(sdk().IsInitialized());
  }

  // Each frame waits for the cloud requests it started, so every run takes the same frames.
  void Settle(int frames = 8) {
    for (int i = 0; i < frames; ++i) {
      StepFrames(1);
      store().WaitForIdle();
    }
  }
  void LoginAndSettle() {
    profile().LoginFacebook();
    Settle();
  }

  ProfileHelper& profile() { return ProfileHelper::Instance(); }
  FacebookManager& facebook() { return FacebookManager::Instance(); }
  platform::LocalSocialNetwork& sdk() { return *platform::LocalSocialNetwork::Current(); }
  platform::LocalCloudUserStore& store() { return *platform::LocalCloudUserStore::Current(); }
  const std::string& AccountId() { return sdk().account().id; }

  nlohmann::json CloudUserFile() {
    auto text = engine().storage().ReadText(store().UserPath(AccountId()));
    return text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
  }
  // The cloud user of the local account, made as a first sign-in would, with `fields`.
  void PlaceCloudUser(const nlohmann::json& fields) {
    nlohmann::json record{{"objectId", "PlacedUser"},
                          {"authData", {{"facebook", {{"id", AccountId()}}}}},
                          {"fields", fields}};
    ASSERT_TRUE(engine().storage().WriteText(store().UserPath(AccountId()), record.dump()));
  }

  // Events of that name sent to the engine's analytics and to the social app-event log.
  static std::pair<int, int> EventCounts(const std::string& name) {
    int engine = 0, social = 0;
    for (const auto& e : Vellora::Utils::LocalEngineAnalytics::Instance().Events()) engine += e.name == name;
    for (const auto& e : Vellora::Utils::LocalSocialAppEvents::Instance().Events()) social += e.name == name;
    return {engine, social};
  }
};

}  // namespace social_testing

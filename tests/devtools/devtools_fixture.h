#pragma once
// A fresh engine with the message bus running and a new profile loaded: what the GM commands and
// the GM window act on.
#include <gtest/gtest.h>

#include <string>

#include "app/bus/MessageBus.h"
#include "devtools/console/ConsoleCommands.h"
#include "devtools/gm/GMCommand.h"
#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/scene/Camera.h"
#include "profile/profile/ProfileHelper.h"
#include "support/EngineFixture.h"

namespace devtools_testing {

class DevToolsFixture : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    Vellora::Utils::MessageBus::Instance().Initialize();
    StepFrames(1);
    Vellora::Utils::ProfileHelper& profile = Vellora::Utils::ProfileHelper::Instance();
    profile.Initialize();
    profile.InitializeUserData();
    ASSERT_TRUE(profile.IsInitialized());
  }

  Vellora::Utils::ProfileHelper& profile() { return Vellora::Utils::ProfileHelper::Instance(); }

  // A GM command line as the window runs it.
  std::string Gm(const std::string& line) {
    Vellora::KeyRush::EnsureGmCommands();
    return Vellora::Utils::ConsoleCommands::Instance().ExecuteCommand(line);
  }

  // A finger down and up over a world point seen by `camera`, one frame each.
  void Tap(const platform::Camera& camera, platform::Vec3 world, int finger = 3) {
    platform::Vec2 at = camera.WorldToScreenPoint(world).xy();
    engine().input().PushTouch(finger, at, platform::TouchPhase::Began);
    StepFrames(1);
    engine().input().PushTouch(finger, at, platform::TouchPhase::Ended);
    StepFrames(1);
  }
};

}  // namespace devtools_testing

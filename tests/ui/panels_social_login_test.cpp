// The settings panel's login row reaches the social login: the profile is linked and the lives
// maximum rises; pressed again it logs out.
#include <gtest/gtest.h>

#include "platform/ui/Button.h"
#include "profile/profile/ProfileHelper.h"
#include "startup_fixture.h"

namespace {

class SettingsLoginTest : public startup_test::StartupFixture {};

TEST_F(SettingsLoginTest, TheLoginRowLinksTheProfileAndRaisesTheLivesMaximumThenLogsOut) {
  Boot(/*offline=*/false);  // the cloud user store answers only with a network
  ASSERT_TRUE(BootToHome());
  platform::Node* home = game().scene().FindNode("Music_");
  ASSERT_NE(home, nullptr);
  platform::Node* row = home->FindDeep("SocialLogin");
  ASSERT_NE(row, nullptr);
  platform::Button* button = row->GetComponent<platform::Button>();
  ASSERT_NE(button, nullptr);
  auto& profile = Vellora::Utils::ProfileHelper::Instance();
  const int before = profile.MaxLife();

  button->onClick.Invoke();
  ASSERT_TRUE(Until([&] { return profile.IsLoggedInFacebook() && profile.MaxLife() > before; }, 300));
  EXPECT_EQ(profile.MaxLife(), 30);

  button->onClick.Invoke();
  ASSERT_TRUE(Until([&] { return !profile.IsLoggedInFacebook(); }, 300));
}

}  // namespace

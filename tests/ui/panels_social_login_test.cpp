// The settings panel's login row reaches the social login: the profile is linked and the lives
// maximum rises; pressed again it logs out.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/render/Label.h"
#include "platform/ui/Button.h"
#include "profile/lives/LivesManager.h"
#include "profile/profile/ProfileHelper.h"
#include "ui/screens/MainMenuController.h"
#include "startup_fixture.h"

namespace {

class SettingsLoginTest : public startup_test::StartupFixture {
 protected:
  // The cloud store answers on a worker thread after a little real time: frames alone may outrun it.
  bool UntilReal(const std::function<bool()>& done) {
    for (int i = 0; i < 1500; ++i) {
      if (done()) return true;
      Frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
  }
};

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

  auto& menu = *stack().GetScene("Menu")->GetComponent<Vellora::KeyRush::MainMenuController>();
  ASSERT_EQ(profile.CurrentLife(), 20);
  EXPECT_TRUE(menu.goLifeFull->activeInHierarchy());

  button->onClick.Invoke();
  ASSERT_TRUE(UntilReal([&] { return profile.IsLoggedInFacebook() && profile.MaxLife() > before; }));
  EXPECT_EQ(profile.MaxLife(), 30);
  // 20 of 30 is not full: the pill says so and the recharge runs from the link on.
  Frames(70);
  EXPECT_TRUE(Vellora::Utils::LivesManager::Instance().IsCountingDown());
  EXPECT_FALSE(menu.goLifeFull->activeInHierarchy());
  EXPECT_TRUE(menu.goLifeCountdown->activeInHierarchy());
  EXPECT_EQ(menu.lbLifeCountdown->text().substr(0, 3), "04:");

  button->onClick.Invoke();
  ASSERT_TRUE(UntilReal([&] { return !profile.IsLoggedInFacebook(); }));
  // Back to 20 of 20: full again, and no recharge left to give a life beyond it.
  Frames(10);
  EXPECT_FALSE(Vellora::Utils::LivesManager::Instance().IsCountingDown());
  EXPECT_TRUE(menu.goLifeFull->activeInHierarchy());
}

}  // namespace

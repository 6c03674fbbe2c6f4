// The settings panel of the real home screen carries the hidden buttons the console's secret
// sequence is pressed on.
#include <gtest/gtest.h>

#include "devtools/DevTools.h"
#include "devtools/gm/Cheat.h"
#include "platform/ui/Button.h"
#include "support/EngineFixture.h"
#include "ui/navigation/SceneManager.h"
#include "ui/stack/SSSceneManager.h"
#include "ui/startup/GameBoot.h"

namespace {

class CheatOnSettingsPanelTest : public testing_support::EngineFixture {};

TEST_F(CheatOnSettingsPanelTest, TheSettingsPanelGetsTheCheatOnFourHiddenButtons) {
  Vellora::KeyRush::GameBoot(engine(), {.offline = true});
  // Installed before any frame is stepped here, so the tools are already present when the home
  // screen comes up.
  Vellora::KeyRush::InstallDevTools(engine(), nullptr);
  // The lookups below need the home screen's nodes, so the boot is stepped until home is reached.
  // The wait is bounded by 900, and a boot that gets stuck ends the test here.
  ASSERT_TRUE(StepUntil([] { return Vellora::KeyRush::IsGameAtHome(); }, 900));
  platform::Node* home = engine().scene().FindNode("Music_");
  ASSERT_NE(home, nullptr);
  platform::Node* cheatNode = home->FindDeep("Cheat");
  ASSERT_NE(cheatNode, nullptr);
  Vellora::KeyRush::Cheat* cheat = cheatNode->GetComponent<Vellora::KeyRush::Cheat>();
  ASSERT_NE(cheat, nullptr);
  std::vector<platform::Button*> buttons;
  cheatNode->GetComponentsInChildren(buttons, true);
  EXPECT_EQ(buttons.size(), 4u);
}

}  // namespace

#include <gtest/gtest.h>

#include <string>

#include "app/data/GameManager.h"
#include "devtools/gm/Cheat.h"
#include "devtools/gm/GMTool.h"
#include "devtools_fixture.h"
#include "platform/core/Node.h"
#include "platform/ui/Button.h"

namespace {

using Vellora::KeyRush::Cheat;
using Vellora::KeyRush::GameManager;
using Vellora::KeyRush::GMTool;

// The settings panel's part: a node with four buttons (and something else first).
class CheatTest : public devtools_testing::DevToolsFixture {
 protected:
  void SetUp() override {
    DevToolsFixture::SetUp();
    GameManager::Instance();
    tool = &GMTool::Instance();
    panel = &engine().scene().CreateNode("Settings");
    panel->AddChild("Title");
    for (int i = 0; i < 4; ++i) buttons[i] = &panel->AddChild("Secret" + std::to_string(i)).AddComponent<platform::Button>();
    cheat = &Vellora::KeyRush::AttachCheat(*panel);
    StepFrames(1);
    ASSERT_EQ(cheat->steps.size(), 10u);
  }

  void Press(int button) { buttons[button]->onClick.Invoke(); }
  // The presses of the sequence from `from` up to, not including, `to`.
  void PressSequence(int from, int to) {
    for (int i = from; i < to; ++i) Press(Cheat::kSequence[static_cast<size_t>(i)]);
  }
  // A button that is not the one the sequence wants next, nor the first of the sequence.
  int WrongButton(int at) const {
    for (int b = 0; b < 4; ++b)
      if (b != Cheat::kSequence[static_cast<size_t>(at)] && b != Cheat::kSequence[0]) return b;
    return -1;
  }

  GMTool* tool = nullptr;
  platform::Node* panel = nullptr;
  platform::Button* buttons[4] = {};
  Cheat* cheat = nullptr;
};

TEST_F(CheatTest, TheTenthRightPressOpensTheConsole) {
  EXPECT_EQ(cheat->steps[0], buttons[Cheat::kSequence[0]]);
  PressSequence(0, 9);
  EXPECT_EQ(cheat->step, 9);
  EXPECT_FALSE(tool->isShow);
  Press(Cheat::kSequence[9]);
  EXPECT_EQ(cheat->step, 10);
  EXPECT_TRUE(tool->isShow);
  // Any press after that counts as wrong: the overlay goes.
  Press(WrongButton(0));
  EXPECT_EQ(cheat->step, 0);
  EXPECT_FALSE(tool->isShow);
}

TEST_F(CheatTest, AWrongPressRestartsTheCount) {
  PressSequence(0, 5);
  ASSERT_EQ(cheat->step, 5);
  Press(WrongButton(5));
  EXPECT_EQ(cheat->step, 0);
  EXPECT_FALSE(tool->isShow);
  // A wrong press on the sequence's first button counts as its first press.
  PressSequence(0, 3);
  const int first = Cheat::kSequence[0];
  ASSERT_NE(Cheat::kSequence[3], first);
  Press(first);
  EXPECT_EQ(cheat->step, 1);
  PressSequence(1, 10);
  EXPECT_TRUE(tool->isShow);
}

TEST_F(CheatTest, AWrongPressHidesAnOpenOverlay) {
  tool->Open();
  PressSequence(0, 2);
  Press(WrongButton(2));
  EXPECT_FALSE(tool->isShow);
}

TEST_F(CheatTest, NeverCompletesWhenCheatsAreOff) {
  GameManager::Instance().GameConfigs().cheatEnabled = false;
  PressSequence(0, 10);
  EXPECT_LE(cheat->step, 1);
  EXPECT_FALSE(tool->isShow);
  PressSequence(0, 10);
  EXPECT_FALSE(tool->isShow);
}

TEST_F(CheatTest, ShowingThePanelAgainStartsOver) {
  PressSequence(0, 6);
  panel->SetActive(false);
  panel->SetActive(true);
  EXPECT_EQ(cheat->step, 0);
}

}  // namespace

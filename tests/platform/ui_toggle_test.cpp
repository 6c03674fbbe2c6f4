/*
 * Checks on/off toggles alone and in a group that keeps one of them on. Taps and calls from code
 * both go through the group, which switches the others off and may refuse to switch the last one
 * off. Each change is recorded as text in order, so the tests check the sequence of notices as
 * well as the final state.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Toggle.h"
#include "platform/ui/ToggleGroup.h"
#include "ui_fixture.h"

using namespace platform;

class ToggleTest : public UiFixture {
 protected:
  // Three tabs side by side in one group; `events` records "name:on/off".
  void MakeTabs() {
    Node& bar = engine().scene().CreateNode("Tabs");
    group_ = &bar.AddComponent<ToggleGroup>();
    const char* names[] = {"Battle", "Songs", "Settings"};
    for (int i = 0; i < 3; ++i) {
      // The centres are 180, 540 and 900 and the boxes 300 wide, so 60-unit gaps keep a tap from
      // touching two tabs.
      Node& n = MakeBox(names[i], {180.0f + 360 * i, 100, 0}, {300, 150}, &bar);
      Node& check = n.AddChild("On");
      Toggle& t = n.AddComponent<Toggle>();
      t.SetGraphic(&check);
      t.SetGroup(group_);
      std::string name = names[i];
      t.onValueChanged.Add([this, name](bool on) { events_.push_back(name + (on ? ":on" : ":off")); });
      tabs_.push_back(&t);
    }
  }
  Vec2 TabAt(int i) const { return {180.0f + 360 * i, 100}; }

  ToggleGroup* group_ = nullptr;
  std::vector<Toggle*> tabs_;
  std::vector<std::string> events_;
};

TEST_F(ToggleTest, GroupKeepsOneOnAndTheOneOnStaysOnWhenClickedAgain) {
  MakeTabs();
  Tap(TabAt(1));
  EXPECT_TRUE(tabs_[1]->isOn());
  EXPECT_TRUE(tabs_[1]->graphic()->activeSelf());
  EXPECT_FALSE(tabs_[0]->graphic()->activeSelf());
  Tap(TabAt(2));
  // The old tab reports off before the new one reports on. The first tap gives no off event, as no
  // tab was on.
  EXPECT_EQ(events_, (std::vector<std::string>{"Songs:on", "Songs:off", "Settings:on"}));
  EXPECT_EQ(group_->ActiveToggle(), tabs_[2]);
  EXPECT_FALSE(tabs_[1]->graphic()->activeSelf());
  events_.clear();
  // The tap is refused, not undone afterwards, so no off and on pair shows up in the events.
  Tap(TabAt(2));
  EXPECT_TRUE(tabs_[2]->isOn());
  EXPECT_TRUE(events_.empty());
  tabs_[2]->SetIsOn(false);  // from code too
  EXPECT_TRUE(tabs_[2]->isOn());

  group_->SetAllowSwitchOff(true);
  Tap(TabAt(2));
  EXPECT_FALSE(group_->AnyTogglesOn());
  EXPECT_EQ(events_, std::vector<std::string>{"Settings:off"});
}

TEST_F(ToggleTest, CodeChangesFollowTheGroupWithOrWithoutNotice) {
  MakeTabs();
  tabs_[0]->SetIsOnWithoutNotify(true);
  // Setting quietly drops the notice but not the group rule: tab 0 still goes off, without an
  // event.
  tabs_[1]->SetIsOnWithoutNotify(true);
  EXPECT_FALSE(tabs_[0]->isOn());
  EXPECT_TRUE(events_.empty());
  tabs_[0]->SetIsOn(true);
  EXPECT_EQ(events_, (std::vector<std::string>{"Songs:off", "Battle:on"}));
  // This empties the group even though switching off by a tap is not allowed here.
  group_->SetAllTogglesOff(false);
  EXPECT_FALSE(group_->AnyTogglesOn());

  // A toggle that is on joining the group switches the others off.
  tabs_[0]->SetIsOnWithoutNotify(true);
  Node& extra = engine().scene().CreateNode("Extra");
  Toggle& loose = extra.AddComponent<Toggle>();
  // It is on before it joins, so joining itself has to settle which toggle stays on.
  loose.SetIsOn(true);
  loose.SetGroup(group_);
  EXPECT_FALSE(tabs_[0]->isOn());
  EXPECT_EQ(group_->toggles().size(), 4u);
  extra.Destroy();
  // A destroyed toggle leaves the group's list once the frame has run. It was the one that was on,
  // and the group does not pick another in its place.
  StepFrames(1);
  EXPECT_EQ(group_->toggles().size(), 3u);
  EXPECT_EQ(group_->ActiveToggle(), nullptr);
}

TEST_F(ToggleTest, LooseToggleFlipsAndADisabledOneDoesNot) {
  Node& n = MakeBox("Sound", {540, 960, 0}, {200, 100});
  Toggle& t = n.AddComponent<Toggle>();
  Tap({540, 960});
  EXPECT_TRUE(t.isOn());
  Tap({540, 960});
  EXPECT_FALSE(t.isOn());
  t.SetInteractable(false);
  Tap({540, 960});
  EXPECT_FALSE(t.isOn());
}

// The settings of a desktop player: volume sliders kept and applied at once, and the lane keys
// chosen key by key with repeats and the game's own keys refused.
#include <gtest/gtest.h>

#include "app/audio/AudioEffect.h"
#include "app/audio/VolumeSettings.h"
#include "app/input/LaneKeyMap.h"
#include "panels_fixture.h"
#include "platform/audio/MusicPlayer.h"
#include "platform/core/KeyNames.h"
#include "platform/render/Label.h"
#include "platform/storage/Preferences.h"
#include "platform/ui/Slider.h"
#include "ui/screens/SettingsInputRows.h"

namespace panels_test {
namespace {

using platform::Key;
using Vellora::KeyRush::LaneKeyMap;
using Vellora::KeyRush::LaneKeysRow;
using Vellora::KeyRush::VolumeSettings;

// Opens the settings panel before each test and supplies raw touch and key input. Keys() reads the
// stored lane map while Shown() reads the caption on screen, so a test can tell a change that was
// saved from one that was only drawn.
class InputSettingsTest : public HomeFixture {
 protected:
  void SetUp() override {
    HomeFixture::SetUp();
    CloseAllPopups();
    ShowPanel(GroupHomeSceneType::SettingUI);
  }
  // A press on the slider's track at `share` of its width.
  void TapSlider(const std::string& path, float share) {
    platform::Node& n = HomeNode(path);
    platform::Camera* camera = stack().GetScene("Music_")->GetComponentInChildren<platform::Camera>(true);
    // The track is taken as 300 units wide and centred on the node: a share of 0.25 lands 75 units
    // left of the centre, 0.6 lands 30 to the right.
    const platform::Vec3 at = n.position() + platform::Vec3{(share - 0.5f) * 300, 0, 0};
    const platform::Vec2 p = camera->WorldToScreenPoint({at.x, at.y, 0}).xy();
    // Press and release go in at the same point but on separate frames, so the interface sees a
    // touch that begins and then ends.
    game().input().PushTouch(7, p, platform::TouchPhase::Began);
    Frames(1);
    game().input().PushTouch(7, p, platform::TouchPhase::Ended);
    Frames(1);
  }
  void Press(Key key) {
    game().input().PushKey(key, true);
    Frames(1);
    game().input().PushKey(key, false);
    Frames(1);
  }
  // Joins the key names in lane order with nothing between them, so D, F, J and K read as "DFJK".
  std::string Keys() {
    std::string s;
    for (Key k : LaneKeyMap::Keys()) s += platform::KeyName(k);
    return s;
  }
  // Lanes count from 0 here, but the row's messages count from 1: J sits at index 2 and is
  // reported as lane 3's key.
  std::string Shown(int lane) {
    return HomeNode("SettingUI/compTable/LaneKeys/btnLaneKey" + std::to_string(lane) + "/Caption")
        .GetComponent<platform::Label>()
        ->text();
  }
};

TEST_F(InputSettingsTest, VolumesAreKeptAndAppliedAtOnce) {
  EXPECT_EQ(VolumeSettings::Music(), 100);
  TapSlider("SettingUI/compTable/Music/MusicVolume", 0.25f);
  EXPECT_EQ(VolumeSettings::Music(), 25);
  EXPECT_EQ(HomeNode("SettingUI/compTable/Music/lbVolume").GetComponent<platform::Label>()->text(), "25");
  EXPECT_FLOAT_EQ(game().musicPlayer().Volume(), 0.25f) << "the song player follows at once";
  // Menu music has a factor of its own, so the output gets 0.3 × 0.25 = 0.075 and not the bare
  // setting.
  EXPECT_NEAR(Audio().MusicVolume(), 0.3f * 0.25f, 1e-4) << "and so does the menu music playing now";

  TapSlider("SettingUI/compTable/Sound/EffectsVolume", 0.6f);
  EXPECT_EQ(VolumeSettings::Effects(), 60);
  // Clearing the record first makes the last call below the button sound's own.
  Audio().ClearCalls();
  Vellora::Utils::AudioEffect::Instance().PlayButtonSoundEffect();
  ASSERT_FALSE(Audio().Calls().empty());
  EXPECT_FLOAT_EQ(Audio().Calls().back().volume, 0.6f);

  // Kept across launches; a damaged value reads as the nearest allowed one.
  RebootHome();
  EXPECT_EQ(VolumeSettings::Music(), 25);
  EXPECT_EQ(VolumeSettings::Effects(), 60);
  // Writing the preference directly goes round the slider; 900 then reads as 100, which shows that
  // the limit is applied on reading.
  game().preferences().SetInt(VolumeSettings::kMusicKey, 900);
  EXPECT_EQ(VolumeSettings::Music(), 100);
}

TEST_F(InputSettingsTest, LaneKeysAreChosenOneByOneAndARepeatOrAGameKeyIsRefused) {
  // The index only dereferences the component pointer. This reference and the caption's belong to
  // the home screen booted in SetUp, so nothing after RebootHome may use them.
  auto& row = HomeNode("SettingUI/compTable/LaneKeys").GetComponent<LaneKeysRow>()[0];
  EXPECT_EQ(Keys(), "DFJK");
  EXPECT_EQ(Shown(0), "D");
  Tap("Music_", HomeNode("SettingUI/compTable/LaneKeys/btnLaneKey0"));
  EXPECT_EQ(row.choosing(), 0);
  EXPECT_EQ(Shown(0), "?");
  const platform::Label& caption =
      *HomeNode("SettingUI/compTable/LaneKeys/Caption").GetComponent<platform::Label>();
  Press(Key::J);  // lane 3's
  EXPECT_EQ(row.lastRefusal(), LaneKeyMap::Refusal::Taken);
  EXPECT_EQ(caption.text(), "J is lane 3's key") << "the row says why";
  EXPECT_EQ(row.choosing(), 0) << "still waiting for a key";
  Press(Key::Space);  // the pause key
  EXPECT_EQ(row.lastRefusal(), LaneKeyMap::Refusal::Reserved);
  EXPECT_EQ(caption.text(), "Space is kept for the game");
  // The extra tenth of a second is six frames at 60 a second, a margin past the moment the refusal
  // message expires.
  Frames(static_cast<int>((LaneKeysRow::kRefusedSeconds + 0.1f) * 60));
  EXPECT_EQ(caption.text(), "Lane keys") << "and then its own caption again";
  Press(Key::A);
  // -1 means that no lane is waiting for a key; an accepted key ends the choice, where the refused
  // ones left it open.
  EXPECT_EQ(row.choosing(), -1);
  EXPECT_EQ(Keys(), "AFJK");
  EXPECT_EQ(Shown(0), "A");

  // Escape leaves the lane as it was, and the panel stays.
  Tap("Music_", HomeNode("SettingUI/compTable/LaneKeys/btnLaneKey3"));
  BackKey();
  EXPECT_EQ(row.choosing(), -1);
  EXPECT_EQ(Keys(), "AFJK");
  EXPECT_EQ(GroupHomeSceneManager::Instance().currentPanel, GroupHomeSceneType::SettingUI);

  RebootHome();
  EXPECT_EQ(Keys(), "AFJK") << "kept in the preferences";
  // The entry holds one key name per lane, in lane order. The repeated A discards all of it, so
  // even the valid J and K come from the default.
  game().preferences().SetString(LaneKeyMap::kPrefKey, "A,A,J,K");
  EXPECT_EQ(Keys(), "DFJK") << "a damaged entry reads as the default";
  // A valid entry that differs from the default gives the reset button something to undo, and the
  // panel must be opened again since the reboot.
  game().preferences().SetString(LaneKeyMap::kPrefKey, "A,F,J,K");
  ShowPanel(GroupHomeSceneType::SettingUI);
  Tap("Music_", HomeNode("SettingUI/compTable/LaneKeys/btnLaneKeysReset"));
  EXPECT_EQ(Keys(), "DFJK");
}

}  // namespace
}  // namespace panels_test

/*
 * Drives the battle panel of the booted home screen: the last song it offers, its rows of songs,
 * play at once or after a rewarded video, the diamond video and the panel's slide. SetUp boots to
 * home and opens the panel, so a test that writes the last-song preference has to open the panel
 * again before looking at the buttons. Taps go to nodes of the "Music_" and "Menu" scenes, and
 * results are read back from the session data, the profile, the analytics events, the popup stack
 * and the recorded audio.
 */
#include <gtest/gtest.h>

#include "app/audio/AudioEffect.h"
#include "app/audio/GameSounds.h"
#include "app/data/GameManager.h"
#include "panels_fixture.h"
#include "platform/render/Label.h"
#include "platform/storage/Preferences.h"
#include "platform/ui/Animation.h"
#include "profile/profile/ProfileHelper.h"
#include "profile/songs/SongManager.h"
#include "ui/screens/HomePanels.h"
#include "ui/screens/SongListView.h"

namespace {

using namespace panels_test;
using Vellora::Utils::ProfileHelper;

constexpr const char* kLastSong = "LastSongIDPlayed";

class PanelsBattleTest : public HomeFixture {
 protected:
  void SetUp() override {
    HomeFixture::SetUp();
    ShowPanel(GroupHomeSceneType::BattleHome);
  }
  BattleHomeController& Battle() { return Panel<BattleHomeController>("BattleHome"); }
  // Shows the panel again, as a player coming back to it.
  void ReturnToBattle() {
    // Passing through the song list makes the second call a real change of panel, so the battle
    // panel is shown afresh with the preferences just written.
    ShowPanel(GroupHomeSceneType::SongList);
    ShowPanel(GroupHomeSceneType::BattleHome);
  }
  // Searches the whole catalogue by ID and gives null for an unknown one, so a caller that reads a
  // field must pass an ID the catalogue holds.
  SongPtr Song(int id) {
    for (const SongPtr& song : GameManager::Instance().StoreData()->listAllSongs)
      if (song->ID == id) return song;
    return nullptr;
  }
  SessionDataModel& Session() { return GameManager::Instance().SessionData(); }
  // The limit is 900 frames, 15 seconds at 60 a second, against videos the fixture cuts to 0.3
  // seconds.
  bool WaitForVideo(const std::function<bool()>& done) { return Until(done, 900); }
};

TEST_F(PanelsBattleTest, TheLastSongIsOfferedWithTheButtonItsPriceCallsFor) {
  const auto& all = GameManager::Instance().StoreData()->listAllSongs;
  struct Case {
    std::optional<int> stored;
    int offered;
    bool afterVideo;
  };
  // 6 is played after videos; 999 has left the catalogue.
  const Case cases[] = {{std::nullopt, 1, false}, {2, 2, false}, {6, 6, true}, {999, all.front()->ID, false}};
  // With nothing stored song 1 is offered; a stored 6 brings the video button; 999 matches no
  // song, so the first one in the catalogue is offered with the free button.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored.value_or(-1));
    if (c.stored)
      game().preferences().SetInt(kLastSong, *c.stored);
    else
      game().preferences().DeleteKey(kLastSong);
    ReturnToBattle();
    ASSERT_TRUE(Battle().lastSongPlayed);
    EXPECT_EQ(Battle().lastSongPlayed->ID, c.offered);
    EXPECT_EQ(Battle().lbLastSongName->text(), Song(c.offered)->name);
    EXPECT_EQ(Battle().btnPlayAds->activeSelf(), c.afterVideo);
    EXPECT_EQ(Battle().btnPlayFree->activeSelf(), !c.afterVideo);
  }
}

TEST_F(PanelsBattleTest, RowsShowTheTemplateSongsAndHideOneWhoseSongIsGone) {
  BattleHomeController& battle = Battle();
  // The loops below index the views by position in the ID lists, so unequal sizes must stop the
  // test here.
  ASSERT_EQ(battle.listItemViewFree.size(), battle.idFree.size());
  ASSERT_EQ(battle.listItemViewPremium.size(), battle.idPremium.size());
  for (size_t i = 0; i < battle.idFree.size(); ++i)
    EXPECT_EQ(battle.listItemViewFree[i]->Song(), Song(battle.idFree[i]));
  for (size_t i = 0; i < battle.idPremium.size(); ++i) {
    EXPECT_EQ(battle.listItemViewPremium[i]->Song(), Song(battle.idPremium[i]));
    EXPECT_GT(battle.listItemViewPremium[i]->Song()->pricePrimary, 0);
  }

  // Init binds the rows again from the ID lists. An ID without a song hides its own row and logs
  // an error, while the first row stays visible.
  battle.idFree.back() = 999;
  battle.Init();
  EXPECT_FALSE(battle.listItemViewFree.back()->node().activeSelf());
  EXPECT_TRUE(battle.listItemViewFree.front()->node().activeSelf());
  EXPECT_TRUE(log().Contains("ERROR: GetSongDataModelById() = NULL , BattleHomeController"));
}

TEST_F(PanelsBattleTest, PlayStartsTheLastSongFromHome) {
  game().preferences().SetInt(kLastSong, 3);
  ReturnToBattle();
  Tap("Music_", *Battle().btnPlayFree);
  EXPECT_EQ(Session().song, Song(3));
  EXPECT_EQ(SceneManager::Instance().CurrentScene(), ProjectConstants::Scenes::OnManager);
  const auto clicks = Events("Single Play Clicked");
  // The event is indexed next, so its presence has to be asserted and not just expected.
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0][0].second, Vellora::Utils::AnalyticsValue(std::string("HOME")));
}

TEST_F(PanelsBattleTest, ASongPlayedAfterAVideoStartsInNormalModeOnceTheVideoIsWatched) {
  game().preferences().SetInt(kLastSong, 6);
  ReturnToBattle();
  // Endless is switched on first so that the final check proves the start turned it off, and does
  // not merely see a default.
  Session().endless = true;
  Tap("Music_", *Battle().btnPlayAds);
  EXPECT_EQ(Session().song, nullptr);  // not before the video
  ASSERT_TRUE(WaitForVideo([this] { return Session().song != nullptr; }));
  EXPECT_EQ(Session().song, Song(6));
  EXPECT_FALSE(Session().endless);
}

TEST_F(PanelsBattleTest, NoVideoMeansANoticeAndNoPlay) {
  // The network loads a video ahead of use: it must have none from the start.
  RestartEngine();
  // This second boot does not pass through the class's SetUp, so the preference is written and the
  // panel opened by hand afterwards.
  BootHome(platform::AdFill::Never);
  game().preferences().SetInt(kLastSong, 6);
  ShowPanel(GroupHomeSceneType::BattleHome);
  Tap("Music_", *Battle().btnPlayAds);
  ASSERT_TRUE(WaitForVideo([this] { return FrontPopup() == "Notice"; }));
  BackKey();
  EXPECT_EQ(FrontPopup(), "");
  EXPECT_EQ(Session().song, nullptr);
  EXPECT_EQ(Vellora::Utils::SongManager::Instance().LoadingSong, false);
}

TEST_F(PanelsBattleTest, TheDiamondVideoPaysThroughTheAdFrontAndRingsTheTill) {
  const int before = ProfileHelper::Instance().CurrentDiamond();
  Tap("Music_", HomeNode("BattleHome/LastSong/btnAdsForRuby"));
  // Waiting for any change, and checking the amount afterwards, makes a wrong reward fail on the
  // sum and not as a timeout.
  ASSERT_TRUE(WaitForVideo([&] { return ProfileHelper::Instance().CurrentDiamond() != before; }));
  EXPECT_EQ(ProfileHelper::Instance().CurrentDiamond(), before + GameManager::Instance().GameConfigs().videoAdsReward);
  const std::string clip = Audio().EffectClip(Vellora::Utils::AudioEffect::kFirstChannel);
  EXPECT_NE(clip.find(Vellora::Utils::GameSounds::kMoney), std::string::npos) << clip;
  Frames(5);
  // The literal 50 holds only while videoAdsReward is 50; changing the reward means changing this
  // line too.
  EXPECT_EQ(Menu().lbDiamond->text(), std::to_string(before + 50));
}

TEST_F(PanelsBattleTest, ThePanelSlidesInFromTheLeftAndOutToTheLeft) {
  auto* slide = HomeNode("BattleHome").GetComponent<platform::Animation>();
  EXPECT_EQ(slide->currentClip(), BattleHomeController::kShowTrigger);
  // A plain Tap is used because ShowPanel would run 40 frames more, and the test wants to look
  // while the panel is still on its way out.
  Tap("Menu", Menu().btns[1]->node());
  EXPECT_EQ(slide->currentClip(), BattleHomeController::kHideTrigger);
  Frames(4);
  EXPECT_LT(HomeNode("BattleHome").localPosition().x, 0);
}

}  // namespace

// The song list as a player uses it: buying, videos, today's free song, favourites, playing and
// coming back.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "panels_fixture.h"
#include "platform/core/WallClock.h"
#include "platform/render/Label.h"
#include "platform/render/Sprite.h"
#include "platform/storage/Preferences.h"
#include "platform/ui/ScrollList.h"
#include "profile/daily/DailyRewardManager.h"
#include "profile/lives/LivesManager.h"
#include "profile/profile/ProfileHelper.h"
#include "profile/songs/SongManager.h"
#include "ui/screens/SongListView.h"
#include "ui/screens/UiKit.h"
#include "ui/stack/SSController.h"

namespace {

using namespace panels_test;
using Vellora::Utils::LivesManager;
using Vellora::Utils::ProfileHelper;
using Vellora::Utils::SongManager;

// Stands in for the gameplay screen: it only keeps the song it was opened with.
class GameplayStandIn : public SSController {
 public:
  // Holds a pointer to the caller's vector, so the recorded songs outlast the screen. The vector
  // must outlive this component.
  explicit GameplayStandIn(std::vector<SongPtr>& opened) : opened_(&opened) {}
  void OnSet(const SceneData& data) override {
    // The pointer form of any_cast gives null on a type mismatch instead of throwing, so opening
    // the screen with other data records nothing.
    if (const SongPtr* song = std::any_cast<SongPtr>(&data)) opened_->push_back(*song);
  }

 private:
  std::vector<SongPtr>* opened_;
};

class SongListActionsTest : public HomeFixture {
 protected:
  void SetUp() override {
    HomeFixture::SetUp();
    RegisterGameplay();
    Frames(120);  // the ad network loads its first video
  }
  void RegisterGameplay() {
    game().scene().RegisterScreen("OnManager",
                                  [this](platform::Node& root) { root.AddComponent<GameplayStandIn>(played); });
  }
  // A launch at `now` with `freeSong` as the stored free-song record.
  void LaunchAt(const char* now, const std::string& freeSong, platform::AdFill fill = platform::AdFill::Always) {
    // The order matters: the engine restarts, the leftovers of the earlier launch are cleared, and
    // the free-song record is stored before GameBoot so that the launch can find it.
    RestartEngine();
    log().Clear();
    played.clear();
    if (!freeSong.empty()) game().preferences().SetString(Vellora::Utils::DailyRewardManager::FREE_SONG_LIMITED_TIME, freeSong);
    GameBoot(game(), {.offline = true,
                      .now = platform::WallClock::ParseLocal(now),
                      .services = {.adFill = fill, .autoCloseAds = true}});
    // A failed ASSERT here leaves this helper only; the calling test carries on with its next
    // line.
    ASSERT_TRUE(BootToHome());
    if (platform::LocalAdNetwork* network = platform::LocalAdNetwork::Current())
      network->settings().rewardedSeconds = kVideoSeconds;
    // Popups that open shortly after the boot get these frames to appear, so that closing them
    // clears the way for taps on the list.
    Frames(30);
    CloseAllPopups();
    RegisterGameplay();
    Frames(120);
  }

  SongListSceneController& Songs() {
    return *stack().GetScene("Music_")->GetComponentInChildren<SongListSceneController>(true);
  }
  // The enum value is the index into both lists and tabs, so those two must keep the order of
  // SongListType.
  SongListView& List(SongListType type) { return *Songs().lists[static_cast<size_t>(type)]; }
  void ShowTab(SongListType type) {
    Tap("Music_", Songs().tabs[static_cast<size_t>(type)]->node());
    Frames(2);
  }
  // The row showing the song, on the tab shown.
  SongItemView& Row(const std::string& storeID) {
    // Searches the current tab only, so a test has to show the right tab first. A song can be in
    // the list and still have no row view, in which case the search ends in the failure below.
    SongListView& list = List(Songs().CurrentTab());
    for (int i = 0; i < static_cast<int>(list.Songs().size()); ++i)
      if (list.Songs()[static_cast<size_t>(i)]->storeID == storeID)
        if (SongItemView* row = list.RowView(i)) return *row;
    // The failure is recorded without stopping the test, and the first row is returned because a
    // reference has to refer to something.
    ADD_FAILURE() << storeID << " is not in view";
    return *list.RowView(0);
  }
  // The member pointer picks which part of the row to tap, so one helper serves the price tag,
  // heart, play and video buttons. A hidden part fails the test instead of being tapped.
  void TapRow(const std::string& storeID, platform::Node* SongItemView::*part) {
    platform::Node* node = Row(storeID).*part;
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(node->activeInHierarchy()) << storeID;
    Tap("Music_", *node);
    Frames(2);
  }
  // Back from a run to the song list, as gameplay's way home does it.
  void BackHome() {
    SceneManager::Instance().OpenScene(ProjectConstants::Scenes::Music_, GroupHomeSceneType::SongList);
    ASSERT_TRUE(Until([this] { return AtHome(); }));
    Frames(2);
  }
  // Waiting for the stack to be idle as well means the change of screen has finished, not just
  // begun.
  bool InRun() { return stack().CurrentScreen() == "OnManager" && !stack().IsBusy(); }
  static SongPtr Find(const std::string& storeID) {
    return SongManager::FindSong(storeID, GameManager::Instance().StoreData()->listAllSongs);
  }
  // Null counts as not shown, so an EXPECT_FALSE on this also passes for a part that does not
  // exist.
  static bool Shown(const platform::Node* n) { return n && n->activeInHierarchy(); }
  // Gathers the "place" value of each logged event of that name, in log order. Comparing the whole
  // list therefore checks how often the event was logged as well as where.
  std::vector<std::string> Places(const std::string& event) {
    std::vector<std::string> places;
    for (const auto& entries : Events(event))
      for (const auto& [key, value] : entries)
        if (key == "place") places.push_back(std::get<std::string>(value));
    return places;
  }
  static ProfileHelper& Profile() { return ProfileHelper::Instance(); }
  SessionDataModel& Session() { return GameManager::Instance().SessionData(); }

  std::vector<SongPtr> played;
};

TEST_F(SongListActionsTest, APriceTagAsksBeforeItBuysAndOpensTheShopWithoutEnoughDiamonds) {
  ShowTab(SongListType::Premium);
  // The song costs 150, so 100 diamonds are too few: the shop opens in place of the question and
  // the balance stays as it was.
  Profile().SetCurrentDiamond(100);
  TapRow("kr_fur_elise", &SongItemView::priceTag);  // 150 diamonds
  Frames(30);
  EXPECT_EQ(FrontPopup(), "Shop");
  EXPECT_EQ(Profile().CurrentDiamond(), 100);
  EXPECT_FALSE(Shown(Row("kr_fur_elise").playButton));
  CloseAllPopups();

  // Enough diamonds: the question first, with the price and what the player has. Cancel and the
  // back key spend nothing.
  Profile().SetCurrentDiamond(250);
  for (const bool backKey : {false, true}) {
    SCOPED_TRACE(backKey ? "back key" : "cancel");
    TapRow("kr_fur_elise", &SongItemView::priceTag);
    // The popup must have finished opening before it is tapped or sent a key.
    ASSERT_TRUE(Until([this] { return FrontPopup() == "BuySong" && !stack().IsBusy(); }));
    platform::Node* popup = stack().GetScene("BuySong");
    EXPECT_EQ(popup->Find("Motion/Card/lbMessage")->GetComponent<platform::Label>()->text(),
              "Unlock " + Find("kr_fur_elise")->name + " for 150 diamonds?");
    EXPECT_EQ(popup->Find("Motion/Card/lbHave")->GetComponent<platform::Label>()->text(), "You have 250 diamonds.");
    if (backKey) {
      // Press and release go in separate frames, so the game sees the key held for one frame.
      game().input().PushKey(platform::Key::Escape, true);
      Frames(1);
      game().input().PushKey(platform::Key::Escape, false);
      Frames(1);
    } else {
      Tap("BuySong", *popup->Find("Motion/Card/btnCancel"));
    }
    ASSERT_TRUE(Until([this] { return FrontPopup().empty() && !stack().IsBusy(); }));
    EXPECT_EQ(Profile().CurrentDiamond(), 250);
    EXPECT_FALSE(SongManager::Instance().IsBought(Find("kr_fur_elise")));
    Frames(30);
  }

  TapRow("kr_fur_elise", &SongItemView::priceTag);
  ASSERT_TRUE(Until([this] { return FrontPopup() == "BuySong" && !stack().IsBusy(); }));
  Tap("BuySong", *stack().GetScene("BuySong")->Find("Motion/Card/btnBuy"));
  Frames(30);
  EXPECT_EQ(FrontPopup(), "");
  // 250 less the price of 150 leaves 100, and the menu's diamond label has to follow.
  EXPECT_EQ(Profile().CurrentDiamond(), 100);
  EXPECT_TRUE(SongManager::Instance().IsBought(Find("kr_fur_elise")));
  SongItemView& row = Row("kr_fur_elise");
  EXPECT_TRUE(Shown(row.playButton));
  EXPECT_TRUE(Shown(row.records));
  EXPECT_TRUE(Shown(row.favoriteButton));
  EXPECT_FALSE(Shown(row.lockBackground));
  // Owned now: no price any more.
  EXPECT_EQ(row.lbPrice->text(), "Owned");
  EXPECT_FALSE(Shown(row.priceIcon));
  EXPECT_EQ(Menu().lbDiamond->text(), "100");
  // The tag has been tapped four times by now: once for the shop, twice for a refused question and
  // once to buy. Only the purchase is logged.
  EXPECT_EQ(Places("Premium song purchase"), std::vector<std::string>{"SongList Premium"});

  // The tag of a bought song is only a mark: no question, nothing spent.
  TapRow("kr_fur_elise", &SongItemView::priceTag);
  Frames(30);
  EXPECT_EQ(FrontPopup(), "");
  EXPECT_EQ(Profile().CurrentDiamond(), 100);
}

TEST_F(SongListActionsTest, AVideoGivesASongItsPlaysAndStartsItAtOnce) {
  // Switched on beforehand so that the check below proves the play turns endless mode off.
  Session().endless = true;
  TapRow("kr_jingle_bells", &SongItemView::watchVideoButton);  // two plays a video
  EXPECT_TRUE(played.empty());  // not before the video
  ASSERT_TRUE(Until([this] { return InRun(); }, 900));
  ASSERT_EQ(played.size(), 1u);
  EXPECT_EQ(played[0], Find("kr_jingle_bells"));
  EXPECT_FALSE(Session().endless);
  EXPECT_EQ(Places("Single Play Clicked"), std::vector<std::string>{"SongList Premium"});
  // The record is the store ID, the plays left and a trailing space. It still says 2 during the
  // run, so starting the song has not used up a play.
  EXPECT_EQ(game().preferences().GetString(SongManager::kTriesPreference), "kr_jingle_bells 2 ");
  EXPECT_TRUE(LivesManager::Instance().IsNextPlayFree());

  BackHome();
  SongItemView& row = Row("kr_jingle_bells");
  EXPECT_TRUE(Shown(row.playButton));
  EXPECT_FALSE(Shown(row.watchVideoButton));
  EXPECT_TRUE(Shown(&row.lbTries->node()));
  EXPECT_EQ(row.lbTries->text(), "2 plays left");
  EXPECT_TRUE(Shown(Songs().newTriesIndicator));
  EXPECT_EQ(Songs().lbNewTries->text(), "2");

  // Another video by the tag, once the network has loaded the next: two more plays.
  Frames(120);
  TapRow("kr_jingle_bells", &SongItemView::priceTag);
  ASSERT_TRUE(Until([this] { return InRun(); }, 900));
  EXPECT_EQ(game().preferences().GetString(SongManager::kTriesPreference), "kr_jingle_bells 4 ");
  BackHome();
  EXPECT_EQ(Row("kr_jingle_bells").lbTries->text(), "4 plays left");
}

TEST_F(SongListActionsTest, NoVideoGrantsNoPlays) {
  // How ads are filled is chosen at boot, so this case needs a launch of its own.
  LaunchAt("2026-03-10 12:00:00", "", platform::AdFill::Never);
  TapRow("kr_jingle_bells", &SongItemView::watchVideoButton);
  ASSERT_TRUE(Until([this] { return FrontPopup() == "Notice"; }, 900));
  BackKey();
  EXPECT_TRUE(played.empty());
  EXPECT_EQ(SongManager::Instance().PlayTimesRemaining(Find("kr_jingle_bells")), 0);
  EXPECT_TRUE(Shown(Row("kr_jingle_bells").watchVideoButton));
  EXPECT_FALSE(Shown(Songs().newTriesIndicator));
}

// The stored record joins a start time, a store ID and a length in seconds. Starting at 11:00:10
// and lasting 3600 seconds, the period ends at 12:00:10.
TEST_F(SongListActionsTest, TodaysFreeSongPlaysUntilItsTimeRunsOut) {
  // Ten seconds of the free period are left at noon.
  LaunchAt("2026-03-10 12:00:00", "2026-03-10 11:00:10_kr_fur_elise_3600");
  ShowTab(SongListType::Premium);
  SongItemView& row = Row("kr_fur_elise");
  EXPECT_TRUE(row.InFreePeriod());
  EXPECT_TRUE(Shown(row.playButton));
  EXPECT_TRUE(Shown(row.freeTag));
  EXPECT_FALSE(Shown(row.priceTag));
  EXPECT_FALSE(Shown(row.lockBackground));
  const std::string text = row.lbFreeTime->text();
  // A second may already have been counted off since the row appeared, so both texts are accepted.
  EXPECT_TRUE(text == "Free for 00:10" || text == "Free for 00:09") << text;
  EXPECT_TRUE(row.ExpiringSoon());
  EXPECT_EQ(row.freeTagFace->color(), UiPalette::kOrange);
  // Just over one second at 60 frames a second, enough for the countdown text to change.
  Frames(62);
  EXPECT_NE(row.lbFreeTime->text(), text);

  // Time passes on the clock and on the row alike: the song locks again.
  game().clock().Advance(std::chrono::seconds(11));
  Frames(60 * 11);
  EXPECT_FALSE(row.InFreePeriod());
  EXPECT_FALSE(Shown(row.playButton));
  EXPECT_FALSE(Shown(row.freeTag));
  EXPECT_TRUE(Shown(row.lockBackground));
  EXPECT_EQ(row.lbPrice->text(), "x 150");
}

TEST_F(SongListActionsTest, TodaysFreeSongStartsFromItsRow) {
  // 11:00:00 plus 7200 seconds is 13:00:00, so a full hour is left at noon and the row must not
  // warn that time is short.
  LaunchAt("2026-03-10 12:00:00", "2026-03-10 11:00:00_kr_fur_elise_7200");
  ShowTab(SongListType::Premium);
  EXPECT_FALSE(Row("kr_fur_elise").ExpiringSoon());
  TapRow("kr_fur_elise", &SongItemView::playButton);
  ASSERT_TRUE(Until([this] { return InRun(); }));
  ASSERT_EQ(played.size(), 1u);
  EXPECT_EQ(played[0], Find("kr_fur_elise"));
  // Playing during the free period must not leave the song owned.
  EXPECT_FALSE(SongManager::Instance().IsBought(Find("kr_fur_elise")));
}

TEST_F(SongListActionsTest, HeartsKeepFavouritesTheNewestFirstAndTheThirdAsksForARating) {
  TapRow("kr_ode_to_joy", &SongItemView::favoriteButton);
  TapRow("kr_frere_jacques", &SongItemView::favoriteButton);
  EXPECT_TRUE(Row("kr_ode_to_joy").FavoriteShown());
  EXPECT_TRUE(Shown(Row("kr_ode_to_joy").favoriteOn));
  EXPECT_FALSE(Shown(Row("kr_twinkle").favoriteOn));
  EXPECT_EQ(Events("Song Favorite True").size(), 2u);

  ShowTab(SongListType::Favorite);
  SongListView& favourites = List(SongListType::Favorite);
  ASSERT_EQ(favourites.Songs().size(), 2u);
  EXPECT_EQ(favourites.Songs()[0]->storeID, "kr_frere_jacques");
  EXPECT_EQ(favourites.Songs()[1]->storeID, "kr_ode_to_joy");
  EXPECT_EQ(Row("kr_frere_jacques").lbNumber->text(), "1");

  // Taken off on the favourites tab, the song leaves it when the tab shows again.
  TapRow("kr_ode_to_joy", &SongItemView::favoriteButton);
  // The row can still be found here, so taking the heart off changes its mark without removing it
  // from the open tab.
  EXPECT_FALSE(Row("kr_ode_to_joy").FavoriteShown());
  EXPECT_EQ(Events("Song Favorite False").size(), 1u);
  ShowTab(SongListType::Normal);
  TapRow("kr_twinkle", &SongItemView::favoriteButton);
  TapRow("kr_jingle_bells", &SongItemView::favoriteButton);  // a song played after videos has its heart too
  Frames(30);
  // Two hearts were set, one was taken off and two more were added, so three songs are favourites
  // when the rating popup is checked.
  EXPECT_EQ(FrontPopup(), "Rate1");
  CloseAllPopups();
  ShowTab(SongListType::Favorite);
  // The order is Jingle Bells, Twinkle, Frere Jacques, the latest heart first. Ode to Joy is gone
  // now that the tab has been shown again.
  ASSERT_EQ(favourites.Songs().size(), 3u);
  EXPECT_EQ(favourites.Songs()[0]->storeID, "kr_jingle_bells");
  EXPECT_EQ(favourites.Songs()[2]->storeID, "kr_frere_jacques");
}

TEST_F(SongListActionsTest, ThePremiumAndFavouriteListsEndWithAnEmptySlot) {
  const size_t premium = GameManager::Instance().StoreData()->listPremiumSongs.size();
  // The normal list has exactly one slot per song, in contrast to the extra slot checked on the
  // premium list.
  EXPECT_EQ(List(SongListType::Normal).SlotCount(),
            static_cast<int>(GameManager::Instance().StoreData()->listNormalSongs.size()));
  ShowTab(SongListType::Premium);
  SongListView& list = List(SongListType::Premium);
  ASSERT_EQ(list.Songs().size(), premium);
  EXPECT_EQ(list.list->itemCount(), static_cast<int>(premium) + 1);
  EXPECT_TRUE(Shown(list.RowView(0)->content));
  // The padding is the last slot: scroll down to it.
  list.list->ScrollTo(static_cast<int>(premium));
  Frames(2);
  SongItemView* padding = list.RowView(static_cast<int>(premium));
  ASSERT_NE(padding, nullptr);
  // A padding row has no song, so code that walks the rows must expect a null Song().
  EXPECT_EQ(padding->Song(), nullptr);
  EXPECT_FALSE(Shown(padding->content));
}

TEST_F(SongListActionsTest, ARunLeftForTheSongListDoesNotBlockTheNextPlay) {
  // With no lives at all, both runs must still start, and the count must still be zero at the end.
  Profile().SetCurrentLife(0);  // lives are not asked for
  TapRow("kr_ode_to_joy", &SongItemView::playButton);
  ASSERT_TRUE(Until([this] { return InRun(); }));
  // The flag stays set while the run is open and must be cleared on the way back, or the next play
  // would be refused.
  EXPECT_TRUE(SongManager::Instance().LoadingSong);
  BackHome();
  EXPECT_FALSE(SongManager::Instance().LoadingSong);

  TapRow("kr_twinkle", &SongItemView::playButton);
  ASSERT_TRUE(Until([this] { return InRun(); }));
  ASSERT_EQ(played.size(), 2u);
  EXPECT_EQ(played[1], Find("kr_twinkle"));
  EXPECT_EQ(Places("Single Play Clicked"), (std::vector<std::string>{"SongList", "SongList"}));
  EXPECT_EQ(Profile().CurrentLife(), 0);
}

TEST_F(SongListActionsTest, TheLastSongPlayedIsShownAndReplayedAndTheTabStaysChosen) {
  // Written straight to the preferences, so no run is needed first. The label and the replay below
  // show that 5 stands for Canon in D.
  game().preferences().SetInt("LastSongIDPlayed", 5);
  ShowTab(SongListType::Premium);
  // Leaving for another panel and returning makes the list show itself again, which must refresh
  // the label and keep the chosen tab.
  ShowPanel(GroupHomeSceneType::BattleHome);
  ShowPanel(GroupHomeSceneType::SongList);
  EXPECT_EQ(Songs().lbLastSong->text(), "Last played: Canon in D");
  EXPECT_EQ(Songs().CurrentTab(), SongListType::Premium);

  Tap("Music_", *Songs().btnReplay);
  ASSERT_TRUE(Until([this] { return InRun(); }));
  ASSERT_EQ(played.size(), 1u);
  EXPECT_EQ(played[0], Find("kr_canon_in_d"));
  // The replay is logged as "SongList" even though the Premium tab is showing.
  EXPECT_EQ(Places("Single Play Clicked"), std::vector<std::string>{"SongList"});

  BackHome();
  EXPECT_EQ(Songs().CurrentTab(), SongListType::Premium);
  EXPECT_TRUE(Shown(&List(SongListType::Premium).node()));
  EXPECT_FALSE(Shown(&List(SongListType::Normal).node()));
  // Index 1 is the Premium title, which must still have the selected colour after the run.
  EXPECT_EQ(Songs().tabTitles[1]->color(), UiPalette::kSelectedTab);
}

}  // namespace

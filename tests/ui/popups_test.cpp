/*
 * Opens the home screen's popups (shop, rating, notice, language and exit) and checks what they
 * show, what their buttons set off and how they close. A test opens a popup through the fixture,
 * sometimes with a record or a price, taps parts by their node path, and then looks at the front
 * of the popup stack along with the profile, preferences, analytics events and opened links. An
 * empty front name means that no popup is left. Opening and tapping each run 30 frames, so checks
 * after them see a settled stack.
 */
#include <gtest/gtest.h>

#include "app/ads/MessageBoxModel.h"
#include "app/audio/AudioEffect.h"
#include "app/audio/GameSounds.h"
#include "app/data/GameManager.h"
#include "panels_fixture.h"
#include "platform/render/Label.h"
#include "platform/storage/Preferences.h"
#include "profile/profile/ProfileHelper.h"
#include "profile/songs/SongManager.h"
#include "ui/popups/notice/NoticePopUp.h"
#include "ui/popups/rate/RatePopUp.h"
#include "ui/popups/shop/ShopPopUp.h"
#include "ui/screens/ExternalLinks.h"

namespace {

using namespace panels_test;
using Scenes = ProjectConstants::Scenes;
using Vellora::Utils::AnalyticsValue;
using Vellora::Utils::ProfileHelper;
using Vellora::Utils::SongManager;

class PopupsTest : public HomeFixture {
 protected:
  std::string LabelText(const std::string& popup, const std::string& path) {
    return PopupNode(popup, path).GetComponent<platform::Label>()->text();
  }
  // Naming std::string picks the string alternative of the value outright, so it compares equal to
  // the text parameters of the recorded events.
  static AnalyticsValue Str(const char* s) { return AnalyticsValue(std::string(s)); }
};

TEST_F(PopupsTest, TheShopsVideoPaysDiamondsThroughTheAdFront) {
  Frames(120);  // a video is loaded a moment after start-up
  const int before = ProfileHelper::Instance().CurrentDiamond();
  OpenPopup(Scenes::Shop);
  ASSERT_EQ(FrontPopup(), "Shop");
  ShopPopUp& shop = PopupController<ShopPopUp>("Shop");
  EXPECT_EQ(shop.lbDiamond->text(), std::to_string(before));
  EXPECT_EQ(LabelText("Shop", "Motion/Card/btnVideo/Caption"),
            "Watch a video for " + std::to_string(GameManager::Instance().GameConfigs().videoAdsReward) + " diamonds");

  TapPopup("Shop", "Motion/Card/btnVideo");
  const auto clicks = Events("Reward Video Button Clicked");
  ASSERT_EQ(clicks.size(), 1u);
  // The whole parameter list is compared, so an extra, missing or reordered entry fails too.
  EXPECT_EQ(clicks[0], (std::vector<Vellora::Utils::AnalyticsParameters::Entry>{{"place", Str("Shop")}, {"text", Str("")}}));
  const int paid = before + GameManager::Instance().GameConfigs().videoAdsReward;
  // The wait is on the label and not on the profile, which proves that an open shop refreshes its
  // own balance when the reward arrives.
  ASSERT_TRUE(Until([&] { return shop.lbDiamond->text() == std::to_string(paid); }, 900));
  EXPECT_EQ(ProfileHelper::Instance().CurrentDiamond(), paid);
  EXPECT_NE(Audio().EffectClip(Vellora::Utils::AudioEffect::kFirstChannel).find(Vellora::Utils::GameSounds::kMoney),
            std::string::npos);
  EXPECT_EQ(FrontPopup(), "Shop");  // another video may follow

  TapPopup("Shop", "Motion/Card/btnCloseShop");
  EXPECT_EQ(FrontPopup(), "");
}

TEST_F(PopupsTest, TheShopStopsSayingNotEnoughOnceAVideoPaidThePriceAskedFor) {
  Frames(120);
  const int before = ProfileHelper::Instance().CurrentDiamond();
  const int reward = GameManager::Instance().GameConfigs().videoAdsReward;
  // The price asked for is the balance plus one reward, so the shop opens short of it and a single
  // video closes the gap exactly.
  OpenPopup(Scenes::Shop, SceneData(int32_t{before + reward}));
  EXPECT_EQ(LabelText("Shop", "Motion/Card/lbMessage"), "Not enough diamonds.");
  TapPopup("Shop", "Motion/Card/btnVideo");
  ASSERT_TRUE(Until([&] { return ProfileHelper::Instance().CurrentDiamond() == before + reward; }, 900));
  // The loop above stops as soon as the profile changes; the message gets two more frames to
  // follow.
  Frames(2);
  EXPECT_EQ(LabelText("Shop", "Motion/Card/lbMessage"), "You have enough diamonds now.");
}

TEST_F(PopupsTest, NoVideoInTheShopShowsTheNoticeAndConfirmingReturnsToTheShop) {
  RestartEngine();
  BootHome(platform::AdFill::Never);
  OpenPopup(Scenes::Shop);
  TapPopup("Shop", "Motion/Card/btnVideo");
  // The tap leads to a notice on top of the shop. The shop stays in the stack beneath, which is
  // why confirming brings it back to the front.
  ASSERT_TRUE(Until([this] { return FrontPopup() == "Notice"; }, 300));
  Frames(30);
  EXPECT_EQ(LabelText("Notice", "Motion/Card/lbMessage"), Text("pu_rewardloadfailed_title"));
  EXPECT_EQ(LabelText("Notice", "Motion/Card/btnConfirm/Caption"), Text("pu_rewardloadfailed_btn_ok"));
  TapPopup("Notice", "Motion/Card/btnConfirm");
  EXPECT_EQ(FrontPopup(), "Shop");
}

TEST_F(PopupsTest, RatingPopupsReportTheRatingKeepItAndSendWarmOnesToTheStore) {
  struct Case {
    Scenes popup;
    int stars;
    bool toStore;
  };
  const Case cases[] = {{Scenes::Rate1, 2, false}, {Scenes::Rate1, 5, true}, {Scenes::Rate2, 3, false},
                        {Scenes::Rate2, 4, true}};
  // Opened links pile up over the cases, so this total does as well: 0 after the 2-star case, 1
  // after the 5, still 1 after the 3, and 2 after the 4. Event counts are instead compared with
  // those taken at the start of each case.
  size_t storeVisits = 0;
  for (const Case& c : cases) {
    const std::string name = ProjectConstants::ExtentionHelpers::GetName(c.popup);
    SCOPED_TRACE(name + " " + std::to_string(c.stars));
    const size_t submits = Events("Submit Rating").size();
    const size_t stores = Events("Goto Store Rating").size();
    OpenPopup(c.popup);
    ASSERT_EQ(FrontPopup(), name);
    // Nothing to submit before a star is picked.
    TapPopup(name, "Motion/Card/btnSubmit");
    // A submit without a star must leave the popup open and send no event.
    EXPECT_EQ(FrontPopup(), name);
    EXPECT_EQ(Events("Submit Rating").size(), submits);

    TapPopup(name, "Motion/Card/Stars/Star" + std::to_string(c.stars));
    EXPECT_EQ(PopupController<RatePopUp>(name).Rating(), c.stars);
    TapPopup(name, "Motion/Card/btnSubmit");
    EXPECT_EQ(FrontPopup(), "");
    ASSERT_EQ(Events("Submit Rating").size(), submits + 1);
    EXPECT_EQ(Events("Submit Rating").back()[0], (Vellora::Utils::AnalyticsParameters::Entry{"rating", c.stars}));
    // Four and five stars go on to the store, two and three do not; the rating itself is reported
    // and kept either way.
    EXPECT_EQ(Events("Goto Store Rating").size(), stores + (c.toStore ? 1 : 0));
    EXPECT_EQ(SongManager::Instance().GameRating(), c.stars);
    storeVisits += c.toStore;
    EXPECT_EQ(ExternalLinks::Instance().opened.size(), storeVisits);
  }
  EXPECT_EQ(ExternalLinks::Instance().opened.back(), GameManager::Instance().GameConfigs().storePageLink);
  // Each case overwrites the stored rating, so the 4 of the last one remains.
  EXPECT_EQ(game().preferences().GetInt(SongManager::kRatingPreference), 4);
}

TEST_F(PopupsTest, LaterLeavesTheRatingUnsetAndTheThirdFavouriteAsksAgain) {
  const auto& songs = GameManager::Instance().StoreData()->listNormalSongs;
  ASSERT_GE(songs.size(), 3u);
  // No frames run between the three calls, so the popup is looked for only once the third
  // favourite is set.
  for (int i = 0; i < 3; ++i) SongManager::Instance().SetFavorite(songs[static_cast<size_t>(i)], true);
  Frames(30);
  ASSERT_EQ(FrontPopup(), "Rate1");
  EXPECT_EQ(LabelText("Rate1", "Motion/Card/Title"), Text("pu_rate_title"));
  // A star is picked before leaving to show that Later drops the choice: no rating is stored and
  // no event sent.
  TapPopup("Rate1", "Motion/Card/Stars/Star4");
  TapPopup("Rate1", "Motion/Card/btnLater");
  EXPECT_EQ(FrontPopup(), "");
  EXPECT_EQ(SongManager::Instance().GameRating(), 0);
  EXPECT_TRUE(Events("Submit Rating").empty());

  // The next time it opens, no stars are picked.
  OpenPopup(Scenes::Rate1);
  EXPECT_EQ(PopupController<RatePopUp>("Rate1").Rating(), 0);
}

TEST_F(PopupsTest, TheNoticeShowsItsRecordAndConfirmingRunsTheActionOnce) {
  // The action counts into this variable by reference, and the same model serves two openings, so
  // the total goes from 1 to 2.
  int confirmed = 0;
  Vellora::Utils::MessageBoxModel model{"Hello there", "Got it", [&confirmed] { ++confirmed; }};
  OpenPopup(Scenes::Notice, model);
  ASSERT_EQ(FrontPopup(), "Notice");
  EXPECT_EQ(LabelText("Notice", "Motion/Card/lbMessage"), "Hello there");
  EXPECT_EQ(LabelText("Notice", "Motion/Card/btnConfirm/Caption"), "Got it");
  NoticePopUp& notice = PopupController<NoticePopUp>("Notice");
  // Confirm is called directly because TapPopup would run 30 frames after the first press, and the
  // popup would be gone before the second.
  notice.Confirm();
  notice.Confirm();  // a second press while it closes
  Frames(30);
  EXPECT_EQ(confirmed, 1);
  EXPECT_EQ(FrontPopup(), "");

  // The back key is a confirm: whoever waits for the action gets it.
  OpenPopup(Scenes::Notice, model);
  BackKey();
  EXPECT_EQ(confirmed, 2);
  EXPECT_EQ(FrontPopup(), "");

  // Without a record: an empty message and the plain OK.
  OpenPopup(Scenes::Notice);
  // Opening without data must not bring back the text or caption of the record shown before.
  EXPECT_EQ(LabelText("Notice", "Motion/Card/lbMessage"), "");
  EXPECT_EQ(LabelText("Notice", "Motion/Card/btnConfirm/Caption"), Text("btn_ok"));
}

TEST_F(PopupsTest, TheBackKeyAtHomeAsksBeforeQuittingAndStayingIsTheDefault) {
  // With no popup open the back key brings up the exit question; pressed again, it closes the
  // question and does not quit.
  BackKey();
  ASSERT_EQ(FrontPopup(), "ExitGame");
  BackKey();
  EXPECT_EQ(FrontPopup(), "");
  EXPECT_FALSE(game().quitRequested());

  BackKey();
  TapPopup("ExitGame", "Motion/Card/btnStay");
  EXPECT_EQ(FrontPopup(), "");
  EXPECT_FALSE(game().quitRequested());

  BackKey();
  // Quitting comes last because the flag it raises would spoil the two checks above that it is
  // still down.
  TapPopup("ExitGame", "Motion/Card/btnQuit");
  EXPECT_TRUE(game().quitRequested());
}

TEST_F(PopupsTest, TheBackKeyAndTheCloseButtonCloseThePopups) {
  for (Scenes popup : {Scenes::Shop, Scenes::Rate1, Scenes::Rate2, Scenes::Language, Scenes::ExitGame}) {
    const std::string name = ProjectConstants::ExtentionHelpers::GetName(popup);
    SCOPED_TRACE(name);
    OpenPopup(popup);
    ASSERT_EQ(FrontPopup(), name);
    // Every popup is opened twice, once for the key and once for the button. The empty front name
    // also shows that one press closes the popup without going on to raise the exit question.
    BackKey();
    EXPECT_EQ(FrontPopup(), "");
    OpenPopup(popup);
    TapPopup(name, "Motion/Card/btnClose");
    EXPECT_EQ(FrontPopup(), "");
  }
  // ExitGame is among the popups closed above, so this confirms that neither way of dismissing it
  // counts as a wish to quit.
  EXPECT_FALSE(game().quitRequested());
}

}  // namespace

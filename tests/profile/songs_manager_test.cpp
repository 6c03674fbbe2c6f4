// Starting a play, owning songs, plays from videos, favourites, and what a row may offer.
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ProfileFixture.h"
#include "app/analytics/LocalAnalytics.h"
#include "app/data/GameManager.h"
#include "app/ports/UiPort.h"
#include "platform/core/WallClock.h"
#include "platform/storage/Preferences.h"
#include "profile/daily/DailyRewardManager.h"
#include "profile/lives/LivesManager.h"
#include "profile/profile/ProfileHelper.h"
#include "profile/progress/LevelUpProgress.h"
#include "profile/songs/SongManager.h"

namespace {

using Vellora::KeyRush::GameManager;
using Vellora::KeyRush::SongDataModel;
using Vellora::KeyRush::SongPtr;
using Vellora::KeyRush::UiPort;
using Vellora::Utils::DailyRewardManager;
using Vellora::Utils::LevelUpProgress;
using Vellora::Utils::LivesManager;
using Vellora::Utils::LocalEngineAnalytics;
using Vellora::Utils::ProfileHelper;
using Vellora::Utils::SongLockState;
using Vellora::Utils::SongManager;

// One recorded request to open a screen or popup, with the data handed over.
struct Opened {
  std::string name;
  std::any data;
};

// Gives each test a launched game with the shipped catalogue, and records navigation instead of
// performing it.
class SongManagerTest : public profile_testing::ProfileFixture {
 protected:
  void SetUp() override {
    ProfileFixture::SetUp();
    Launch();
  }
  // A launch at noon with the shipped catalogue and the profile; screens and popups are recorded.
  void Launch() {
    // The fixed noon is what the free-song times are measured against, so it is set before
    // anything loads.
    engine().clock().SetNow(*platform::WallClock::ParseLocal("2026-03-10 12:00:00"));
    ASSERT_TRUE(GameManager::Instance().LoadBuiltinStoreData(
        GameManager::BuiltinResourceName(GameManager::BUILTIN_STORE_DATA)));
    BootProfile();
    UiPort& port = UiPort::Instance();
    // The handlers write into this fixture's lists. A test that restarts the engine and goes on
    // using the catalogue calls Launch again.
    port.openScreen = [this](const std::string& name, std::any data) { screens.push_back({name, std::move(data)}); };
    port.openPopup = [this](const std::string& name, std::any data) { popups.push_back({name, std::move(data)}); };
  }
  // A song of our own, outside the catalogue.
  static SongPtr Song(const std::string& storeID, int id = 1) {
    // Only the id, store id and name are set; everything else keeps the model's defaults.
    auto song = std::make_shared<SongDataModel>();
    song->ID = id;
    song->storeID = storeID;
    song->name = "Song " + storeID;
    return song;
  }
  static SongPtr Shipped(const std::string& storeID) {
    // Returns the catalogue's own object, so a change made through it is seen by the manager as
    // well. An unknown id gives nullptr.
    return SongManager::FindSong(storeID, GameManager::Instance().StoreData()->listAllSongs);
  }
  static SongManager& songs() { return SongManager::Instance(); }
  static ProfileHelper& profile() { return ProfileHelper::Instance(); }
  platform::Preferences& prefs() { return engine().preferences(); }
  std::vector<std::string> PopupNames() const {
    std::vector<std::string> names;
    for (const Opened& p : popups) names.push_back(p.name);
    return names;
  }
  // Returns whole JSON lines, so a test can compare parameters and their order as well as count
  // the events.
  std::vector<std::string> EventLines(const std::string& name) const {
    std::vector<std::string> lines;
    for (const auto& e : LocalEngineAnalytics::Instance().Events())
      if (e.name == name) lines.push_back(e.ToJsonLine());
    return lines;
  }
  // Reads the stored data and not the manager's memory, so a favourite that was set but not saved
  // would be missing here.
  std::vector<std::string> StoredFavorites() const {
    return StoredUserData().at("listFavoriteSongs").get<std::vector<std::string>>();
  }
  std::vector<std::string> StoredBought() const {
    return StoredUserData().at("listBoughtSongs").get<std::vector<std::string>>();
  }

  std::vector<Opened> screens, popups;
};

// The play goes through with 0 lives, and the same song object reaches both the session data and
// the screen.
TEST_F(SongManagerTest, PlayStoresTheSongInThePlayRequestAndOpensTheGameplayScreenWithIt) {
  ProfileHelper::Instance().SetCurrentLife(0);
  const SongPtr song = Song("kr_ode_to_joy");
  SongManager::Instance().TryToPlay(song, "SongList", "replay");

  EXPECT_EQ(GameManager::Instance().SessionData().song, song);
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_EQ(screens[0].name, "OnManager");
  // The pointer form of any_cast gives nullptr for another type instead of throwing, so a wrong
  // payload fails the next line cleanly.
  const SongPtr* handed = std::any_cast<SongPtr>(&screens[0].data);
  ASSERT_NE(handed, nullptr);
  EXPECT_EQ(*handed, song);
  EXPECT_TRUE(SongManager::Instance().LoadingSong);
  // No life is needed or spent.
  EXPECT_EQ(ProfileHelper::Instance().CurrentLife(), 0);
  EXPECT_EQ(EventLines("Single Play Clicked"),
            std::vector<std::string>{R"({"name":"Single Play Clicked","value":null,"parameters":{"place":"SongList"}})"});
}

// LoadingSong works as a latch: the first play sets it, and until it is cleared further plays open
// no screen, leave the session's song alone and log no event.
TEST_F(SongManagerTest, ASecondPlayWhileOneIsStartingIsIgnoredUntilTheFlagClears) {
  SongManager& songs = SongManager::Instance();
  const SongPtr first = Song("first", 1), second = Song("second", 2);
  songs.TryToPlay(first, "HOME");
  songs.TryToPlay(second, "HOME");
  EXPECT_EQ(screens.size(), 1u);
  EXPECT_EQ(GameManager::Instance().SessionData().song, first);
  EXPECT_EQ(EventLines("Single Play Clicked").size(), 1u);

  // Cleared by hand here; TryToPlay itself leaves it set.
  songs.LoadingSong = false;  // a song list became visible again
  songs.TryToPlay(second, "HOME");
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(GameManager::Instance().SessionData().song, second);

  // Nothing to play starts nothing and blocks nothing.
  songs.LoadingSong = false;
  // A null song must not set the latch, or the next real play would be ignored.
  songs.TryToPlay(nullptr, "HOME");
  EXPECT_EQ(screens.size(), 2u);
  EXPECT_FALSE(songs.LoadingSong);
}

// Starting a play does not use up the free one, so the mark is still there afterwards.
TEST_F(SongManagerTest, AFreeNextPlayIsKeptAndNoLifeIsSpentByAPlay) {
  LivesManager& lives = LivesManager::Instance();
  ProfileHelper::Instance().SetCurrentLife(0);
  lives.SetNextPlayFree();
  SongManager::Instance().TryToPlay(Song("a"), "SongList");
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_TRUE(lives.IsNextPlayFree());
  EXPECT_TRUE(lives.CanPlaySong());
  EXPECT_EQ(ProfileHelper::Instance().CurrentLife(), 0);
}

// The rating popup depends on the number of favourites after an addition, not on the number of
// calls.
TEST_F(SongManagerTest, FavouritesAreSavedOnceEachAndTheThirdAsksForARating) {
  SongManager& songs = SongManager::Instance();
  const SongPtr a = Song("a"), b = Song("b"), c = Song("c");
  songs.SetFavorite(a, true);
  songs.SetFavorite(b, true);
  // A repeat is not stored twice; counted as a third favourite, it would already have opened the
  // popup.
  songs.SetFavorite(b, true);
  EXPECT_EQ(StoredFavorites(), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(popups.empty());
  EXPECT_TRUE(songs.IsFavorite(b));
  EXPECT_FALSE(songs.IsFavorite(c));

  songs.SetFavorite(c, true);
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0].name, "Rate1");
  // Setting a song that is already a favourite leaves the count at three but does not ask again.
  songs.SetFavorite(c, true);
  EXPECT_EQ(popups.size(), 1u);

  songs.SetFavorite(a, false);
  songs.SetFavorite(a, false);
  EXPECT_FALSE(songs.IsFavorite(a));
  EXPECT_EQ(StoredFavorites(), (std::vector<std::string>{"b", "c"}));
  // Removing "a" left two songs, so adding it back reaches three once more and asks a second time.
  songs.SetFavorite(a, true);  // the third again
  EXPECT_EQ(popups.size(), 2u);
}

// With a rating stored, even four favourites open no popup.
TEST_F(SongManagerTest, ARatedGameIsNotAskedAgainAndTheRatingIsRemembered) {
  SongManager::Instance().SetGameRating(4);
  for (const char* id : {"a", "b", "c", "d"}) SongManager::Instance().SetFavorite(Song(id), true);
  EXPECT_TRUE(popups.empty());
  // The rating is read back after a restart, so it has to come from storage and not from memory.
  RestartEngine();
  EXPECT_EQ(SongManager::Instance().GameRating(), 4);
}

// One diamond short of the price, 149 against 150, is refused. The click is logged, but the
// balance, the stored songs, the free play and the paid total stay untouched.
TEST_F(SongManagerTest, TooFewDiamondsBuyNothingAndOpenTheShop) {
  const SongPtr song = Shipped("kr_fur_elise");  // 150 diamonds
  profile().SetCurrentDiamond(149);
  int unlocked = 0;
  EXPECT_FALSE(songs().TryToBuy(song, "SongList Premium", [&] { ++unlocked; }));

  EXPECT_EQ(PopupNames(), std::vector<std::string>{"Shop"});
  EXPECT_EQ(profile().CurrentDiamond(), 149);
  EXPECT_FALSE(songs().IsBought(song));
  EXPECT_TRUE(StoredBought().empty());
  EXPECT_EQ(unlocked, 0);
  EXPECT_FALSE(LivesManager::Instance().IsNextPlayFree());
  EXPECT_EQ(LevelUpProgress::Instance().paid4Songs, 0);
  EXPECT_EQ(EventLines("Buy Premium Song Clicked").size(), 1u);
  EXPECT_TRUE(EventLines("Premium song purchase").empty());
}

// Paying 150 out of 250 leaves 100, and the same 150 is added to paid4Songs. The purchase is saved
// at once and the callback runs once.
TEST_F(SongManagerTest, EnoughDiamondsBuyTheSongOnceAndMakeTheNextPlayFree) {
  const SongPtr song = Shipped("kr_fur_elise");
  profile().SetCurrentDiamond(250);
  int unlocked = 0;
  EXPECT_TRUE(songs().TryToBuy(song, "SongList Premium", [&] { ++unlocked; }));

  EXPECT_EQ(profile().CurrentDiamond(), 100);
  EXPECT_EQ(StoredBought(), std::vector<std::string>{"kr_fur_elise"});
  EXPECT_EQ(StoredUserData().at("diamond"), 100);
  EXPECT_TRUE(songs().IsBought(song));
  EXPECT_TRUE(songs().IsBought(std::string("kr_fur_elise")));
  EXPECT_EQ(unlocked, 1);
  EXPECT_TRUE(popups.empty());
  EXPECT_TRUE(LivesManager::Instance().IsNextPlayFree());
  EXPECT_EQ(LevelUpProgress::Instance().paid4Songs, 150);
  EXPECT_EQ(EventLines("Buy Ingame Item"),
            std::vector<std::string>{
                R"({"name":"Buy Ingame Item","value":null,"parameters":{"Item Type":"Songkr_fur_elise","Quantity":1,"Price":150}})"});
  EXPECT_EQ(EventLines("Premium song purchase"),
            std::vector<std::string>{
                R"({"name":"Premium song purchase","value":null,"parameters":{"song_name":"Fur Elise","place":"SongList Premium"}})"});

  // Its price tag stays on the row; a second tap takes nothing.
  EXPECT_TRUE(songs().TryToBuy(song, "SongList Premium", [&] { ++unlocked; }));
  EXPECT_EQ(profile().CurrentDiamond(), 100);
  EXPECT_EQ(StoredBought(), std::vector<std::string>{"kr_fur_elise"});
  EXPECT_EQ(EventLines("Premium song purchase").size(), 1u);
}

TEST_F(SongManagerTest, PlaysFromVideosAddUpAndAreStoredForTheNextLaunch) {
  const SongPtr song = Shipped("kr_jingle_bells");  // two plays a video
  // A negative price holds the plays one video gives, so its negation is the number to add: two
  // videos of 2 make 4.
  songs().UnlockPremiumSong(song, -song->pricePrimary);
  songs().UnlockPremiumSong(song, -song->pricePrimary);
  // The stored form is id, space, count, space, with the trailing space included.
  EXPECT_EQ(prefs().GetString(SongManager::kTriesPreference), "kr_jingle_bells 4 ");
  EXPECT_EQ(songs().PlayTimesRemaining(song), 4);
  EXPECT_EQ(songs().TotalPremiumTries(), 4);
  EXPECT_EQ(songs().PlayTimesRemaining(Shipped("kr_greensleeves")), 0);
  songs().UnlockPremiumSong(Shipped("kr_greensleeves"), 1);

  // Saved before the restart, because the next launch reads the counts back from the preferences.
  prefs().Save();
  RestartEngine();
  Launch();
  EXPECT_EQ(songs().PlayTimesRemaining(Shipped("kr_jingle_bells")), 4);
  EXPECT_EQ(songs().PlayTimesRemaining(Shipped("kr_greensleeves")), 1);
  // The total is rebuilt from the loaded entries: 4 for one song and 1 for the other.
  EXPECT_EQ(songs().TotalPremiumTries(), 5);
}

// Entries are read as pairs of id and count. A bad count drops its own pair only, and reading goes
// on with the next id.
TEST_F(SongManagerTest, AStoredPlaysEntryThatIsNotAWholeNumberIsSkippedAndTheOthersLoad) {
  struct Case {
    const char* stored;
    std::map<std::string, int32_t> loaded;
    int warnings;
  };
  // A fraction such as 2.5 is rejected and not cut to 2, and 99999999999 is rejected because it
  // does not fit in 32 bits. A last id without a count is dropped without a warning.
  const Case cases[] = {
      {"", {}, 0},
      {"a 2 b 3 ", {{"a", 2}, {"b", 3}}, 0},
      {"a 2 b x c 3 ", {{"a", 2}, {"c", 3}}, 1},
      {"a 2.5 b 1 ", {{"b", 1}}, 1},
      {"a 99999999999 b 1 ", {{"b", 1}}, 1},
      {"a 2 b", {{"a", 2}}, 0},  // a key without its count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    log().Clear();
    prefs().SetString(SongManager::kTriesPreference, c.stored);
    songs().Load();
    // The same manager loads every row, so an exact match also shows that Load replaces the
    // earlier entries instead of adding to them.
    EXPECT_EQ(songs().UnlockedPremiumSongs(), c.loaded);
    int total = 0;
    for (const auto& [id, n] : c.loaded) total += n;
    EXPECT_EQ(songs().TotalPremiumTries(), total);
    int warnings = 0;
    // Only warnings that begin with the prefix count; a match elsewhere in the text does not.
    for (const auto& e : log().Entries())
      warnings += e.level == platform::LogLevel::Warning && e.message.find("[Song] Skipped") == 0;
    EXPECT_EQ(warnings, c.warnings);
  }
  prefs().SetString(SongManager::kTriesPreference, "a 2 b x ");
  songs().Load();
  EXPECT_TRUE(log().Contains("[Song] Skipped the stored plays of \"b\": \"x\" is not a whole number"));
}

// In these rows a song is playable when it needs no unlock, has plays left or is in its free
// period. Plays and the free period do not clear needsUnlock, while buying does.
TEST_F(SongManagerTest, WhatARowMayOfferFollowsPriceOwnershipLevelPlaysAndTheFreeSong) {
  // Fur Elise is today's free song for another hour.
  prefs().SetString(DailyRewardManager::FREE_SONG_LIMITED_TIME, "2026-03-10 11:00:00_kr_fur_elise_7200");
  // The period began at 11:00 and lasts 7200 seconds, so it ends at 13:00; at noon 3600 seconds
  // are left.
  ASSERT_EQ(DailyRewardManager::Instance().FreeSongLimitedTime(), Shipped("kr_fur_elise"));
  // Put straight into the owned list, so the row tests ownership without a payment or the free
  // play that comes with one.
  profile().ListBoughtSongs()->push_back("kr_minuet_in_g");
  songs().UnlockPremiumSong(Shipped("kr_greensleeves"), 1);

  struct Case {
    const char* storeID;
    bool levelLocked, bought, needsUnlock, hasTries, inFreePeriod, canPlay;
  };
  const Case cases[] = {
      {"kr_ode_to_joy", false, false, false, false, false, true},         // free
      {"kr_swan_lake", false, false, true, false, false, false},          // premium
      {"kr_minuet_in_g", false, true, false, false, false, true},         // bought
      {"kr_turkish_march", false, false, true, false, false, false},      // premium
      {"kr_jingle_bells", false, false, true, false, false, false},       // video, no plays yet
      {"kr_greensleeves", false, false, true, true, false, true},         // video, one play left
      {"kr_fur_elise", false, false, true, false, true, true},            // free today
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.storeID);
    const SongLockState s = songs().LockState(*Shipped(c.storeID));
    EXPECT_EQ(s.levelLocked, c.levelLocked);
    EXPECT_EQ(s.bought, c.bought);
    EXPECT_EQ(s.needsUnlock, c.needsUnlock);
    EXPECT_EQ(s.hasTries, c.hasTries);
    EXPECT_EQ(s.inFreePeriod, c.inFreePeriod);
    EXPECT_EQ(s.canPlay, c.canPlay);
  }
  // One second of tolerance allows for the clock moving on since the launch.
  EXPECT_NEAR(songs().LockState(*Shipped("kr_fur_elise")).freeSecondsRemaining, 3600, 1);

  // A free song that also asks for a level stays locked.
  Shipped("kr_fur_elise")->LvToUnlock = 101;
  // The level outranks the free period, which is still running here.
  EXPECT_FALSE(songs().LockState(*Shipped("kr_fur_elise")).canPlay);
  // Reset, so that the checks after the clock moves can fail for the ended period alone.
  Shipped("kr_fur_elise")->LvToUnlock = 0;
  // The period over, the song is locked again.
  engine().clock().Advance(std::chrono::seconds(3601));
  // With 3600 seconds left, moving on by 3601 ends just past the limit.
  EXPECT_FALSE(songs().LockState(*Shipped("kr_fur_elise")).inFreePeriod);
  EXPECT_FALSE(songs().LockState(*Shipped("kr_fur_elise")).canPlay);
}

// The named song has its price and level set to 0 and moves from the premium list to the front of
// the normal one.
TEST_F(SongManagerTest, TheFirstSongNamedInThePreferencesBecomesFreeAndLeadsTheNormalList) {
  prefs().SetString(SongManager::kFirstSongPreference, "kr_canon_in_d");
  songs().LoadFirstSong();
  const auto& store = *GameManager::Instance().StoreData();
  const SongPtr canon = Shipped("kr_canon_in_d");
  EXPECT_EQ(canon->pricePrimary, 0);
  EXPECT_EQ(canon->LvToUnlock, 0);
  EXPECT_EQ(SongManager::FindSong("kr_canon_in_d", store.listPremiumSongs), nullptr);
  ASSERT_FALSE(store.listNormalSongs.empty());
  EXPECT_EQ(store.listNormalSongs.front(), canon);
  // A count of exactly one shows that the song was moved to the front without a duplicate further
  // down.
  EXPECT_EQ(std::count(store.listNormalSongs.begin(), store.listNormalSongs.end(), canon), 1);
  EXPECT_TRUE(songs().LockState(*canon).canPlay);

  // An id the catalogue does not hold changes nothing.
  const auto normal = store.listNormalSongs, premium = store.listPremiumSongs;
  // The lists were copied just above, so the comparisons below would notice a change in content or
  // order.
  prefs().SetString(SongManager::kFirstSongPreference, "kr_gone");
  songs().LoadFirstSong();
  EXPECT_EQ(store.listNormalSongs, normal);
  EXPECT_EQ(store.listPremiumSongs, premium);
}

// The report is compared as text, so the order of its keys is fixed too. Favourites appear in the
// order they were set, and a game that has not been rated reports 0.
TEST_F(SongManagerTest, TheStateReportListsOwnedAndFavouriteSongsAndPlaysLeft) {
  // Enough for the 150 diamonds the song costs, so that it appears as owned.
  profile().SetCurrentDiamond(500);
  songs().TryToBuy(Shipped("kr_fur_elise"), "SongList Premium");
  songs().SetFavorite(Shipped("kr_twinkle"), true);
  songs().SetFavorite(Shipped("kr_fur_elise"), true);
  songs().UnlockPremiumSong(Shipped("kr_jingle_bells"), 2);
  EXPECT_EQ(songs().SongStateJson().dump(),
            R"({"boughtSongs":["kr_fur_elise"],"favoriteSongs":["kr_twinkle","kr_fur_elise"],)"
            R"("premiumTries":{"kr_jingle_bells":2},"totalPremiumTries":2,"gameRating":0})");
}

}  // namespace

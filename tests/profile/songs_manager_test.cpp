// Starting a play and keeping favourites.
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "ProfileFixture.h"
#include "app/analytics/LocalAnalytics.h"
#include "app/data/GameManager.h"
#include "app/ports/UiPort.h"
#include "profile/lives/LivesManager.h"
#include "profile/profile/ProfileHelper.h"
#include "profile/songs/SongManager.h"

namespace {

using Vellora::KeyRush::GameManager;
using Vellora::KeyRush::SongDataModel;
using Vellora::KeyRush::SongPtr;
using Vellora::KeyRush::UiPort;
using Vellora::Utils::LivesManager;
using Vellora::Utils::LocalEngineAnalytics;
using Vellora::Utils::ProfileHelper;
using Vellora::Utils::SongManager;

struct Opened {
  std::string name;
  std::any data;
};

class SongManagerTest : public profile_testing::ProfileFixture {
 protected:
  void SetUp() override {
    ProfileFixture::SetUp();
    BootProfile();
    UiPort& port = UiPort::Instance();
    port.openScreen = [this](const std::string& name, std::any data) { screens.push_back({name, std::move(data)}); };
    port.openPopup = [this](const std::string& name, std::any data) { popups.push_back({name, std::move(data)}); };
  }
  static SongPtr Song(const std::string& storeID, int id = 1) {
    auto song = std::make_shared<SongDataModel>();
    song->ID = id;
    song->storeID = storeID;
    song->name = "Song " + storeID;
    return song;
  }
  std::vector<std::string> EventLines(const std::string& name) const {
    std::vector<std::string> lines;
    for (const auto& e : LocalEngineAnalytics::Instance().Events())
      if (e.name == name) lines.push_back(e.ToJsonLine());
    return lines;
  }
  std::vector<std::string> StoredFavorites() const {
    return StoredUserData().at("listFavoriteSongs").get<std::vector<std::string>>();
  }

  std::vector<Opened> screens, popups;
};

TEST_F(SongManagerTest, PlayStoresTheSongInThePlayRequestAndOpensTheGameplayScreenWithIt) {
  ProfileHelper::Instance().SetCurrentLife(0);
  const SongPtr song = Song("kr_ode_to_joy");
  SongManager::Instance().TryToPlay(song, "SongList", "replay");

  EXPECT_EQ(GameManager::Instance().SessionData().song, song);
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_EQ(screens[0].name, "OnManager");
  const SongPtr* handed = std::any_cast<SongPtr>(&screens[0].data);
  ASSERT_NE(handed, nullptr);
  EXPECT_EQ(*handed, song);
  EXPECT_TRUE(SongManager::Instance().LoadingSong);
  // No life is needed or spent.
  EXPECT_EQ(ProfileHelper::Instance().CurrentLife(), 0);
  EXPECT_EQ(EventLines("Single Play Clicked"),
            std::vector<std::string>{R"({"name":"Single Play Clicked","value":null,"parameters":{"place":"SongList"}})"});
}

TEST_F(SongManagerTest, ASecondPlayWhileOneIsStartingIsIgnoredUntilTheFlagClears) {
  SongManager& songs = SongManager::Instance();
  const SongPtr first = Song("first", 1), second = Song("second", 2);
  songs.TryToPlay(first, "HOME");
  songs.TryToPlay(second, "HOME");
  EXPECT_EQ(screens.size(), 1u);
  EXPECT_EQ(GameManager::Instance().SessionData().song, first);
  EXPECT_EQ(EventLines("Single Play Clicked").size(), 1u);

  songs.LoadingSong = false;  // a song list became visible again
  songs.TryToPlay(second, "HOME");
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(GameManager::Instance().SessionData().song, second);

  // Nothing to play starts nothing and blocks nothing.
  songs.LoadingSong = false;
  songs.TryToPlay(nullptr, "HOME");
  EXPECT_EQ(screens.size(), 2u);
  EXPECT_FALSE(songs.LoadingSong);
}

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

TEST_F(SongManagerTest, FavouritesAreSavedOnceEachAndTheThirdAsksForARating) {
  SongManager& songs = SongManager::Instance();
  const SongPtr a = Song("a"), b = Song("b"), c = Song("c");
  songs.SetFavorite(a, true);
  songs.SetFavorite(b, true);
  songs.SetFavorite(b, true);
  EXPECT_EQ(StoredFavorites(), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(popups.empty());
  EXPECT_TRUE(songs.IsFavorite(b));
  EXPECT_FALSE(songs.IsFavorite(c));

  songs.SetFavorite(c, true);
  ASSERT_EQ(popups.size(), 1u);
  EXPECT_EQ(popups[0].name, "Rate1");
  songs.SetFavorite(c, true);
  EXPECT_EQ(popups.size(), 1u);

  songs.SetFavorite(a, false);
  songs.SetFavorite(a, false);
  EXPECT_FALSE(songs.IsFavorite(a));
  EXPECT_EQ(StoredFavorites(), (std::vector<std::string>{"b", "c"}));
  songs.SetFavorite(a, true);  // the third again
  EXPECT_EQ(popups.size(), 2u);
}

TEST_F(SongManagerTest, ARatedGameIsNotAskedAgainAndTheRatingIsRemembered) {
  SongManager::Instance().SetGameRating(4);
  for (const char* id : {"a", "b", "c", "d"}) SongManager::Instance().SetFavorite(Song(id), true);
  EXPECT_TRUE(popups.empty());
  RestartEngine();
  EXPECT_EQ(SongManager::Instance().GameRating(), 4);
}

}  // namespace

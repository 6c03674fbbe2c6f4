/*
 * Boots the whole game and checks what comes of it: the order of the startup log lines, the stage
 * flags, the song list and menu, the JSON state report, and what one launch leaves for the next.
 * Boot only sets things going and the stages finish over later frames, so a test has to step the
 * engine, usually through BootToHome, before it reads a screen. Managers are reached through their
 * shared instances, and saved data outlives Reboot, so a second launch can be compared with the
 * first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/analytics/LocalAnalytics.h"
#include "app/config/ABTestManager.h"
#include "platform/render/Label.h"
#include "platform/storage/Preferences.h"
#include "platform/ui/ScrollList.h"
#include "platform/ui/Toggle.h"
#include "profile/daily/DailyRewardManager.h"
#include "profile/profile/ProfileHelper.h"
#include "profile/songs/SongManager.h"
#include "startup_fixture.h"
#include "ui/navigation/GroupHomeSceneManager.h"
#include "ui/navigation/SceneManager.h"
#include "ui/screens/MainMenuController.h"
#include "ui/screens/SongListView.h"

namespace {

using namespace Vellora::KeyRush;
using startup_test::StartupFixture;
using startup_test::StartupLines;
using Vellora::Utils::ProfileHelper;

class StartupBootTest : public StartupFixture {
 protected:
  // This and SongPanel dereference what they look up without a null check, so call them only after
  // BootToHome has succeeded.
  MainMenuController& Menu() { return *stack().GetScene("Menu")->GetComponent<MainMenuController>(); }
  SongListSceneController& SongPanel() {
    return *stack().GetScene("Music_")->GetComponentInChildren<SongListSceneController>(true);
  }
  // Counts the launch events that carry the given launch number. Only the first parameter is
  // compared, so the number has to stay the first entry of the event.
  int LaunchEvents(int times) const {
    int n = 0;
    for (const auto& e : Vellora::Utils::LocalEngineAnalytics::Instance().Events())
      if (e.name == "Game Launch" && e.parameters && !e.parameters->Entries().empty() &&
          e.parameters->Entries()[0].second == Vellora::Utils::AnalyticsValue(times))
        ++n;
    return n;
  }
};

TEST_F(StartupBootTest, FreshInstallationBootsIntoTheSongListWithTheMenuAndTheStartupLinesInOrder) {
  Boot();
  ASSERT_TRUE(BootToHome());

  int at = -1;
  for (const std::string& line : StartupLines()) {
    int found = LineIndex(line);
    ASSERT_GE(found, 0) << line;
    // Catalogue and localisation start together after the profile; the catalogue finishes later.
    if (line != "Initializing game localization...") {
      EXPECT_GT(found, at) << line;
    }
    // Keeps the furthest line reached. If `at` is 9 and the localisation line is found at 6, `at`
    // stays 9, and the next line must still come after 9.
    at = std::max(at, found);
  }
  EXPECT_GT(LineIndex("Initializing game localization..."), LineIndex("Initializing user data..."));
  EXPECT_EQ(LineCount("Initializing game..."), 1);
  // The configured catalogue address, as it was before the A/B variant is inserted.
  EXPECT_GE(LineIndex(GameConfigModel{}.storeDataURL), LineIndex("Initializing game config..."));

  EXPECT_EQ(init().CompletedStepCount(), NUM_INITIALIZE_STEP);
  EXPECT_TRUE(init().HasEnteredGame());
  EXPECT_EQ(SceneManager::Instance().CurrentScene(), ProjectConstants::Scenes::Music_);
  EXPECT_EQ(SceneManager::Instance().BeforeScene(), ProjectConstants::Scenes::FirstLoad);
  EXPECT_EQ(GroupHomeSceneManager::Instance().currentPanel, GroupHomeSceneType::SongList);

  // The song list shows the catalogue's normal songs, first song first.
  const auto& normal = GameManager::Instance().StoreData()->listNormalSongs;
  ASSERT_FALSE(normal.empty());
  SongListSceneController& panel = SongPanel();
  EXPECT_TRUE(panel.node().activeInHierarchy());
  SongListView& list = *panel.lists[0];
  EXPECT_EQ(list.list->itemCount(), static_cast<int>(normal.size()));
  ASSERT_NE(list.RowView(0), nullptr);
  EXPECT_EQ(list.RowView(0)->lbName->text(), normal[0]->name);
  EXPECT_EQ(list.RowView(0)->lbAuthor->text(), normal[0]->author);

  // The menu shows the new profile and marks the song-list button.
  MainMenuController& menu = Menu();
  EXPECT_EQ(menu.lbDiamond->text(), std::to_string(ProfileHelper::Instance().CurrentDiamond()));
  EXPECT_EQ(menu.lbLife->text(), std::to_string(ProfileHelper::Instance().CurrentLife()));
  EXPECT_EQ(menu.lbLevel->text(), "100");
  EXPECT_TRUE(menu.btns[1]->isOn());
  EXPECT_FALSE(menu.btns[0]->isOn());
  EXPECT_TRUE(menu.IsTopBarIn());
  EXPECT_TRUE(menu.IsBottomBarIn());

  // Exactly one event with launch number 1: a boot must report itself once, not once per stage or
  // screen.
  EXPECT_EQ(LaunchEvents(1), 1);
  EXPECT_TRUE(log().Contains("Song Config: "));  // the A/B assignment is logged once the options are final
}

TEST_F(StartupBootTest, TheMenuOpensOnlyOnceEverySevenFlagsAreSet) {
  Boot();
  // Note the flags at the first frame the menu overlay is being loaded.
  int flagsWhenMenuOpened = -1;
  // Negative means not seen yet, so the time is taken only at the first frame with all flags set
  // and not moved by later ones.
  double lastStageTime = -1;
  ASSERT_TRUE(StepUntil([&] {
    if (lastStageTime < 0 && init().CompletedStepCount() == NUM_INITIALIZE_STEP)
      lastStageTime = engine().time().time();
    if (stack().IsLoaded("Menu")) {
      flagsWhenMenuOpened = init().CompletedStepCount();
      return true;
    }
    return false;
  }));
  EXPECT_EQ(flagsWhenMenuOpened, NUM_INITIALIZE_STEP);
  // The flags are polled, so the menu may come no sooner than one check interval after the last
  // flag was set. The 1e-6 absorbs rounding in the summed frame times.
  EXPECT_GE(engine().time().time() - lastStageTime, GameInitializer::kEnterCheckInterval - 1e-6);
}

TEST_F(StartupBootTest, GameStateReportNamesTheScreenTheStagesTheProfileAndTheEventsSent) {
  Boot();
  ASSERT_TRUE(BootToHome());
  // Parsed rather than compared as text, so spacing and key order in the report do not matter.
  const nlohmann::json state = nlohmann::json::parse(GameStateReport(engine()));
  EXPECT_EQ(state["screen"], "Music_");
  ASSERT_EQ(state["stages"].size(), 7u);
  for (const auto& [name, done] : state["stages"].items()) EXPECT_TRUE(done.get<bool>()) << name;
  EXPECT_EQ(state["diamonds"], ProfileHelper::Instance().CurrentDiamond());
  EXPECT_EQ(state["lives"], ProfileHelper::Instance().CurrentLife());
  const auto& events = state["analytics"]["engine"];
  EXPECT_EQ(events.size(), Vellora::Utils::LocalEngineAnalytics::Instance().Events().size());
  EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const nlohmann::json& e) {
    return e["name"] == "Game Launch" && e["parameters"]["times"] == 1;
  }));
  // Reading a missing key from a const json value is undefined behaviour, so the key is tested
  // with contains() first. The search above relies on the event name being compared before "times"
  // is read.
  EXPECT_TRUE(std::any_of(events.begin(), events.end(),
                          [](const nlohmann::json& e) { return e["parameters"].contains("Scene name") &&
                                                               e["parameters"]["Scene name"] == "SongList Normal"; }));
}

TEST_F(StartupBootTest, BeforeTheFirstFrameTheReportHasNoScreenAndNoStageDone) {
  Boot();
  // No frame has run since Boot, so the report has to cope with there being no current screen.
  const nlohmann::json state = nlohmann::json::parse(GameStateReport(engine()));
  EXPECT_EQ(state["screen"], "");
  for (const auto& [name, done] : state["stages"].items()) EXPECT_FALSE(done.get<bool>()) << name;
}

TEST_F(StartupBootTest, ASecondBootReadsTheProfileTheFirstOneWroteAndCountsTheLaunch) {
  Boot();
  ASSERT_TRUE(BootToHome());
  ProfileHelper::Instance().SetCurrentDiamond(77);  // saved at once outside gameplay
  GameQuit(engine());

  Reboot();
  ASSERT_TRUE(BootToHome());
  EXPECT_EQ(ProfileHelper::Instance().CurrentDiamond(), 77);
  EXPECT_TRUE(ProfileHelper::Instance().IsUserDataLoaded());
  EXPECT_EQ(Menu().lbDiamond->text(), "77");
  // The launch counter is carried over from the first launch, 1 then and 2 now, and the event
  // below has to report the new number.
  EXPECT_EQ(GameManager::Instance().GameData().numStart, 2);
  EXPECT_EQ(LaunchEvents(2), 1);
  // The A/B assignment drawn by the first launch is kept.
  EXPECT_GE(engine().preferences().GetInt(Vellora::Utils::ABTestManager::SONG_CONFIG_OPTION, -1), 0);
}

TEST_F(StartupBootTest, QuittingWritesThePreferencesAndPrintsTheStateWhenAsked) {
  const auto noon = platform::WallClock::ParseLocal("2027-03-14 12:00:00");
  ASSERT_TRUE(noon);
  GameBootOptions options{.offline = true, .printState = true, .now = noon};
  GameBoot(game(), options);
  // The game clock starts at the given time and runs on from there, so it is allowed up to 60 s of
  // difference instead of having to match exactly.
  EXPECT_LT(std::abs(std::chrono::duration<double>(game().clock().Now() - *noon).count()), 60);
  ASSERT_TRUE(BootToHome());
  // Removed after booting, so that finding the file again below proves that GameQuit wrote it.
  std::filesystem::remove(dataDir() / platform::Preferences::kDefaultFileName);

  std::ostringstream out;
  GameQuit(game(), options, out);
  EXPECT_TRUE(std::filesystem::exists(dataDir() / platform::Preferences::kDefaultFileName));
  const std::string text = out.str();
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  // The first newline is also the last character, so the output can be read as one record.
  EXPECT_EQ(text.find('\n'), text.size() - 1);  // one line
  EXPECT_EQ(nlohmann::json::parse(text)["screen"], "Music_");

  std::ostringstream quiet;
  // Without printState the state is not printed, and the stream must stay empty.
  GameQuit(game(), {.offline = true}, quiet);
  EXPECT_TRUE(quiet.str().empty());
}

TEST_F(StartupBootTest, TheMenuFollowsDiamondMessagesFromTheBus) {
  Boot();
  ASSERT_TRUE(BootToHome());
  // The setter does not write the label itself. The menu changes it when the message arrives, so
  // the old text is still there right after this call.
  ProfileHelper::Instance().SetCurrentDiamond(345);
  EXPECT_NE(Menu().lbDiamond->text(), "345");  // delivered in a later frame
  ASSERT_TRUE(StepUntil([&] { return Menu().lbDiamond->text() == "345"; }, 10));
}

}  // namespace

namespace {

TEST_F(StartupBootTest, TheRememberedFirstSongTurnsFreeWhenTheGameStartsWithTheDailyRewardManagerMade) {
  // Set before Boot so that the startup already finds the remembered song.
  game().preferences().SetString(Vellora::Utils::SongManager::kFirstSongPreference, "kr_canon_in_d");
  Boot();
  // The catalogue is in, the game not started yet: the song is still a premium one.
  ASSERT_TRUE(Until([&] { return init().IsStepDone(Vellora::KeyRush::InitializeState::GameStoreData); }));
  // Copies the list of pointers, so the iterator below stays valid whatever happens to the
  // catalogue's own list.
  const auto canon = GameManager::Instance().StoreData()->listAllSongs;
  auto it = std::find_if(canon.begin(), canon.end(), [](const auto& s) { return s->storeID == "kr_canon_in_d"; });
  ASSERT_NE(it, canon.end());
  // Holds on to the catalogue entry itself, so the price read after the game has started is that
  // of the same object: above 0 here, 0 then.
  const auto song = *it;
  EXPECT_GT(song->pricePrimary, 0);
  // The manager has to exist by this point, before the game starts, for the song to be turned free
  // at the start.
  EXPECT_TRUE(game().HasService<Vellora::Utils::DailyRewardManager>());

  ASSERT_TRUE(BootToHome());
  EXPECT_EQ(song->pricePrimary, 0);
  // Compared by pointer: the very same entry now leads the normal songs, which the song list shows
  // from its first row on.
  EXPECT_EQ(GameManager::Instance().StoreData()->listNormalSongs.front(), song);
}

}  // namespace

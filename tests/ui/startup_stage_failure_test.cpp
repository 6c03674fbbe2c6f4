/*
 * Makes one start-up stage fail at a time and checks what the splash screen shows and where
 * start-up goes on from. The failure comes from a replaced user data loader, or from a second
 * engine running on a copy of the resources with one file spoiled or removed. Step flags tell
 * which stages finished, and counts of log lines tell which of them ran again after a retry.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/render/Label.h"
#include "platform/ui/Button.h"
#include "profile/profile/ProfileHelper.h"
#include "startup_fixture.h"

namespace {

using namespace Vellora::KeyRush;
using startup_test::StartupFixture;

class StartupStageFailureTest : public StartupFixture {
 protected:
  // Matches part of a message and counts entries, unlike LineCount, which wants the whole text to
  // be equal.
  int LinesContaining(const std::string& text) {
    int n = 0;
    for (const auto& e : log().Entries()) n += e.message.find(text) != std::string::npos;
    return n;
  }
  bool ErrorShown() { return splash() && splash()->IsMessageShown() && splash()->IsRetryButtonShown(); }
  // A copy of the shipped resources for the game to run on; returns the path of one of them.
  std::filesystem::path CopyResources(const std::filesystem::path& to, const char* shippedName) {
    namespace fs = std::filesystem;
    // Tests spoil or delete files in this copy, so the shipped resources stay intact.
    fs::copy(fs::path(KEYRUSH_TEST_ASSETS) / "resources", to / "resources", fs::copy_options::recursive);
    // The path has no extension yet; callers append ".csv" or ".txt".
    return to / "resources" / GameManager::BuiltinResourceName(shippedName);
  }
  // Keeps the fixture's options except for the assets directory. The caller owns the engine and
  // makes it before Boot, which runs on the current one.
  std::unique_ptr<platform::Engine> EngineOn(const std::filesystem::path& assets) {
    platform::EngineOptions options = Options();
    options.assetsDir = assets.string();
    return std::make_unique<platform::Engine>(options);
  }
  void PressRetry() { Tap("FirstLoad", splash()->retryButton->node()); }
};

TEST_F(StartupStageFailureTest, AProfileThatDoesNotLoadShowsItsTextAndRetryResumesAtTheProfileStage) {
  int loads = 0;
  Boot();
  // Set before the first frame is stepped, so the profile stage finds it. Load 1 reports failure
  // and load 2 uses the real helper, which leaves loads at 2.
  init().SetUserDataLoader([&loads](std::function<void(bool)> done) {
    ++loads;
    if (loads == 1)
      done(false);
    else
      Vellora::Utils::ProfileHelper::Instance().InitializeUserData(done);
  });
  ASSERT_TRUE(Until([this] { return ErrorShown(); }));
  EXPECT_EQ(splash()->lbMessage->text(), "Could not load your profile. Please try again.");
  EXPECT_EQ(splash()->lbMessage->text(), Text("er_download_userdata_failed"));
  EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "Error loading user data"));
  EXPECT_TRUE(init().IsStepDone(InitializeState::GameVersions));
  EXPECT_TRUE(init().IsStepDone(InitializeState::GameConfigs));
  EXPECT_FALSE(init().IsStepDone(InitializeState::UserData));

  // No stage failure is fatal: the splash waits for the player.
  Frames(240);
  EXPECT_EQ(stack().CurrentScreen(), "FirstLoad");
  EXPECT_FALSE(stack().IsLoaded("Menu"));
  EXPECT_TRUE(ErrorShown());
  // Taken before the retry as a baseline; it must be above zero, or the equal count afterwards
  // would prove nothing.
  const int versionLoads = LinesContaining(GameManager::GAME_VERSION_DATA_FILE);
  ASSERT_GT(versionLoads, 0);

  PressRetry();
  EXPECT_FALSE(splash()->IsRetryButtonShown());
  EXPECT_EQ(init().StepRunCount(), 2);
  ASSERT_TRUE(BootToHome());
  EXPECT_FALSE(splash()->IsMessageShown());
  EXPECT_EQ(loads, 2);
  EXPECT_EQ(LineCount("Initializing user data..."), 2);
  EXPECT_EQ(LineCount("Initializing game config..."), 1);
  EXPECT_EQ(LinesContaining(GameManager::GAME_VERSION_DATA_FILE), versionLoads);
  EXPECT_EQ(init().CompletedStepCount(), NUM_INITIALIZE_STEP);
}

// A shipped catalogue that does not read fails the catalogue stage; once it reads, retry goes on
// from that stage.
TEST_F(StartupStageFailureTest, ACatalogueThatDoesNotReadShowsItsTextAndRetryResumesAtTheCatalogueStage) {
  namespace fs = std::filesystem;
  testing_support::TempDir assets;
  const fs::path catalogue = CopyResources(assets.path(), GameManager::BUILTIN_STORE_DATA).string() + ".csv";
  ASSERT_TRUE(fs::exists(catalogue));
  const fs::path good = assets.path() / "MusData.good";
  fs::copy_file(catalogue, good);
  // The temporary stream closes at the end of this statement, so the two-column table is written
  // out before the engine starts.
  std::ofstream(catalogue, std::ios::trunc) << "ID,name\n1,Only a name\n";

  auto own = EngineOn(assets.path());
  Boot();
  ASSERT_TRUE(Until([this] { return ErrorShown(); }));
  EXPECT_EQ(splash()->lbMessage->text(), Text("er_download_storedata_failed"));
  EXPECT_TRUE(log().Contains(platform::LogLevel::Error, "Error downloading store data "));
  EXPECT_TRUE(init().IsStepDone(InitializeState::UserData));
  // The localisation stage started beside it and finishes on its own.
  ASSERT_TRUE(Until([this] { return init().IsStepDone(InitializeState::GameLocalization); }));
  Frames(60);
  EXPECT_FALSE(init().IsStepDone(InitializeState::GameStoreData));
  EXPECT_EQ(stack().CurrentScreen(), "FirstLoad");

  // The spoiled file is still there, and copy_file without overwrite_existing would throw.
  fs::copy_file(good, catalogue, fs::copy_options::overwrite_existing);
  PressRetry();
  ASSERT_TRUE(BootToHome());
  EXPECT_EQ(LineCount("Initializing store data..."), 2);
  EXPECT_EQ(LineCount("Initializing user data..."), 1);
  EXPECT_EQ(LineCount("Initializing game localization..."), 1);
  EXPECT_FALSE(GameManager::Instance().StoreData()->listAllSongs.empty());
  // The engine runs on the files in assets, so it is destroyed before that object.
  own.reset();
}

// The level table has no flag: its failure only says so, and the game still goes on.
TEST_F(StartupStageFailureTest, ALevelTableThatDoesNotLoadShowsItsTextButTheGameStillEnters) {
  namespace fs = std::filesystem;
  testing_support::TempDir assets;
  const fs::path table = CopyResources(assets.path(), GameManager::BUILTIN_LEVEL_TABLE).string() + ".txt";
  ASSERT_TRUE(fs::remove(table));
  auto own = EngineOn(assets.path());
  Boot();
  ASSERT_TRUE(Until([this] { return ErrorShown(); }));
  EXPECT_EQ(splash()->lbMessage->text(), GameInitializer::kLevelConfigError);
  // No retry is pressed here; the same run goes on to the home screen, hence the run count of 1.
  ASSERT_TRUE(BootToHome());
  EXPECT_EQ(init().CompletedStepCount(), NUM_INITIALIZE_STEP);
  EXPECT_EQ(init().StepRunCount(), 1);
  own.reset();
}

}  // namespace

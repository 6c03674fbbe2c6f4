/*
 * Takes the game from a visible splash screen to the menu. StartInitData sets up the services,
 * then InitializeGame clears the stage flags and starts two routines: one runs the data stages,
 * the other polls the flags and enters the game when all are set. The loads report through
 * callbacks that set a flag, and the step routine waits on those flags before it starts what
 * depends on them. A failed load leaves its flag clear and offers a retry, which starts the step
 * routine again with the flags as they are.
 */
#include "ui/startup/GameInitializer.h"

#include <algorithm>

#include "app/ads/AdHelper.h"
#include "app/analytics/AnalyticsHelper.h"
#include "app/bus/MessageBus.h"
#include "app/config/ABTestManager.h"
#include "app/data/GameManager.h"
#include "app/data/GeoLocationManager.h"
#include "app/data/Localization.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/storage/Preferences.h"
#include "profile/daily/DailyRewardManager.h"
#include "profile/highscore/HighScoreManager.h"
#include "profile/lives/LivesManager.h"
#include "profile/profile/ProfileHelper.h"
#include "profile/social/FacebookManager.h"
#include "profile/songs/SongManager.h"
#include "song/import/ImportQueue.h"
#include "ui/screens/ImportOverlay.h"
#include "ui/navigation/SceneManager.h"
#include "ui/startup/SplashScreenController.h"

namespace Vellora::KeyRush {

using platform::Log;

const char* InitializeStateName(InitializeState state) {
  switch (state) {
    case InitializeState::GameStarted: return "GameStarted";
    case InitializeState::GameVersions: return "GameVersions";
    case InitializeState::GameConfigs: return "GameConfigs";
    case InitializeState::GameLocalization: return "GameLocalization";
    case InitializeState::UserData: return "UserData";
    case InitializeState::GameStates: return "GameStates";
    case InitializeState::GameStoreData: return "GameStoreData";
    case InitializeState::END: break;
  }
  return "END";
}

bool GameInitializer::IsStepDone(InitializeState state) const {
  // A negative value becomes a huge index through this cast, so the one range test below rejects
  // it as well as END, whose 7 equals the array's size.
  const auto i = static_cast<size_t>(state);
  return i < gamestepInitialized.size() && gamestepInitialized[i];
}

int GameInitializer::CompletedStepCount() const {
  return static_cast<int>(std::count(gamestepInitialized.begin(), gamestepInitialized.end(), true));
}

std::string GameInitializer::InsertSongConfigExtension(const std::string& url, const std::string& extension) {
  const size_t dot = url.rfind('.');
  if (extension.empty() || dot == std::string::npos) return url;
  // With "data/store.json" and "_b" the last dot is at 10, so the parts are "data/store", "_b" and
  // ".json", giving "data/store_b.json".
  return url.substr(0, dot) + extension + url.substr(dot);
}

// ---- entry chain ----

void GameInitializer::StartInitData() {
  // The splash screen becomes visible once per launch; a second call would start a second set of
  // stages and a second menu.
  if (started_) return;
  // Set before the work below, so a call made from within this chain returns at once too.
  started_ = true;
  // Tweens need no global set-up here: each one is a component driven by its node.
  Utils::MessageBus::Instance().Initialize();
  if (splashScreen) splashScreen->Initialize();
  GameManager& game = GameManager::Instance();
  game.LoadLocalGameData();
  game.SaveGameData();
  game.Initialize();
  SceneManager::Instance().Initialize(platform::Engine::Current().preferences());
  GeoLocationManager::Instance().Initialize();
  // The MIDI note player is the engine's; the songs it plays the tune of come with it.
  Import::StartMySongs();
  ImportOverlay::Instance();
  Log::Info("Game is initializing...");
  Utils::FacebookManager::Instance().Init();
  ShowLoadingScreen();
}

void GameInitializer::ShowLoadingScreen() {
  // The splash screen may be null; the stages then run the same way with nothing shown.
  if (splashScreen) splashScreen->ShowLoading();
  InitializeGame();
}

void GameInitializer::InitializeGame() {
  // Must come before SetStep: clearing afterwards would wipe GameStarted, the count would stop at
  // 6 of 7 and the menu would never open.
  gamestepInitialized.fill(false);
  SetStep(InitializeState::GameStarted);
  Log::Info("Initializing game...");
  ++stepRuns_;
  StartRoutine(C_InitializeGameSteps());
  // Started here and not in RetryLastInitialization, because this routine keeps polling through
  // failures. A second one would call EnterGame twice.
  StartRoutine(C_EnterGameWhenReady());
  // Cached now so the profile finds it.
  GameManager::Instance().DeviceID();
}

void GameInitializer::RetryLastInitialization() {
  if (splashScreen) {
    splashScreen->HideMessage();
    splashScreen->HideRetryButton();
  }
  // The flags are not cleared here, unlike in InitializeGame; that is what lets the new run pass
  // over finished stages.
  ++stepRuns_;
  StartRoutine(C_InitializeGameSteps());
}

// ---- stages ----

platform::Routine GameInitializer::WaitForStep(InitializeState state) {
  while (!IsStepDone(state)) co_await platform::WaitSeconds{kStageCheckInterval};
}

// Versions, configuration and profile each have to be done before the next begins. WaitForStep has
// no time limit, so while a stage has failed its routine stays at that wait and nothing after it
// starts.
platform::Routine GameInitializer::C_InitializeGameSteps() {
  if (!IsStepDone(InitializeState::GameVersions)) StartRoutine(C_InitializeGameVersions());
  co_await WaitForStep(InitializeState::GameVersions);
  if (!IsStepDone(InitializeState::GameConfigs)) StartRoutine(C_InitializeGameConfig());
  co_await WaitForStep(InitializeState::GameConfigs);
  if (!IsStepDone(InitializeState::UserData)) StartRoutine(C_InitializeUserData());
  co_await WaitForStep(InitializeState::UserData);
  // The last three stages do not wait for one another. C_EnterGameWhenReady is what joins them, by
  // counting flags.
  if (!IsStepDone(InitializeState::GameStoreData)) StartRoutine(C_InitializeStoreData());
  if (!IsStepDone(InitializeState::GameLocalization)) StartRoutine(C_InitializeGameLocalization());
  if (!IsStepDone(InitializeState::GameStates)) PrepareGameState();
}

platform::Routine GameInitializer::C_InitializeGameVersions() {
  co_await platform::WaitSeconds{0.01f};
  GameManager& game = GameManager::Instance();
  game.LoadLocalGameVersions();
  // Success only sets the flag; the step routine sees it at its next check, about 0.03 seconds
  // later at most, give or take a frame. The callbacks hold this, so the initializer must outlive
  // the request.
  game.RefreshGameVersionsData([this] { SetStep(InitializeState::GameVersions); },
                               [this](const std::string& message) {
                                 ShowStageError("Error downloading game version data: " + message,
                                                "er_download_version_failed");
                               });
}

platform::Routine GameInitializer::C_InitializeGameConfig() {
  GameManager& game = GameManager::Instance();
  game.LoadGameConfigDataFromLocal();
  co_await platform::WaitSeconds{0.01f};
  Log::Info("Initializing game config...");
  game.RefreshGameConfigData([this] { OnGameConfigLoaded(); },
                             [this](const std::string& message) {
                               ShowStageError("Error downloading game config data " + message,
                                              "er_download_config_failed");
                             });
}

void GameInitializer::OnGameConfigLoaded() {
  GameManager& game = GameManager::Instance();
  // The overrides go in before the flag is set, since later stages read the configuration: the
  // store stage takes storeDataURL from it.
  Utils::ABTestManager::Instance().ApplyConfigOverrides(game.GameConfigs());
  Log::Info(game.GameConfigs().storeDataURL);
  SetStep(InitializeState::GameConfigs);
  // A preference that was never stored also reads as 0, so SettingEffect runs on a first launch as
  // well.
  if (platform::Engine::Current().preferences().GetInt(GameManager::PREF_SETTING_EFFECT, 0) == 0) game.SettingEffect();
  // The launch event needs the launch counter (entry chain) and the A/B options with their
  // overrides (just applied); a retried stage must not send it twice.
  if (!gameInitLoaded_) {
    gameInitLoaded_ = true;
    LoadGameInit();
  }
}

platform::Routine GameInitializer::C_InitializeUserData() {
  Utils::ProfileHelper& profile = Utils::ProfileHelper::Instance();
  profile.Initialize();
  co_await platform::WaitSeconds{0.05f};
  Log::Info("Initializing user data...");
  auto onLoaded = [this](bool success) { OnUserDataLoaded(success); };
  // Either loader gets the same callback and has to call it. If it never does, the UserData flag
  // stays clear and start-up waits without a message.
  if (userDataLoader_)
    userDataLoader_(onLoaded);
  else
    profile.InitializeUserData(onLoaded);
}

void GameInitializer::OnUserDataLoaded(bool success) {
  if (!success) {
    ShowStageError("Error loading user data", "er_download_userdata_failed");
    return;
  }
  Utils::LivesManager::Instance().Initialize();
  Utils::HighScoreManager::Instance().Initialize();
  // Set after lives and high scores are initialised, so the stages that wait for UserData find
  // both ready.
  SetStep(InitializeState::UserData);
  // No stage stands for this load: the flag is already set, so a failure shows its message but
  // does not hold back the menu.
  GameManager::Instance().RefreshLevelConfig({}, [this](const std::string&) { ShowErrorDownload(kLevelConfigError); });
}

platform::Routine GameInitializer::C_InitializeStoreData() {
  platform::Engine& engine = platform::Engine::Current();
  const double start = engine.time().realtimeSinceStartup();
  // Gives the country lookup about 2 seconds at most, checking every 0.1, so some 20 times. Both
  // the limit and the pause use real time, not game time. The stage then goes on whether or not
  // the lookup has answered.
  while (!GeoLocationManager::Instance().IsLoaded() && engine.time().realtimeSinceStartup() - start < kCountryTimeout)
    co_await platform::WaitRealtime{kCountryPollInterval};
  GameManager& game = GameManager::Instance();
  const std::string builtin = GameManager::BuiltinResourceName(GameManager::BUILTIN_STORE_DATA);
  std::string& url = game.GameConfigs().storeDataURL;
  url = InsertSongConfigExtension(url, Utils::ABTestManager::Instance().SongConfigExtension());
  Log::Info("Initializing store data...");
  game.RefreshStoreData(
      builtin,
      [this] {
        Log::Info("Store data initialized...");
        SetStep(InitializeState::GameStoreData);
        // Made only now: the free song of the day is looked up in the catalogue.
        Utils::DailyRewardManager::Instance();
        // Installed only once the catalogue is there, so a resume during start-up does not load
        // the daily reward too early.
        GameManager::Instance().SetOnApplicationResumed([] { Utils::DailyRewardManager::Instance().LoadDailyReward(); });
      },
      [this](const std::string& message) {
        ShowStageError("Error downloading store data " + message, "er_download_storedata_failed");
      });
}

platform::Routine GameInitializer::C_InitializeGameLocalization() {
  Log::Info("Initializing game localization...");
  co_await platform::WaitSeconds{0.05f};
  GameManager::Instance().RefreshLocalizationData(
      [this](const std::vector<uint8_t>& bytes) {
        // A table that does not read is no better than none: the texts in force stay.
        if (!bytes.empty() && Utils::Localization::Instance().LoadTable(bytes))
          GameManager::Instance().ChooseLanguage();
        else
          Log::Warning("Can't load localization CSV");
        // Set even when the table could not be read, because the shipped texts are enough to play
        // with. Only the error callback below keeps this stage open.
        SetStep(InitializeState::GameLocalization);
      },
      [this](const std::string& message) {
        ShowStageError("Error downloading game localization data: " + message, "er_download_localization_failed");
      });
}

// This stage has nothing to load, so it is done as soon as it is called.
void GameInitializer::PrepareGameState() { SetStep(InitializeState::GameStates); }

platform::Routine GameInitializer::C_EnterGameWhenReady() {
  bool stop = false;
  while (!stop) {
    // The wait follows the test, so one more interval of 0.05 seconds passes between seeing the
    // seventh flag and entering the game.
    stop = CompletedStepCount() == NUM_INITIALIZE_STEP;
    co_await platform::WaitSeconds{kEnterCheckInterval};
  }
  // Set before the hand-over, so code that runs inside EnterGame already sees HasEnteredGame as
  // true.
  enteredGame_ = true;
  if (splashScreen) splashScreen->EnterGame();
}

// ---- failures ----

void GameInitializer::ShowStageError(const std::string& logLine, const char* messageKey) {
  // The log gets the fixed English line with its details, the player the text for the key in the
  // language now in force. That works before the localisation stage because GameBoot loads the
  // shipped texts.
  Log::Error(logLine);
  ShowErrorDownload(Utils::Localization::Instance().Get(messageKey));
}

void GameInitializer::ShowErrorDownload(const std::string& message) {
  // With no splash screen there is nowhere to show a message or a button; ShowStageError has
  // logged its line by then.
  if (!splashScreen) return;
  splashScreen->ShowMessage(message);
  splashScreen->ShowRetryButton();
}

// ---- services ----

void GameInitializer::LoadGameInit() {
  // The helper is made by WireGameServices. If there is none, ads are passed over and analytics
  // still start.
  if (Utils::AdHelper* ads = Utils::AdHelper::Instance()) ads->Initialize();
  InitializeAnalyticService();
}

void GameInitializer::InitializeAnalyticService() {
  Utils::AnalyticsHelper& analytics = Utils::AnalyticsHelper::Instance();
  analytics.Initialize();
  // Needs analytics initialised just above, and the game data that StartInitData loaded for the
  // launch count.
  analytics.LogGameLaunch(GameManager::Instance().GameData().numStart);
  Utils::ABTestManager::Instance().LogInfo();
}

}  // namespace Vellora::KeyRush

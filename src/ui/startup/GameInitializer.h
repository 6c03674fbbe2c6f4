#pragma once
// The game's entry into its own logic: initialises the services in a fixed order, then runs the
// data stages (versions, configuration, profile, then catalogue, localisation and game state) as
// routines, shows a localised message and the retry button when a stage fails, and opens the
// menu once every stage flag is set.
#include <array>
#include <functional>
#include <string>

#include "platform/core/Routine.h"
#include "platform/core/SingletonMono.h"
#include "ui/startup/InitializeState.h"

namespace Vellora::KeyRush {

class SplashScreenController;

class GameInitializer : public platform::SingletonMono<GameInitializer> {
 public:
  static constexpr const char* kTypeName = "GameInitializer";
  static constexpr float kStageCheckInterval = 0.03f;
  static constexpr float kEnterCheckInterval = 0.05f;
  static constexpr float kCountryTimeout = 2.0f;
  static constexpr float kCountryPollInterval = 0.1f;
  static constexpr const char* kLevelConfigError = "Error downloading config level";

  // The profile load as the profile stage runs it; the callback hears whether it worked.
  using UserDataLoader = std::function<void(std::function<void(bool)> onLoaded)>;

  SplashScreenController* splashScreen = nullptr;
  std::array<bool, NUM_INITIALIZE_STEP> gamestepInitialized{};

  // The entry chain; the splash screen calls it once it is visible. Later calls do nothing.
  void StartInitData();
  void ShowLoadingScreen();
  void InitializeGame();
  // The splash screen's retry button: a new run of the stages, skipping those already done.
  void RetryLastInitialization();
  // Ads and analytics; run once per launch, when the configuration stage is done.
  void LoadGameInit();
  void ShowErrorDownload(const std::string& message);
  void PrepareGameState();

  bool IsStepDone(InitializeState state) const;
  int CompletedStepCount() const;
  bool HasStarted() const { return started_; }
  // The enter-game routine has handed over to the splash screen.
  bool HasEnteredGame() const { return enteredGame_; }
  // Runs of the step routine started so far: one, plus one per retry.
  int StepRunCount() const { return stepRuns_; }

  // `extension` inserted just before the last "." of `url`; unchanged when either is empty or the
  // url has no ".".
  static std::string InsertSongConfigExtension(const std::string& url, const std::string& extension);

  // The profile stage loads through ProfileHelper unless told otherwise (tests make it fail).
  void SetUserDataLoader(UserDataLoader loader) { userDataLoader_ = std::move(loader); }

  platform::Routine C_InitializeGameSteps();
  platform::Routine C_InitializeGameVersions();
  platform::Routine C_InitializeGameConfig();
  platform::Routine C_InitializeUserData();
  platform::Routine C_InitializeStoreData();
  platform::Routine C_InitializeGameLocalization();
  platform::Routine C_EnterGameWhenReady();

 private:
  void SetStep(InitializeState state) { gamestepInitialized[static_cast<size_t>(state)] = true; }
  platform::Routine WaitForStep(InitializeState state);
  void ShowStageError(const std::string& logLine, const char* messageKey);
  void OnGameConfigLoaded();
  void OnUserDataLoaded(bool success);
  void InitializeAnalyticService();

  UserDataLoader userDataLoader_;
  bool started_ = false;
  bool enteredGame_ = false;
  bool gameInitLoaded_ = false;
  int stepRuns_ = 0;
};

}  // namespace Vellora::KeyRush

/*
 * Brings the game up on an engine, shuts it down and describes its state as JSON. GameBoot works
 * in a fixed order: clock and network, shipped texts, screens, service wiring, the first
 * singletons, and last the scene manager that opens the first screen. GameState reads what the
 * scene holds and then adds the sections registered through SetStateSection, which are kept as a
 * service of the engine.
 */
#include "ui/startup/GameBoot.h"

#include <ostream>

#include "app/analytics/LocalAnalytics.h"
#include "app/data/GameManager.h"
#include "app/data/Localization.h"
#include "platform/core/Engine.h"
#include "platform/device/Device.h"
#include "platform/net/Http.h"
#include "platform/services/social/LocalCloudUserStore.h"
#include "platform/storage/Preferences.h"
#include "platform/ui/FocusNavigator.h"
#include "platform/ui/UIEventSystem.h"
#include "profile/daily/DailyRewardManager.h"
#include "profile/lives/LivesManager.h"
#include "profile/profile/ProfileHelper.h"
#include "profile/social/FacebookManager.h"
#include "profile/songs/SongManager.h"
#include "ui/popups/notice/DataNoticeShower.h"
#include "ui/popups/reward/DailyRewardPopUp.h"
#include "ui/navigation/KeyRushSceneManager.h"
#include "ui/navigation/ProjectConstants.h"
#include "ui/navigation/SceneManager.h"
#include "ui/screens/GameScreens.h"
#include "ui/startup/GameInitializer.h"

namespace Vellora::KeyRush {
namespace {

// The splash screen speaks before the localisation stage has run (its failures, its captions), so
// the texts shipped with the game are in force from the start; the stage replaces them.
void LoadShippedTexts(platform::Engine& engine) {
  Utils::Localization& texts = Utils::Localization::Instance();
  // A table that is already loaded stays, so the shipped texts cannot replace newer ones.
  if (texts.IsLoaded()) return;
  auto bytes = GameManager::Instance().LoadLocalizationResource();
  if (!bytes || !texts.LoadTable(*bytes)) return;
  std::string language = engine.preferences().GetString(GameManager::PREF_CACHE_LANGUAGE);
  if (language.empty()) language = engine.device().SystemLanguage();
  // The cached choice comes first, then the device's language. Either may be missing from the
  // table, and then the fallback is selected.
  if (!texts.HasLanguage(language)) language = Utils::Localization::kFallbackLanguage;
  texts.SelectLanguage(language);
}

// Each record is written as its JSON line and parsed back, so the report has the same shape as
// that line. The parse does not throw; a line that is not valid JSON becomes a discarded value in
// the list.
nlohmann::ordered_json EventsJson(const std::vector<Utils::AnalyticsEventRecord>& events) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const Utils::AnalyticsEventRecord& e : events)
    list.push_back(nlohmann::ordered_json::parse(e.ToJsonLine(), nullptr, false));
  return list;
}

}  // namespace

void GameBoot(platform::Engine& engine, const GameBootOptions& options) {
  // Set before everything else, so later steps that read the clock already get the requested time.
  if (options.now) engine.clock().SetNow(*options.now);
  if (options.offline) {
    engine.device().SetInternetReachability(platform::NetworkReachability::NotReachable);
    engine.http().SetRemoteAllowed(false);
    if (platform::LocalCloudUserStore* cloud = platform::LocalCloudUserStore::Current()) cloud->SetReachable(false);
  }
  LoadShippedTexts(engine);
  RegisterGameScreens(engine.scene());
  RegisterRewardPopup(engine.scene());
  WireGameServices(engine, options.services);
  platform::UIEventSystem::Instance();
  // The provider is installed before the scene manager is made, so it asks HasInstance and answers
  // with no roots until then.
  platform::FocusNavigator::Instance().SetScopeProvider([] {
    return SSSceneManager::HasInstance() ? SSSceneManager::Instance().FrontmostRoots() : std::vector<platform::Node*>{};
  });
  // The profile holds back its saves while start-up or a run is on screen.
  Utils::ProfileHelper::Instance().SetCurrentSceneQuery(
      [] { return ProjectConstants::ExtentionHelpers::GetName(SceneManager::Instance().CurrentScene()); });
  // Only makes the initializer; its stages wait for StartInitData.
  GameInitializer::Instance();
  // A file that could not be read, a save that failed: the player hears of it at home.
  ShowDataNoticesAtHome(engine);
  // Opens "FirstLoad" through the navigation; the splash screen starts the rest.
  SSSceneManager::Create<KeyRushSceneManager>();
}

void GameQuit(platform::Engine& engine) {
  // Closing the program is the desktop's going to the background: everything that saves on pause
  // (the profile) saves now.
  engine.SetApplicationPaused(true);
  // Comes after the pause, so that preferences changed by the pause handlers are written too.
  engine.preferences().Save();
}

void GameQuit(platform::Engine& engine, const GameBootOptions& options, std::ostream& out) {
  // The report is made after this, so it shows the state the pause left behind.
  GameQuit(engine);
  if (options.printState) out << GameStateReport(engine) << "\n";
}

namespace {

struct StateSections {
  std::map<std::string, std::function<nlohmann::ordered_json()>> sections;
};

}  // namespace

// An empty function is never stored, which is why GameState can call each section without testing
// it.
void SetStateSection(platform::Engine& engine, const std::string& name, std::function<nlohmann::ordered_json()> section) {
  auto& all = engine.Service<StateSections>().sections;
  if (section)
    all[name] = std::move(section);
  else
    all.erase(name);
}

std::string FrontScreen(platform::Engine& engine) {
  // Looked up in the scene and may be null: asking before the first screen gives an empty name.
  const SSSceneManager* stack = engine.scene().FindComponent<SSSceneManager>();
  if (!stack) return {};
  return stack->PopUpStack().empty() ? stack->CurrentScreen() : stack->PopUpStack().back();
}

nlohmann::ordered_json GameState(platform::Engine& engine) {
  const platform::Scene& scene = engine.scene();
  nlohmann::ordered_json state;
  state["screen"] = FrontScreen(engine);
  nlohmann::ordered_json stages = nlohmann::ordered_json::object();
  const GameInitializer* init = scene.FindComponent<GameInitializer>();
  for (int i = 0; i < NUM_INITIALIZE_STEP; ++i) {
    const auto step = static_cast<InitializeState>(i);
    // Without an initializer each stage reads false, so the report keeps the same stage keys.
    stages[InitializeStateName(step)] = init && init->IsStepDone(step);
  }
  state["stages"] = std::move(stages);
  const Utils::ProfileHelper* profile = scene.FindComponent<Utils::ProfileHelper>();
  state["diamonds"] = profile ? profile->CurrentDiamond() : 0;
  state["lives"] = profile ? profile->CurrentLife() : 0;
  if (const Utils::LivesManager* lives = scene.FindComponent<Utils::LivesManager>()) state["livesState"] = lives->StateJson();
  state["dailyReward"] = Utils::DailyRewardManager::Instance().StateJson();
  if (const Utils::FacebookManager* social = scene.FindComponent<Utils::FacebookManager>()) state["social"] = social->StateJson();
  state["songs"] = Utils::SongManager::Instance().SongStateJson();
  state["analytics"] = {{"engine", EventsJson(engine.Service<Utils::LocalEngineAnalytics>().Events())},
                        {"social", EventsJson(engine.Service<Utils::LocalSocialAppEvents>().Events())}};
  // Added last and in name order. A section named like a key above, such as "lives", replaces that
  // value.
  for (const auto& [name, section] : engine.Service<StateSections>().sections) state[name] = section();
  return state;
}

std::string GameStateReport(platform::Engine& engine) {
  // Bytes that are not valid UTF-8 become replacement characters; the default handler would throw.
  // The indent of -1 keeps the report on one line.
  return GameState(engine).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace Vellora::KeyRush

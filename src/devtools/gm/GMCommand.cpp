/*
 * Carries out the developer commands and registers them under their console names.
 * EnsureGmCommands builds the single GMCommand in a slot owned by the current engine and hands it
 * to ConsoleCommands, which learns names, parameters and help texts from ListConsoleMethods. The
 * commands themselves are thin: they pass a checked or clamped value to the quality settings, the
 * session, the profile, the ads or the A/B options. Commands that need a profile or an ad helper
 * do nothing when there is none.
 */
#include "devtools/gm/GMCommand.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "app/ads/AdHelper.h"
#include "app/config/ABTestManager.h"
#include "app/data/GameManager.h"
#include "devtools/DevToolsPort.h"
#include "devtools/console/QualitySettings.h"
#include "platform/core/Log.h"
#include "profile/profile/ProfileHelper.h"
#include "profile/progress/UserLevel.h"

namespace Vellora::KeyRush {
namespace {

// Kept as an engine service, so the commands are reached through the current engine and not
// through a global variable.
struct GmCommandSlot {
  std::unique_ptr<GMCommand> instance;
};

GmCommandSlot& Slot() { return platform::Engine::Current().Service<GmCommandSlot>(); }

}  // namespace

GMCommand& EnsureGmCommands() {
  GmCommandSlot& slot = Slot();
  if (!slot.instance) {
    slot.instance = std::make_unique<GMCommand>();
    // Registration sits inside the creation branch, so repeated calls do not add the same provider
    // twice. ConsoleCommands gets a reference to the object the slot owns.
    Utils::ConsoleCommands::Instance().AddCommandProvider(*slot.instance);
  }
  return *slot.instance;
}

// The engine is checked first because Slot() asks for the current one. This only looks: it never
// creates the commands.
GMCommand* ExistingGmCommands() { return platform::Engine::HasCurrent() ? Slot().instance.get() : nullptr; }

void LogoutFromCloudStore() {
  platform::Log::Info("Logging out from Parse...");
  // The logout is a callable supplied through the port and may be empty; calling an empty
  // std::function would throw, so that case ends in a warning.
  if (const auto& logout = DevToolsPort::Instance().logoutCloudStore)
    logout();
  else
    platform::Log::Warning("No cloud user store in this build: nothing to log out of");
}

void GMCommand::ListConsoleMethods(Utils::ConsoleMethodList<GMCommand>& list) {
  using S = std::string;
  // Help and Auto are overloaded, so a cast has to pick the member function; the bare name would
  // be ambiguous. Each overload is added under the same name with its own parameter list.
  list.Add("Help", static_cast<S (GMCommand::*)()>(&GMCommand::Help), {}, {"Display all available command"})
      .Add("Help", static_cast<S (GMCommand::*)(S)>(&GMCommand::Help), {"command"}, {"Display a specific command"})
      .Add("Quality", &GMCommand::Quality, {"level"}, {"Change current quality settings.", kQualityDetail})
      .Add("CheckQuality", &GMCommand::CheckQuality, {}, {"Get current quality settings."})
      .Add("Auto", static_cast<S (GMCommand::*)(int32_t)>(&GMCommand::Auto), {"value"},
           {"Autoplay the next songs when the value is above 0."})
      .Add("Auto", static_cast<S (GMCommand::*)()>(&GMCommand::Auto), {}, {"Autoplay the next songs."})
      .Add("NotAuto", &GMCommand::NotAuto, {}, {"Play the next songs by hand."})
      .Add("PauseGame", &GMCommand::PauseGame, {"value"}, {"Pause (above 0) or continue the game."})
      .Add("Unsync", &GMCommand::Unsync, {}, {"Log out of the cloud user store."})
      .Add("Ad", &GMCommand::Ad, {}, {"Show a test interstitial."})
      .Add("Rads", &GMCommand::Rads, {}, {"Switch ads back on."})
      .Add("gem", &GMCommand::gem, {"n"}, {"Add diamonds."})
      .Add("exp", &GMCommand::exp, {"n"}, {"Add experience."})
      .Add("ab", &GMCommand::ab, {}, {"Log the A/B assignment."})
      .Add("ag", &GMCommand::ag, {"value"}, {"In-game achievement option: on above 0."})
      .Add("day0pn", &GMCommand::day0pn, {"value"}, {"Day-0 notification option, 0 to 2."})
      .Add("itp", &GMCommand::itp, {"value"}, {"Interstitial policy option, 0 to 3."})
      .Add("sc", &GMCommand::sc, {"value"}, {"Song-config option, 0 to 4."})
      .Add("lc", &GMCommand::lc, {"value"}, {"Level-config option, 0 to 2."});
}

std::string GMCommand::Help() {
  std::string text = Utils::ConsoleCommands::Instance().GetAllCommandHelps();
  platform::Log::Error(text);
  return text;
}

std::string GMCommand::Help(std::string command) {
  std::string text = Utils::ConsoleCommands::Instance().GetCommandHelp(command);
  platform::Log::Error(text);
  return text;
}

std::string GMCommand::Quality(int32_t level) {
  Utils::QualitySettings::Instance().SetQualityLevel(level);
  // CheckQuality reads the level back after the change, so the answer shows what the settings now
  // hold and not the number typed.
  return "Quality now set to: " + CheckQuality();
}

std::string GMCommand::CheckQuality() {
  const Utils::QualitySettings& q = Utils::QualitySettings::Instance();
  return std::string(q.Name()) + " (" + std::to_string(q.GetQualityLevel()) + ")";
}

std::string GMCommand::Auto(int32_t value) {
  // Only the sign matters to the flag, while the answer repeats the number: 5 turns autoplay on
  // and answers "Is AutoPlay:5", -3 turns it off and answers "Is AutoPlay:-3".
  GameManager::Instance().SessionData().autoplay = value > 0;
  return "Is AutoPlay:" + std::to_string(value);
}

std::string GMCommand::PauseGame(int32_t value) { return value > 0 ? "Pausing game" : "Continuing game"; }

void GMCommand::Unsync() { LogoutFromCloudStore(); }

void GMCommand::Ad() {
  if (Utils::AdHelper* ads = Utils::AdHelper::Instance()) ads->TestInterstitial();
}

void GMCommand::Rads() {
  if (Utils::AdHelper* ads = Utils::AdHelper::Instance()) ads->SetNoAds(false);
}

// A negative n takes diamonds away. Near the limit, 2147483000 plus 1000 gives 2147484000 in 64
// bits and is stored as 2147483647.
void GMCommand::gem(int32_t n) {
  if (!Utils::ProfileHelper::HasInstance()) return;
  Utils::ProfileHelper& profile = Utils::ProfileHelper::Instance();
  // Any amount may be typed: the count stays a 32-bit number instead of wrapping round.
  const int64_t sum = static_cast<int64_t>(profile.CurrentDiamond()) + n;
  profile.SetCurrentDiamond(static_cast<int32_t>(
      std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max())));
}

void GMCommand::exp(int32_t n) {
  // Both are needed: the profile receives the experience and GameManager supplies the level table
  // it is counted against.
  if (!Utils::ProfileHelper::HasInstance() || !GameManager::HasInstance()) return;
  Utils::ProfileHelper& profile = Utils::ProfileHelper::Instance();
  Utils::AddExpForUser(profile, n, GameManager::Instance().LevelConfig().get());
  profile.MarkUserDataChanged();
}

void GMCommand::ab() { Utils::ABTestManager::Instance().LogInfo(); }

void GMCommand::ag(int32_t value) { Utils::ABTestManager::Instance().InGameAchievementOption = value > 0 ? 1 : 0; }

// Out-of-range numbers go to the nearest end: 7 stores 2 and -1 stores 0. The three options below
// work the same way with their own upper ends.
void GMCommand::day0pn(int32_t value) { Utils::ABTestManager::Instance().Day0PnOption = std::clamp(value, 0, 2); }

void GMCommand::itp(int32_t value) { Utils::ABTestManager::Instance().InterstitialPolicy = std::clamp(value, 0, 3); }

void GMCommand::sc(int32_t value) { Utils::ABTestManager::Instance().SongConfigOption = std::clamp(value, 0, 4); }

void GMCommand::lc(int32_t value) { Utils::ABTestManager::Instance().LevelConfigOption = std::clamp(value, 0, 2); }

}  // namespace Vellora::KeyRush

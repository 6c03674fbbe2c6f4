/*
 * Runs the battle home and settings panels once HomeScreen has built them and filled in their node
 * pointers. On enabling, each panel starts its slide and redraws itself from the stored state; on
 * disabling, it drops its listeners. HomePanelSlide listens for the home screen's panel change and
 * plays the hide clip before the panel is swapped. Presses change the setting at its owner first
 * (audio, preferences or game options) and then redraw the switch, so the picture follows the
 * stored value.
 */
#include "ui/screens/HomePanels.h"

#include "app/ads/AdHelper.h"
#include "app/analytics/AnalyticsHelper.h"
#include "app/audio/AudioBackground.h"
#include "app/audio/AudioEffect.h"
#include "app/audio/AudioManager.h"
#include "app/audio/GameSounds.h"
#include "app/data/GameManager.h"
#include "app/data/Localization.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Node.h"
#include "platform/render/Label.h"
#include "platform/storage/Preferences.h"
#include "platform/ui/Animation.h"
#include "profile/songs/SongManager.h"
#include "ui/navigation/GroupHomeSceneManager.h"
#include "ui/navigation/SceneManager.h"
#include "ui/screens/ExternalLinks.h"
#include "ui/screens/MainMenuController.h"
#include "ui/screens/LanguagePopup.h"
#include "ui/screens/SongListView.h"
#include "ui/screens/UiKit.h"

namespace Vellora::KeyRush {
namespace {

using platform::Vec3;

constexpr float kSlideInSeconds = 0.26f;
// Within the home screen's 0.12 s before it swaps the panels.
constexpr float kSlideOutSeconds = 0.12f;
// As wide as the 1080 backdrop, so a panel slid out by this much lies wholly beside it.
constexpr float kSlideDistance = 1080;
constexpr float kLastSongNameWidth = 660;
constexpr float kLastSongNameSize = 60;

// The language in force, named in itself.
std::string CurrentLanguageName() {
  // Looks the name up in the current language's own column; if that has no entry, the language's
  // identifier is shown instead of a blank.
  const Utils::Localization& texts = Utils::Localization::Instance();
  std::string name = texts.GetIn(ChooseLanguageItemView::kNativeNameKey, texts.CurrentLanguage());
  return name.empty() ? texts.CurrentLanguage() : name;
}

// Skips null nodes and nodes already in the wanted state, so callers can pass optional nodes and
// redraw freely.
void SetActive(platform::Node* node, bool on) {
  if (node && node->activeSelf() != on) node->SetActive(on);
}

std::string OnOff(bool on) { return Utils::Localization::Instance().Get(on ? "set_on" : "set_off"); }

void PlaySongFromHome(const SongPtr& song) {
  if (song) Utils::SongManager::Instance().TryToPlay(song, BattleHomeController::kPlace);
}

}  // namespace

// ---- slide ----

void AddPanelSlideClips(platform::Animation& animation, const std::string& showTrigger,
                        const std::string& hideTrigger, float enterFrom) {
  // With enterFrom -1 the panel starts at x = -1080, comes to rest at 0 and leaves to -1080 again.
  // The clips set the panel's position outright, so its content must be laid out around the
  // origin.
  const Vec3 side{enterFrom * kSlideDistance, 0, 0};
  platform::AnimationClip in(showTrigger);
  in.Position("", {{0, side, platform::Ease::OutCubic}, {kSlideInSeconds, Vec3{0, 0, 0}}});
  platform::AnimationClip out(hideTrigger);
  out.Position("", {{0, Vec3{0, 0, 0}, platform::Ease::InCubic}, {kSlideOutSeconds, side}});
  animation.AddClip(in);
  animation.AddClip(out);
  // Trigger and clip share one name, so HomePanelSlide needs to know just the trigger.
  animation.AddTrigger(showTrigger, showTrigger);
  animation.AddTrigger(hideTrigger, hideTrigger);
  animation.SetUseUnscaledTime(true);
}

// Plays the entry, then listens for the next panel change. The previous handler is removed first,
// so calling this twice does not leave two of them. The handler holds `this`, so Hidden must run
// before the slide object goes away.
void HomePanelSlide::Shown(platform::Animation* animation) {
  animation_ = animation;
  if (animation_) animation_->SetTrigger(showTrigger_);
  if (!GroupHomeSceneManager::HasInstance()) return;
  GroupHomeSceneManager& home = GroupHomeSceneManager::Instance();
  home.onPanelChange.Remove(subscription_);
  subscription_ = home.onPanelChange.Add([this](GroupHomeSceneType type) { OnPanelChange(type); });
}

void HomePanelSlide::Hidden() {
  // The home manager may already be gone at teardown; the handle is cleared either way, 0 meaning
  // no subscription.
  if (subscription_ && GroupHomeSceneManager::HasInstance()) GroupHomeSceneManager::Instance().onPanelChange.Remove(subscription_);
  subscription_ = 0;
}

// The target panel is not looked at: a subscribed slide takes any announced change as its cue to
// leave.
void HomePanelSlide::OnPanelChange(GroupHomeSceneType) {
  if (animation_) animation_->SetTrigger(hideTrigger_);
}

// ---- battle home ----

BattleHomeController::BattleHomeController() : clip_Money(Utils::GameSounds::kMoney) {}

SongPtr BattleHomeController::GetLastSongPlayedById() { return SongListSceneController::LastPlayedCatalogueSong(); }

SongPtr BattleHomeController::GetSongDataModelById(int id) {
  // A missing manager, missing store data and an unknown ID all fall through to the same logged
  // null.
  if (GameManager::HasInstance())
    if (const auto& store = GameManager::Instance().StoreData())
      if (SongPtr song = store->GetSongDataModelById(id)) return song;
  platform::Log::Error("ERROR: GetSongDataModelById() = NULL , BattleHomeController");
  return nullptr;
}

void BattleHomeController::OnEnable() {
  slide_.Shown(anmController);
  Init();
}

void BattleHomeController::OnDisable() { slide_.Hidden(); }

// Runs at each enabling, so a song played since the last visit appears here. Labels may be null
// and are then skipped.
void BattleHomeController::Init() {
  lastSongPlayed = GetLastSongPlayedById();
  if (lbLastSongName) {
    // One line, so the caption above and the author below stay clear of it.
    lbLastSongName->SetText(lastSongPlayed ? lastSongPlayed->name : "");
    // Starts from size 60 and fits the name into 660, so the size is worked out afresh for each
    // name.
    lbLastSongName->SetFontSize(UiKit::FitFontSize(lbLastSongName->text(), kLastSongNameWidth, kLastSongNameSize, true));
  }
  if (lbLastSongAuthor) lbLastSongAuthor->SetText(lastSongPlayed ? lastSongPlayed->author : "");
  // A negative primary price marks a song played after a video. Exactly one of the two play
  // buttons is on; without a last song it is the free one, whose press then does nothing.
  const bool afterVideo = lastSongPlayed && lastSongPlayed->pricePrimary < 0;
  SetActive(btnPlayAds, afterVideo);
  SetActive(btnPlayFree, !afterVideo);
  auto fill = [](const std::vector<int>& ids, const std::vector<SongItemView*>& rows) {
    // Pairs IDs and rows by index and stops at the shorter list.
    for (size_t i = 0; i < ids.size() && i < rows.size(); ++i) {
      if (!rows[i]) continue;
      SongPtr song = GetSongDataModelById(ids[i]);
      // A row without its song would show the one it held before.
      SetActive(&rows[i]->node(), song != nullptr);
      if (song) rows[i]->SetSong(song, static_cast<int>(i));
    }
  };
  fill(idFree, listItemViewFree);
  fill(idPremium, listItemViewPremium);
}

void BattleHomeController::PlaySong() { PlaySongFromHome(lastSongPlayed); }

void BattleHomeController::PlayAds() {
  Utils::AdHelper* ads = Utils::AdHelper::Instance();
  if (!ads || !lastSongPlayed) return;
  // The callback keeps its own hold on the song, so it plays the one chosen at the press even if
  // Init changes lastSongPlayed meanwhile. Endless mode is turned off before the song is started.
  ads->ShowRewardVideo(Utils::RewardType::Custom, [song = lastSongPlayed] {
    GameManager::Instance().SessionData().endless = false;
    PlaySongFromHome(song);
  });
}

void BattleHomeController::AdsForRuby() {
  Utils::AdHelper* ads = Utils::AdHelper::Instance();
  if (!ads) return;
  ads->ShowRewardVideo(Utils::RewardType::Ruby, [clip = clip_Money] { Utils::AudioEffect::Instance().PlaySound(clip); });
}

// ---- settings ----

bool SettingSceneController::SoundEnabled() {
  // Only a stored 1 means muted, so a first launch without the preference has sound.
  return platform::Engine::Current().preferences().GetInt(kMuteSoundPreference, 0) != 1;
}

void SettingSceneController::ApplyStoredSound() { Utils::AudioManager::Instance().SetMuteSFX(!SoundEnabled()); }

void SettingSceneController::OnEnable() {
  slide_.Shown(anmController);
  // From here a language change redraws the texts; what changed while the panel was hidden is
  // caught by the redraws below.
  languageChanged_.Set(true);
  CheckMusic();
  ShowSound();
  ShowHD();
  if (lbLanguage) lbLanguage->SetText(CurrentLanguageName());
}

void SettingSceneController::OnDisable() {
  slide_.Hidden();
  languageChanged_.Set(false);
}

void SettingSceneController::OnLanguageChanged(const Utils::MessagePtr&) {
  if (lbLanguage) lbLanguage->SetText(CurrentLanguageName());
  // The switch captions are texts of the table too.
  CheckMusic();
  ShowSound();
  ShowHD();
}

void SettingSceneController::CheckMusic() {
  const bool on = Utils::AudioBackground::Instance().canMusic;
  SetActive(sprON, on);
  SetActive(sprOFF, !on);
  if (lbON_OFF) lbON_OFF->SetText(OnOff(on));
}

void SettingSceneController::OnBackgroundMusicClick() {
  // The call takes no wanted state, so CheckMusic reads canMusic again to show the result.
  Utils::AudioBackground::Instance().SetCanMusic();
  CheckMusic();
}

void SettingSceneController::ShowSound() {
  const bool on = SoundEnabled();
  SetActive(soundOn, on);
  SetActive(soundOff, !on);
  if (lbSound) lbSound->SetText(OnOff(on));
}

// `enableSound` is the state wanted, not the present one. The preference must be written before
// ShowSound, which reads the switch back from it.
void SettingSceneController::OnSoundTogglePressed(bool enableSound) {
  const bool mute = !enableSound;
  Utils::AnalyticsHelper::Instance().LogClickItem(std::string("Mute sound: ") + (mute ? "True" : "False"));
  Utils::AudioManager::Instance().SetMuteSFX(mute);
  platform::Preferences& prefs = platform::Engine::Current().preferences();
  prefs.SetInt(kMuteSoundPreference, mute ? 1 : 0);
  prefs.Save();
  ShowSound();
}

void SettingSceneController::ShowHD() {
  const bool on = GameManager::Instance().option().HDGraphicOn();
  SetActive(hdOn, on);
  SetActive(hdOff, !on);
  if (lbHD) lbHD->SetText(OnOff(on));
}

void SettingSceneController::OnHDTogglePressed(platform::Node* objOn, platform::Node* objOff) {
  GameManager& game = GameManager::Instance();
  const bool on = !game.option().HDGraphicOn();
  game.option().SetHDGraphicOn(on);
  Utils::AnalyticsHelper::Instance().LogClickItem(std::string("HD: ") + (on ? "True" : "False"));
  SetActive(objOn, on);
  SetActive(objOff, !on);
  if (lbHD) lbHD->SetText(OnOff(on));
  // Applied after the option is stored, so the new quality is already set when the effect settings
  // are worked out.
  game.SettingEffect();
}

void SettingSceneController::OnFeedbackButtonClicked() {
  // A link left empty in the configuration is ignored by Open, which also refuses addresses that
  // are not web pages.
  ExternalLinks::Instance().Open(GameManager::Instance().GameConfigs().feedbackLink);
}
void SettingSceneController::OnRequestButtonClicked() {
  ExternalLinks::Instance().Open(GameManager::Instance().GameConfigs().requestSongLink);
}

void SettingSceneController::LikeFanpage() {
  ExternalLinks::Instance().Open(GameManager::Instance().GameConfigs().fanpageLink);
}

void SettingSceneController::OnChooseLanuageClicked() {
  Utils::AnalyticsHelper::Instance().LogClickItem("ChooseLanguage");
  SceneManager::Instance().OpenPopup(ProjectConstants::Scenes::Language);
}

void SettingSceneController::OnRateClicked() {
  Utils::AnalyticsHelper::Instance().LogClickItem("Rate in SETTING");
  SceneManager::Instance().OpenPopup(ProjectConstants::Scenes::Rate2);
}

// Changes the panel and then the overlay's marking; the cast gives null when there is no menu or
// it is of another type, and the marking is skipped.
void SettingSceneController::GoBack() {
  if (!GroupHomeSceneManager::HasInstance()) return;
  GroupHomeSceneManager::Instance().OpenPanelAnim(GroupHomeSceneType::SongList);
  // The overlay's buttons show where the home screen is going.
  if (auto* menu = dynamic_cast<MainMenuController*>(SceneManager::Instance().MainMenu()))
    menu->MarkPanel(GroupHomeSceneType::SongList);
}

}  // namespace Vellora::KeyRush

#pragma once
// The battle home and settings panels of the home screen. Each slides in when it shows and slides
// out when the home screen announces a switch to another panel.
#include <string>
#include <vector>

#include "app/bus/Message.h"
#include "platform/core/Component.h"
#include "song/catalog/SongDataModel.h"
#include "ui/navigation/MainMenuTypes.h"
#include "ui/screens/BusSubscription.h"

namespace platform {
class Animation;
class Label;
class Node;
}  // namespace platform

namespace Vellora::KeyRush {

class SongItemView;

// A panel's slide: `showTrigger` when the panel shows, `hideTrigger` when the home screen starts
// switching away from it.
class HomePanelSlide {
 public:
  HomePanelSlide(std::string showTrigger, std::string hideTrigger)
      : showTrigger_(std::move(showTrigger)), hideTrigger_(std::move(hideTrigger)) {}

  void Shown(platform::Animation* animation);
  void Hidden();

 private:
  void OnPanelChange(GroupHomeSceneType type);

  std::string showTrigger_, hideTrigger_;
  platform::Animation* animation_ = nullptr;
  int subscription_ = 0;
};

// Builds the slide clips and triggers onto `animation`, which moves its own node: in from the side
// `enterFrom` (+1 right, -1 left) and back out that way, as the bottom bar orders the panels.
void AddPanelSlideClips(platform::Animation& animation, const std::string& showTrigger,
                        const std::string& hideTrigger, float enterFrom);

// The last song played, ready to play again (straight away, or after a video for a song that is
// played after videos), a video for diamonds, and a few free and premium songs.
class BattleHomeController : public platform::Component {
 public:
  static constexpr const char* kPlace = "HOME";
  static constexpr const char* kShowTrigger = "showtoright";
  static constexpr const char* kHideTrigger = "hidetoleft";

  platform::Label* lbLastSongName = nullptr;
  platform::Node* btnPlayFree = nullptr;
  platform::Node* btnPlayAds = nullptr;
  std::string clip_Money;
  SongPtr lastSongPlayed;
  // The songs of the panel's rows, by catalogue ID, row for row.
  std::vector<int> idFree;
  std::vector<SongItemView*> listItemViewFree;
  std::vector<int> idPremium;
  std::vector<SongItemView*> listItemViewPremium;

  platform::Label* lbLastSongAuthor = nullptr;
  platform::Animation* anmController = nullptr;

  BattleHomeController();

  void Init();
  void PlaySong();
  // After a video of the custom kind: the song is played in normal mode.
  void PlayAds();
  // Diamonds for a video; the ad front pays them, the panel plays the money sound.
  void AdsForRuby();
  static SongPtr GetLastSongPlayedById();
  // The first song of the catalogue with that ID; null (logged) when there is none.
  static SongPtr GetSongDataModelById(int id);

  void OnEnable() override;
  void OnDisable() override;

 private:
  HomePanelSlide slide_{kShowTrigger, kHideTrigger};
};

// Switches (music, sound effects, HD graphics), the language chooser, the rating popup and the
// links to the game's page.
class SettingSceneController : public platform::Component {
 public:
  static constexpr const char* kShowTrigger = "showtoleft";
  static constexpr const char* kHideTrigger = "hidetoright";
  // The sound switch, so it holds across launches: 1 muted, 0 (or absent) sounding.
  static constexpr const char* kMuteSoundPreference = "MuteSFX";

  platform::Animation* anmController = nullptr;
  platform::Node* compTable = nullptr;
  // The music switch's two states and its caption.
  platform::Node* sprON = nullptr;
  platform::Node* sprOFF = nullptr;
  platform::Label* lbON_OFF = nullptr;
  platform::Node* feedback = nullptr;
  platform::Node* requestSong = nullptr;

  platform::Node* soundOn = nullptr;
  platform::Node* soundOff = nullptr;
  platform::Label* lbSound = nullptr;
  platform::Node* hdOn = nullptr;
  platform::Node* hdOff = nullptr;
  platform::Label* lbHD = nullptr;
  platform::Label* lbLanguage = nullptr;

  void OnBackgroundMusicClick();
  void OnSoundTogglePressed(bool enableSound);
  // Flips HD graphics, reports it, and applies the quality.
  void OnHDTogglePressed(platform::Node* objOn, platform::Node* objOff);
  void OnFeedbackButtonClicked();
  void OnRequestButtonClicked();
  void LikeFanpage();
  void OnChooseLanuageClicked();
  void OnRateClicked();
  void GoBack();
  void OpenCrossPromotion() {}
  void OnNoAdsClicked() {}
  // Shows the music switch as the menu music setting has it.
  void CheckMusic();
  void ShowSound();
  void ShowHD();

  // Whether sound effects are on, as the preferences remember it.
  static bool SoundEnabled();
  // Start-up: the remembered sound switch reaches the sound front.
  static void ApplyStoredSound();

  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnLanguageChanged(const Utils::MessagePtr& message);

  HomePanelSlide slide_{kShowTrigger, kHideTrigger};
  BusSubscription languageChanged_{Utils::MessageBusType::LanguageChanged, this,
                                   &SettingSceneController::OnLanguageChanged};
};

}  // namespace Vellora::KeyRush

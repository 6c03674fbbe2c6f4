#pragma once
// The battle home and settings panels of the home screen.
#include <vector>

#include "platform/core/Component.h"
#include "song/catalog/SongDataModel.h"

namespace platform {
class Label;
class Node;
}  // namespace platform

namespace Vellora::KeyRush {

// The last song played, ready to play again.
class BattleHomeController : public platform::Component {
 public:
  platform::Label* lbLastSongName = nullptr;
  platform::Label* lbLastSongAuthor = nullptr;
  platform::Node* btnPlayFree = nullptr;
  platform::Node* btnPlayAds = nullptr;
  SongPtr lastSongPlayed;

  void Init();
  static SongPtr GetLastSongPlayedById();
  // The first song of the catalogue with that ID; null (logged) when there is none.
  static SongPtr GetSongDataModelById(int id);

  void OnEnable() override;
};

// Switches: music, sound, HD graphics; the language in force.
class SettingSceneController : public platform::Component {
 public:
  platform::Node* hdOn = nullptr;
  platform::Node* hdOff = nullptr;
  platform::Label* lbHD = nullptr;
  platform::Label* lbLanguage = nullptr;

  // Shows the HD switch as the options record has it.
  void ShowHD();
  // Flips HD graphics, reports it, and applies the quality.
  void OnHDTogglePressed(platform::Node* objOn, platform::Node* objOff);

  void OnEnable() override;
};

}  // namespace Vellora::KeyRush

#include "ui/screens/HomePanels.h"

#include "app/analytics/AnalyticsHelper.h"
#include "app/data/GameManager.h"
#include "app/data/Localization.h"
#include "platform/core/Log.h"
#include "platform/core/Node.h"
#include "platform/render/Label.h"
#include "ui/screens/SongListView.h"

namespace Vellora::KeyRush {

// ---- battle home ----

SongPtr BattleHomeController::GetLastSongPlayedById() { return SongListSceneController::LastPlayedSong(); }

SongPtr BattleHomeController::GetSongDataModelById(int id) {
  if (GameManager::HasInstance())
    if (const auto& store = GameManager::Instance().StoreData())
      for (const SongPtr& song : store->listAllSongs)
        if (song && song->ID == id) return song;
  platform::Log::Error("ERROR: GetSongDataModelById() = NULL , BattleHomeController");
  return nullptr;
}

void BattleHomeController::OnEnable() { Init(); }

void BattleHomeController::Init() {
  lastSongPlayed = GetLastSongPlayedById();
  if (lbLastSongName) lbLastSongName->SetText(lastSongPlayed ? lastSongPlayed->name : "");
  if (lbLastSongAuthor) lbLastSongAuthor->SetText(lastSongPlayed ? lastSongPlayed->author : "");
  const bool afterVideo = lastSongPlayed && lastSongPlayed->pricePrimary < 0;
  if (btnPlayAds) btnPlayAds->SetActive(afterVideo);
  if (btnPlayFree) btnPlayFree->SetActive(!afterVideo);
}

// ---- settings ----

void SettingSceneController::OnEnable() {
  ShowHD();
  if (lbLanguage) lbLanguage->SetText(Utils::Localization::Instance().CurrentLanguage());
}

void SettingSceneController::ShowHD() {
  const bool on = GameManager::Instance().option().HDGraphicOn();
  if (hdOn) hdOn->SetActive(on);
  if (hdOff) hdOff->SetActive(!on);
  if (lbHD)
    lbHD->SetText(Utils::Localization::Instance().Get(on ? "set_on" : "set_off"));
}

void SettingSceneController::OnHDTogglePressed(platform::Node* objOn, platform::Node* objOff) {
  GameManager& game = GameManager::Instance();
  const bool on = !game.option().HDGraphicOn();
  game.option().SetHDGraphicOn(on);
  Utils::AnalyticsHelper::Instance().LogClickItem(std::string("HD: ") + (on ? "True" : "False"));
  if (objOn) objOn->SetActive(on);
  if (objOff) objOff->SetActive(!on);
  if (lbHD) lbHD->SetText(Utils::Localization::Instance().Get(on ? "set_on" : "set_off"));
  game.SettingEffect();
}

}  // namespace Vellora::KeyRush

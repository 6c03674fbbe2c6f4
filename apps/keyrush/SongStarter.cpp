#include "SongStarter.h"

#include "app/data/GameManager.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Node.h"
#include "profile/songs/SongManager.h"
#include "ui/navigation/ProjectConstants.h"
#include "ui/navigation/SceneManager.h"
#include "ui/stack/SSSceneManager.h"

namespace Vellora::KeyRush {

void SongStarter::Update() {
  if (started_ || failed_) return;
  using ProjectConstants::Scenes;
  if (SceneManager::Instance().CurrentScene() != Scenes::Music_) return;
  if (!SSSceneManager::HasInstance() || SSSceneManager::Instance().IsBusy()) return;
  const auto& store = GameManager::Instance().StoreData();
  if (!store) return;
  SongPtr song = Utils::SongManager::FindSong(song_, store->listAllSongs);
  if (!song)
    for (const SongPtr& s : store->listAllSongs)
      if (s && std::to_string(s->ID) == song_) song = s;
  if (!song) {
    platform::Log::Error("No song " + song_ + " in the catalogue");
    failed_ = true;
    return;
  }
  GameManager::Instance().SessionData().autoplay = autoplay_;
  Utils::SongManager::Instance().TryToPlay(song, "CommandLine");
  started_ = true;
}

SongStarter& StartSongWhenHome(const std::string& song, bool autoplay) {
  platform::Node& node = platform::Engine::Current().scene().CreateNode("[SongStarter]");
  node.SetDontDestroyOnLoad(true);
  return node.AddComponent<SongStarter>(song, autoplay);
}

}  // namespace Vellora::KeyRush

/*
 * Plays a list of songs one after another by watching which screen is showing. Each Update either
 * waits for the run under way to show its result or, on the song list, looks up and starts the
 * next song. The two counters carry the state: started_ is ahead of finished_ while a run is under
 * way. A song that cannot be found sets failed_, which ends the whole list.
 */
#include "SongStarter.h"

#include "app/data/GameManager.h"
#include "gameplay/result/Result.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Node.h"
#include "profile/songs/SongManager.h"
#include "song/import/ImportLibrary.h"
#include "ui/navigation/ProjectConstants.h"
#include "ui/navigation/SceneManager.h"
#include "ui/stack/SSSceneManager.h"

namespace Vellora::KeyRush {

// False while the store data is not there yet, so Update tries again on a later frame.
bool SongStarter::ResolveCatalogue() {
  const auto& store = GameManager::Instance().StoreData();
  if (!store) return false;
  if (songs_.size() == 1 && songs_[0] == kWholeCatalogue) {
    songs_.clear();
    for (const SongPtr& s : store->listAllSongs)
      if (s) songs_.push_back(s->storeID);
  }
  resolved_ = true;
  return true;
}

void SongStarter::Update() {
  if (failed_ || done()) return;
  using ProjectConstants::Scenes;
  const Scenes screen = SceneManager::Instance().CurrentScene();
  if (!SSSceneManager::HasInstance() || SSSceneManager::Instance().IsBusy()) return;
  if (started_ > finished_) {
    // The run under way counts once its result screen has been on for a moment.
    if (screen != Scenes::Finish) return;
    if (++resultFrames_ < kResultFrames) return;
    resultFrames_ = 0;
    ++finished_;
    // Leaves the result screen only if another song follows; the last result stays up.
    if (finished_ < songs_.size())
      if (Result* result = platform::Engine::Current().scene().FindComponent<Result>()) result->OpenSceneMenu();
    return;
  }
  if (screen != Scenes::Music_) return;
  if (!resolved_ && !ResolveCatalogue()) return;
  if (songs_.empty()) {
    platform::Log::Error("The catalogue has no songs to play");
    failed_ = true;
    return;
  }
  // No run is under way here, so started_ is also the index of the next song.
  const std::string& id = songs_[started_];
  const auto& all = GameManager::Instance().StoreData()->listAllSongs;
  SongPtr song = Utils::SongManager::FindSong(id, all);
  // The name is tried as a catalogue song first, then as a numeric ID, then among the imported
  // songs.
  if (!song)
    for (const SongPtr& s : all)
      if (s && std::to_string(s->ID) == id) song = s;
  if (!song) song = Import::ImportLibrary::Instance().FindSong(id);
  if (!song) {
    platform::Log::Error("No song " + id + " in the catalogue");
    failed_ = true;
    return;
  }
  // Set before the song is started, so the run begins with it in place.
  GameManager::Instance().SessionData().autoplay = autoplay_;
  Utils::SongManager::Instance().TryToPlay(song, "CommandLine");
  ++started_;
}

SongStarter& StartSongsWhenHome(std::vector<std::string> songs, bool autoplay) {
  platform::Node& node = platform::Engine::Current().scene().CreateNode("[SongStarter]");
  // The node has to outlast screen changes, as it follows the songs from one screen to the next.
  node.SetDontDestroyOnLoad(true);
  return node.AddComponent<SongStarter>(std::move(songs), autoplay);
}

}  // namespace Vellora::KeyRush

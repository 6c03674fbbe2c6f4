/*
 * Drives a playlist one step a frame by comparing two counters: when they are equal the next song
 * may start from the Music_ screen, and while started_ is ahead of finished_ the run must still
 * reach its Finish screen. Frames with the scene stack busy are waited out, and the song list is
 * resolved once, when the store data is there. A failure logs its reason, stops further starts and
 * quits the engine.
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
    // The last song's result screen is left open, since done() holds from here on.
    if (finished_ < songs_.size())
      if (Result* result = platform::Engine::Current().scene().FindComponent<Result>()) result->OpenSceneMenu();
    return;
  }
  if (screen != Scenes::Music_) return;
  if (!resolved_ && !ResolveCatalogue()) return;
  // An empty list has to fail in the call that resolved it: on the next frame done() would hold,
  // with 0 finished of 0.
  if (songs_.empty()) {
    Fail("the catalogue has no songs to play");
    return;
  }
  const std::string& id = songs_[started_];
  const auto& all = GameManager::Instance().StoreData()->listAllSongs;
  SongPtr song = Utils::SongManager::FindSong(id, all);
  // A storeID match comes first, then the catalogue number as text, then the imported songs.
  if (!song)
    for (const SongPtr& s : all)
      if (s && std::to_string(s->ID) == id) song = s;
  if (!song) song = Import::ImportLibrary::Instance().FindSong(id);
  if (!song) {
    Fail("no song " + id + " in the catalogue");
    return;
  }
  GameManager::Instance().SessionData().autoplay = autoplay_;
  Utils::SongManager::Instance().TryToPlay(song, "CommandLine");
  ++started_;
}

// The program says why on its way out; the log keeps it too.
void SongStarter::Fail(std::string why) {
  platform::Log::Info(why);
  problem_ = std::move(why);
  failed_ = true;
  platform::Engine::Current().Quit();
}

SongStarter& StartSongsWhenHome(std::vector<std::string> songs, bool autoplay) {
  platform::Node& node = platform::Engine::Current().scene().CreateNode("[SongStarter]");
  // The counters must outlive the scene changes between songs.
  node.SetDontDestroyOnLoad(true);
  return node.AddComponent<SongStarter>(std::move(songs), autoplay);
}

}  // namespace Vellora::KeyRush

#include "gameplay/play/SongAudio.h"

#include <filesystem>

#include "platform/core/Engine.h"
#include "platform/device/Device.h"
#include "platform/net/Http.h"
#include "platform/storage/Resources.h"
#include "platform/storage/Storage.h"
#include "song/downloader/AssetDownloader.h"

namespace Uni {

SongAudio::Found SongAudio::Locate(platform::Engine& engine, const Vellora::KeyRush::SongDataModel& song) {
  const std::string fileName = song.AudioFileName();
  if (!song.HasDownloadAddress())
    return {Where::Ready, engine.resources().StreamingPath(fileName).value_or(std::filesystem::path()).string()};
  const std::filesystem::path local = engine.storage().Resolve(fileName);
  if (engine.storage().Exists(local)) return {Where::Ready, local.string()};
  if (engine.device().InternetReachability() == platform::NetworkReachability::NotReachable) return {Where::Offline, {}};
  return {Where::ToDownload, {}};
}

void SongAudio::Abandon() {
  current_.reset();
  fetching_ = false;
}

void SongAudio::Fetch(platform::Engine& engine, const Vellora::KeyRush::SongDataModel& song, float timeoutSeconds,
                      Answers answers) {
  current_ = std::make_shared<int>(0);
  fetching_ = true;
  const std::weak_ptr<int> mine = current_;
  // Answers come from the engine's frame, so the storage outlives them.
  platform::Storage& storage = engine.storage();
  const std::filesystem::path local = storage.Resolve(song.AudioFileName());
  auto shared = std::make_shared<Answers>(std::move(answers));
  auto finish = [this, mine]() {
    if (mine.expired()) return false;
    fetching_ = false;
    return true;
  };
  Vellora::Utils::AssetDownloader::Instance().DownloadAsset(
      song.songURL,
      [mine, shared](float progress) {
        if (!mine.expired() && shared->progress) shared->progress(progress);
      },
      [finish, shared](const std::string& why) {
        if (finish()) shared->failed(why);
      },
      [finish, shared, &storage, local](const std::shared_ptr<platform::HttpRequest>& file) {
        // Written whole or not at all: a crash mid-write must not leave a cut file to play for ever.
        const bool saved = storage.WriteAtomic(local, file->Bytes());
        // Abandoned: the player moved on, and the audio is kept for the next time.
        if (!finish()) return;
        if (saved)
          shared->saved(local.string());
        else
          shared->failed("Could not save " + local.string());
      },
      timeoutSeconds);
}

}  // namespace Uni

/*
 * Finds or builds a song's tiles and hands them, with their level, to the caller's callback. Load
 * tries a tile list from the resources, then one from the cache; failing both, it takes the track
 * text or a download, and each of these makes a level and starts Parse as a routine. Parse runs
 * the tile builder in slices over several frames, stores the result when asked, and completes a
 * frame later. With a stored list the callbacks run before Load returns, so a caller must have its
 * state ready before calling.
 */
#include "song/loader/SongLoader.h"

#include <algorithm>
#include <chrono>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/net/Http.h"
#include "platform/storage/Resources.h"
#include "song/cache/FileSystem.h"
#include "song/downloader/AssetDownloader.h"
#include "song/midi/MidiParser.h"
#include "song/tracktext/TrackText.h"

namespace Vellora::KeyRush {
namespace {

constexpr float kDownloadTimeout = 15.0f;

// Logs even with no callback, so a parse failure in a bulk load still leaves a trace.
void Report(const SongLoader::ErrorCallback& callback, const std::string& message) {
  platform::Log::Error(message);
  if (callback) callback(message);
}

}  // namespace

std::string SongLoader::FixString(const std::string& fixString) { return KeyRush::FixString(fixString); }

SongLoader::LoadSource SongLoader::Load(const SongPtr& song, ErrorCallback OnDownloadError,
                                        ProgressCallback OnDownloadProgress,
                                        DownloadCompleteCallback OnDownloadComplete, ErrorCallback OnParseError,
                                        ProgressCallback OnParseProgress, ParseCompleteCallback OnParseComplete) {
  if (!song) {
    Report(OnParseError, "SongLoader.Load was given no song");
    return LoadSource::NoSong;
  }
  auto level = std::make_shared<LevelDataModel>();
  level->songData = song;

  LoadSource source = LoadSource::BuiltInTiles;
  // The cache is read only when no resource loads; `source` names the place tried last.
  auto stored = FileSystem::LoadResource(ResourceName(*song));
  if (!stored) {
    stored = FileSystem::Load(CacheFileName(*song));
    source = LoadSource::CachedTiles;
  }
  // A list stored for another version of the song counts as absent, and the tiles are built anew.
  if (stored && stored->songDataModel && stored->songDataModel->version == song->version) {
    if (OnDownloadComplete) OnDownloadComplete();
    level->denominator = stored->denominator;
    level->BPM = stored->BPM;
    level->tickPerQuarterNote = stored->tickPerQuarterNote;
    level->dicDuetNote = stored->dicDuetNote;
    level->dicNotePlay = stored->dicNotePlay;
    if (OnParseComplete) OnParseComplete(level, std::move(stored->tileList));
    return source;
  }

  if (OnDownloadProgress) OnDownloadProgress(0);
  // There is nothing to fetch on this path, so the download is reported complete at once, and the
  // field's value goes on as the decoding type.
  if (song->isZerizUdida >= 1) {
    if (OnDownloadComplete) OnDownloadComplete();
    PIDecodeData(song, song->isZerizUdida, std::move(OnParseProgress), std::move(OnParseComplete),
                 std::move(OnParseError));
    // Names the path taken, not its success: a text that could not be decoded has already gone to
    // OnParseError.
    return LoadSource::TrackText;
  }

  auto finished = [this, song, OnDownloadComplete, OnParseError, OnParseProgress,
                   OnParseComplete](const std::shared_ptr<platform::HttpRequest>& request) {
    // A damaged file is not kept for the next load: that one downloads it again.
    auto onError = [song, OnParseError](const std::string& message) {
      Vellora::Utils::AssetDownloader::Instance().ForgetDamagedCopy(song->songURL);
      if (OnParseError) OnParseError(message);
    };
    ParseMidiLevel(song, request->Bytes(), OnDownloadComplete, onError, OnParseProgress, OnParseComplete);
  };
  Vellora::Utils::AssetDownloader::Instance().DownloadAndCacheAsset(song->songURL, song->version,
                                                                    std::move(OnDownloadProgress),
                                                                    std::move(OnDownloadError), std::move(finished),
                                                                    kDownloadTimeout, false, {},
                                                                    Vellora::Utils::AssetDownloader::kNoteFileLimits);
  return LoadSource::Download;
}

void SongLoader::DownloadAndParseSongs(const std::vector<SongPtr>& listAllSongs) {
  for (const auto& song : listAllSongs) Load(song, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// Needs no loader instance, so the importer can call it directly on a layout it has just written.
// A null song only leaves the name in the error texts empty.
LevelPtr SongLoader::MakeMidiLevel(const SongPtr& song, std::span<const uint8_t> bytes, std::string* error) {
  const std::string storeID = song ? song->storeID : std::string();
  MidiData data;
  std::string why;
  if (!MidiParser::ParseNotesData(bytes, data, nullptr, &why)) {
    if (error) *error = "Could not read the MIDI file of " + storeID + ": " + why;
    return nullptr;
  }
  auto note = data.notesData.find(NoteTrack);
  auto playback = data.notesData.find(PlaybackTrack);
  if (note == data.notesData.end() || playback == data.notesData.end()) {
    if (error)
      *error = "The MIDI file of " + storeID + " needs track " + std::to_string(PlaybackTrack) + " (sounds) and track " +
               std::to_string(NoteTrack) + " (tiles); it has " + std::to_string(data.notesData.size()) + " track(s)";
    return nullptr;
  }
  auto level = std::make_shared<LevelDataModel>();
  level->songData = song;
  level->BPM = data.beatsPerMinute;
  level->denominator = data.denominator;
  level->tickPerQuarterNote = TruncToInt32(data.deltaTickPerQuarterNote);
  // The note lists are moved out of the local map, so the level becomes their owner without a
  // copy.
  level->noteData = std::make_shared<NoteList>(std::move(note->second));
  level->playbackData = std::make_shared<NoteList>(std::move(playback->second));
  return level;
}

void SongLoader::ParseMidiLevel(const SongPtr& song, std::span<const uint8_t> bytes,
                                DownloadCompleteCallback onDownloadComplete, ErrorCallback onParseError,
                                ProgressCallback onParseProgress, ParseCompleteCallback onParseComplete) {
  // Called before the bytes are looked at: a damaged file gives a completed download first and a
  // parse error after it.
  if (onDownloadComplete) onDownloadComplete();
  std::string error;
  auto level = MakeMidiLevel(song, bytes, &error);
  if (!level) {
    Report(onParseError, error);
    return;
  }
  // The routine gets only the level, not `bytes`, so the notes have to be read out of the span
  // before it starts.
  StartRoutine(Parse(level, std::move(onParseProgress), std::move(onParseComplete), nullptr, true));
}

void SongLoader::PIDecodeData(const SongPtr& song, int32_t typePI, ProgressCallback onParseProgress,
                              ParseCompleteCallback onParseComplete, ErrorCallback onParseError) {
  const std::string name = TrackTextResourceName(*song);
  auto text = platform::Engine::Current().resources().LoadText(name);
  if (!text) {
    Report(onParseError, "Cannot find resource: " + name);
    return;
  }
  std::string error;
  auto json = ReadTrackTextJson(*text, &error);
  if (!json) {
    Report(onParseError, "Failed to de-serialize object for file " + name);
    return;
  }
  auto level = DecodeTrackText(*json, song, typePI, &error);
  if (!level) {
    Report(onParseError, "Could not decode " + name + ": " + error);
    return;
  }
  // Nothing is stored here, so a track-text song is decoded again on each load that finds no
  // stored list.
  StartRoutine(Parse(level, std::move(onParseProgress), std::move(onParseComplete), nullptr, false));
}

// A coroutine: the level and the callbacks are taken by value so that they live on across the
// pauses.
platform::Routine SongLoader::Parse(LevelPtr levelData, ProgressCallback onProgress, ParseCompleteCallback onComplete,
                                    ErrorCallback /*onError*/, bool cachingEnabled, double sliceSeconds) {
  using Clock = std::chrono::steady_clock;
  // Zero, a negative number or NaN gives an empty slice, which pauses after each 16 groups: a
  // build of 40 groups pauses after 16 and 32. The cap of an hour keeps the cast within the
  // clock's range.
  const auto slice = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(sliceSeconds > 0 ? std::min(sliceSeconds, 3600.0) : 0.0));
  TileBuilder builder(levelData);
  auto sliceEnd = Clock::now() + slice;
  int groups = 0;
  while (!builder.Done()) {
    builder.NextGroup();
    // Done is asked here as well, so that the last group does not cost a pause with nothing left
    // to build.
    if (++groups < kGroupsPerClockRead || builder.Done()) continue;
    groups = 0;
    if (Clock::now() < sliceEnd) continue;
    co_await platform::NextFrame{};
    if (onProgress) onProgress(builder.Progress());
    // Restarted after the progress callback, so the time that callback takes is not charged to the
    // build.
    sliceEnd = Clock::now() + slice;
  }
  if (cachingEnabled && levelData->songData) {
    SongTileData data;
    data.BPM = levelData->BPM;
    data.denominator = levelData->denominator;
    data.tickPerQuarterNote = levelData->tickPerQuarterNote;
    data.tileList = std::move(builder.tiles());  // lent to the store, not copied
    // Stored with the tiles because Load compares the version in this record with the song's own.
    data.songDataModel = std::make_shared<SongDataModel>(*levelData->songData);
    if (!FileSystem::Save(data, CacheFileName(*levelData->songData)))
      platform::Log::Warning("Could not store the tile list of " + levelData->songData->storeID);
    // Taken back whether or not the save worked; otherwise onComplete would get an empty list. A
    // failed save costs only a rebuild at the next load.
    builder.tiles() = std::move(data.tileList);
  }
  // Even a build that fits in one slice pauses here, so onComplete comes in a later frame than the
  // last of the build and the store.
  co_await platform::NextFrame{};
  if (onComplete) onComplete(levelData, std::move(builder.tiles()));
}

}  // namespace Vellora::KeyRush

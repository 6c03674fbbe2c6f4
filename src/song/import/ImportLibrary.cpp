/*
 * Keeps the list of imported songs in memory in step with their files on disk. Two parallel
 * vectors hold each record and its shared song model at the same index, so whatever adds, drops or
 * sorts one must do the same to the other. Load rebuilds both from the JSON records, Commit writes
 * an import's files and hands the song to Put, and Delete takes files and entries away. Lookups
 * and paths go through the records, and the revision rises on each change of the lists.
 */
#include "song/import/ImportLibrary.h"

#include "song/import/MidiImport.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/storage/Storage.h"
#include "song/cache/FileSystem.h"
#include "song/import/MidiImport.h"
#include "song/loader/SongLoader.h"

namespace Vellora::KeyRush::Import {
namespace {

// Commit saves the tile cache under this name, and its undo and Delete resolve the same name, so
// all of them must change together.
std::string CacheName(const std::string& id) { return id + ".deru"; }

}  // namespace

ImportLibrary& ImportLibrary::Instance() { return platform::Engine::Current().Service<ImportLibrary>(); }

ImportLibrary::ImportLibrary(platform::Engine& engine) : files_(engine.storage()) {}

void ImportLibrary::Load() {
  records_.clear();
  songs_.clear();
  // Set before the folder is looked at: a missing folder then counts as a loaded, empty library,
  // and callers that test Loaded() do not read it again.
  loaded_ = true;
  ++revision_;
  std::error_code ec;
  const std::filesystem::path folder = files_.Resolve(kImportFolder);
  if (!std::filesystem::is_directory(folder, ec)) return;
  std::vector<ImportedSong> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".json") continue;
    auto text = files_.ReadText(entry.path());
    auto song = text ? ParseImportedSong(*text) : std::nullopt;
    // Delete builds the record's path from the id, so a record is accepted only under its own
    // name. A copy such as "a (1).json" of song "a" would otherwise list the same id twice.
    if (!song || name != song->song.storeID + ".json") {
      platform::Log::Warning("Skipping the unreadable imported song " + entry.path().string());
      continue;
    }
    found.push_back(std::move(*song));
  }
  // Import times are whole seconds, so two songs can tie; the id then decides, because the order
  // of a directory listing is unspecified.
  std::sort(found.begin(), found.end(), [](const ImportedSong& a, const ImportedSong& b) {
    return a.importedAt != b.importedAt ? a.importedAt > b.importedAt : a.song.storeID < b.song.storeID;
  });
  for (ImportedSong& s : found) {
    // The model is copied from the record before the record is moved away; the other way round it
    // would be built from emptied strings.
    songs_.push_back(std::make_shared<SongDataModel>(s.song));
    records_.push_back(std::move(s));
  }
}

// The pointer leads into records_, so it holds only until the next Load, Put or Delete.
const ImportedSong* ImportLibrary::Find(const std::string& storeID) const {
  for (const ImportedSong& s : records_)
    if (s.song.storeID == storeID) return &s;
  return nullptr;
}

SongPtr ImportLibrary::FindSong(const std::string& storeID) const {
  for (const SongPtr& s : songs_)
    if (s->storeID == storeID) return s;
  return nullptr;
}

// Checks the size, writes the files, then changes the lists, so a refusal or a failed write leaves
// the lists as they were. Text that is not valid UTF-8 is replaced in the record instead of making
// the dump throw.
std::optional<ImportedSong> ImportLibrary::Commit(ReadySong ready, ImportError* error) {
  ImportedSong song = std::move(ready.prepared.song);
  const std::string id = song.song.storeID;
  song.importedAt = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // The record keeps only the last part of the path, "a.ogg" for song "a", because AudioPath puts
  // the folder in front again. An empty name marks a rendering that was not made.
  song.backingAudio = ready.backing.empty() ? "" : std::filesystem::path(BackingFileName(id)).filename().string();
  song.fullAudio = ready.full.empty() ? "" : std::filesystem::path(FullFileName(id)).filename().string();
  song.midiFile = ready.midi.empty() ? "" : std::filesystem::path(MidiFileName(id)).filename().string();

  // The record must load again at the next start, where a data file over the limit is damage.
  const std::string record = nlohmann::json(song).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // Tested before the first write, so a refused song needs no undo. A record of exactly the limit
  // still passes.
  if (record.size() > platform::Storage::kDataFileLimit) {
    size_t sounds = 0;
    for (const ImportedNote& n : song.notes) sounds += n.sounds.size() + n.duetSounds.size();
    if (error) *error = {"import_too_many_notes", TooManyNotesMessage(sounds)};
    return std::nullopt;
  }

  // A re-import keeps a file it does not write again out of the way of the new record.
  auto undo = [&] {
    // While an earlier import of this id is listed, its record still names these files, so they
    // stay.
    if (!Find(id)) {
      files_.Delete(files_.Resolve(BackingFileName(id)));
      files_.Delete(files_.Resolve(FullFileName(id)));
      files_.Delete(files_.Resolve(MidiFileName(id)));
      files_.Delete(files_.Resolve(CacheName(id)));
    }
  };
  // Each step runs only if those before it succeeded; the first failure skips the rest and ends in
  // undo.
  bool ok = files_.CreateDirectories(files_.Resolve(kImportFolder));
  if (ok && !ready.backing.empty()) ok = files_.WriteAtomic(files_.Resolve(BackingFileName(id)), ready.backing);
  if (ok && !ready.full.empty()) ok = files_.WriteAtomic(files_.Resolve(FullFileName(id)), ready.full);
  if (ok && !ready.midi.empty()) ok = files_.WriteAtomic(files_.Resolve(MidiFileName(id)), ready.midi);
  if (ok) {
    // The pipeline's own tile cache, as a song loader would have stored the build.
    SongTileData cache;
    cache.songDataModel = std::make_shared<SongDataModel>(song.song);
    cache.tileList = std::move(ready.prepared.tiles);
    cache.BPM = ready.prepared.level->BPM;
    cache.tickPerQuarterNote = ready.prepared.level->tickPerQuarterNote;
    cache.denominator = ready.prepared.level->denominator;
    ok = FileSystem::Save(cache, CacheName(id));
  }
  if (ok) ok = files_.WriteText(files_.Resolve(SongFileName(id)), record);
  if (!ok) {
    undo();
    if (error) *error = {"import_write_failed", "the song could not be saved in the data folder"};
    return std::nullopt;
  }
  Put(song);
  return song;
}

// Drops the entry with the same id, if there is one, and puts the new one first, which keeps the
// newest-first order without sorting. It also marks the library as loaded, so the records on disk
// must have been read before.
void ImportLibrary::Put(ImportedSong song) {
  for (size_t k = 0; k < records_.size(); ++k)
    if (records_[k].song.storeID == song.song.storeID) {
      records_.erase(records_.begin() + static_cast<long>(k));
      songs_.erase(songs_.begin() + static_cast<long>(k));
      break;
    }
  songs_.insert(songs_.begin(), std::make_shared<SongDataModel>(song.song));
  records_.insert(records_.begin(), std::move(song));
  loaded_ = true;
  ++revision_;
}

// The id is last used before the entry is erased, so a caller may pass the id held in the record
// itself.
bool ImportLibrary::Delete(const std::string& storeID) {
  auto it = std::find_if(records_.begin(), records_.end(), [&](const ImportedSong& s) { return s.song.storeID == storeID; });
  if (it == records_.end()) return false;
  // The record goes first: whatever else stays is no longer a song.
  bool ok = files_.Delete(files_.Resolve(SongFileName(storeID)));
  // The call stands left of && so that each file is tried even after an earlier one failed; with
  // the operands swapped, the first failure would leave the rest behind.
  ok = files_.Delete(files_.Resolve(BackingFileName(storeID))) && ok;
  ok = files_.Delete(files_.Resolve(FullFileName(storeID))) && ok;
  ok = files_.Delete(files_.Resolve(MidiFileName(storeID))) && ok;
  ok = files_.Delete(files_.Resolve(CacheName(storeID))) && ok;
  // Taken before the erase, which invalidates the iterator, and used to drop the model at the same
  // position.
  const auto index = it - records_.begin();
  records_.erase(it);
  songs_.erase(songs_.begin() + index);
  ++revision_;
  return ok;
}

std::string ImportLibrary::AudioPath(const std::string& storeID, bool full) const {
  const ImportedSong* song = Find(storeID);
  if (!song) return {};
  const std::string& name = full ? song->fullAudio : song->backingAudio;
  if (name.empty()) return {};
  return files_.Resolve(std::string(kImportFolder) + "/" + name).string();
}

std::string ImportLibrary::MidiPath(const std::string& storeID) const {
  const ImportedSong* song = Find(storeID);
  if (!song || song->midiFile.empty()) return {};
  return files_.Resolve(std::string(kImportFolder) + "/" + song->midiFile).string();
}

}  // namespace Vellora::KeyRush::Import

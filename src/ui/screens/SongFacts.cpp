/*
 * Rates a song's notes and formats its length for display. FactsOf looks the song up in a cache
 * held by the engine and calls Work on a miss; Work tries the import library first, then the
 * shipped note file.
 */
#include "ui/screens/SongFacts.h"

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "app/data/GameManager.h"
#include "platform/core/Engine.h"
#include "platform/storage/Resources.h"
#include "song/import/ImportLibrary.h"

namespace Vellora::KeyRush {
namespace {

struct FactsCache {
  std::unordered_map<std::string, SongFacts> bySong;
};

SongFacts Work(const SongDataModel& song) {
  SongFacts facts;
  facts.tempo = static_cast<int>(std::lround(song.maxBPM));
  if (const Import::ImportedSong* imported = Import::ImportLibrary::Instance().Find(song.storeID)) {
    std::vector<DifficultyTile> tiles;
    tiles.reserve(imported->notes.size());
    for (const Import::ImportedNote& n : imported->notes) tiles.push_back(TileOfNote(n.timeMs, n.durationMs, imported->bpm));
    facts.known = true;
    facts.difficulty = RateDifficulty(tiles);
    facts.seconds = imported->seconds;
    facts.tempo = static_cast<int>(std::lround(imported->bpm));
    return facts;
  }
  const auto text = platform::Engine::Current().resources().LoadText(
      GameManager::BuiltinResourceName("Mp3Source/" + song.storeID + "_imported"));
  const std::optional<NoteFileTiles> notes = text ? TilesOfNoteFile(*text) : std::nullopt;
  // Unreadable notes leave known false but keep the catalogue's tempo. That answer is cached too,
  // so the file is not tried again.
  if (!notes) return facts;
  facts.known = true;
  facts.difficulty = RateDifficulty(notes->tiles);
  facts.seconds = notes->durationMs / 1000;
  return facts;
}

}  // namespace

const SongFacts& FactsOf(const SongDataModel& song) {
  auto& cache = platform::Engine::Current().Service<FactsCache>().bySong;
  // The version is part of the key, so an updated song is worked out anew.
  const std::string key = song.storeID + "#" + std::to_string(song.version);
  auto it = cache.find(key);
  if (it == cache.end()) it = cache.emplace(key, Work(song)).first;
  // Adding entries to an unordered_map does not move existing ones, so the reference stays valid.
  return it->second;
}

std::string SongLength(double seconds) {
  // Rounds before splitting: 59.6 gives 1:00, and negative lengths give 0:00.
  const long whole = std::max(0L, std::lround(seconds));
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
  return text;
}

}  // namespace Vellora::KeyRush

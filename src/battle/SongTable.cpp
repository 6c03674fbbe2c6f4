#include "battle/SongTable.h"

#include <boost/tokenizer.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <fstream>
#include <sstream>

namespace Vellora::KeyRush::Battle {
namespace {

namespace fs = std::filesystem;

constexpr const char* kStoreTable = "MusData.csv";

std::optional<std::string> ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Fields(const std::string& line) {
  boost::tokenizer<boost::escaped_list_separator<char>> cells(line, boost::escaped_list_separator<char>('\\', ',', '"'));
  return {cells.begin(), cells.end()};
}

// The most a note can earn. A tap tile is worth one. A hold tile earns ceil((held + one tile) / one
// tile) at its release, in field units: it is `durationMs * bpm / 60` tall, and what counts as held
// grows with the time held from the finger's height on it, until the tile has left the bottom of
// the field (1920 units tall). So at most its own height, plus the field, less one tile is held.
constexpr double kTileUnits = 486, kFieldUnits = 1920;
int32_t MostANoteIsWorth(float durationMs, float bpm) {
  if (!(bpm > 0) || durationMs < 60000.0f / bpm) return 1;
  const double heldTiles = (static_cast<double>(durationMs) * bpm / 60 + kFieldUnits) / kTileUnits;
  return static_cast<int32_t>(std::min(1e6, std::ceil(heldTiles + 1e-3)));
}

// A play note file ({"bpm": ..., "notes": [{"timeMs": ..., "durationMs": ...}, ...]}), by start
// time; empty when unreadable. Without a tempo no note's worth is known.
std::vector<SongTable::Note> Notes(const std::string& text, bool& worthKnown) {
  const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  std::vector<SongTable::Note> notes;
  const auto list = j.is_object() ? j.find("notes") : j.end();
  if (list == j.end() || !list->is_array()) return notes;
  const auto bpmAt = j.find("bpm");
  const float bpm = bpmAt != j.end() && bpmAt->is_number() ? bpmAt->get<float>() : 0;
  worthKnown = std::isfinite(bpm) && bpm > 0;
  for (const nlohmann::json& note : *list) {
    const auto at = note.is_object() ? note.find("timeMs") : note.end();
    if (at == note.end() || !at->is_number()) return {};
    const auto length = note.find("durationMs");
    const float durationMs = length != note.end() && length->is_number() ? length->get<float>() : 0;
    notes.push_back({at->get<double>(), MostANoteIsWorth(durationMs, bpm)});
  }
  std::sort(notes.begin(), notes.end(), [](const auto& a, const auto& b) { return a.timeMs < b.timeMs; });
  return notes;
}

// (ID, storeID) of each row, by the header's column names.
std::vector<std::pair<int32_t, std::string>> Songs(const std::string& table) {
  std::istringstream in(table);
  std::string line;
  std::vector<std::pair<int32_t, std::string>> songs;
  if (!std::getline(in, line)) return songs;
  const auto header = Fields(line);
  const auto idAt = std::find(header.begin(), header.end(), "ID") - header.begin();
  const auto storeAt = std::find(header.begin(), header.end(), "storeID") - header.begin();
  if (idAt == static_cast<std::ptrdiff_t>(header.size()) || storeAt == static_cast<std::ptrdiff_t>(header.size()))
    return songs;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> cells;
    try {
      cells = Fields(line);
    } catch (const boost::escaped_list_error&) {
      continue;  // a broken row is no song
    }
    if (cells.size() <= static_cast<size_t>(std::max(idAt, storeAt))) continue;
    char* end = nullptr;
    const long id = std::strtol(cells[static_cast<size_t>(idAt)].c_str(), &end, 10);
    if (*end || id <= 0 || id > INT32_MAX || cells[static_cast<size_t>(storeAt)].empty()) continue;
    songs.emplace_back(static_cast<int32_t>(id), cells[static_cast<size_t>(storeAt)]);
  }
  return songs;
}

}  // namespace

SongTable SongTable::FromTexts(const std::string& storeTable, const std::map<std::string, std::string>& noteFiles) {
  SongTable t;
  for (const auto& [id, storeId] : Songs(storeTable)) {
    auto file = noteFiles.find(storeId);
    if (file == noteFiles.end()) continue;
    bool worthKnown = false;
    std::vector<Note> notes = Notes(file->second, worthKnown);
    if (notes.empty()) continue;
    Song& song = t.songs_[id];
    int64_t most = 0;
    for (const Note& n : notes) {
      song.timesMs.push_back(n.timeMs);
      most += n.worth;
      song.mostScoreBy.push_back(worthKnown ? static_cast<int32_t>(std::min<int64_t>(most, INT32_MAX)) : INT32_MAX);
    }
  }
  return t;
}

std::optional<SongTable> SongTable::Load(const fs::path& assets, std::string& error) {
  std::error_code ec;
  fs::path folder;
  for (fs::recursive_directory_iterator it(assets / "resources", ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename() == kStoreTable) {
      folder = it->path().parent_path();
      break;
    }
  if (folder.empty()) {
    error = "no " + std::string(kStoreTable) + " under " + (assets / "resources").string();
    return std::nullopt;
  }
  const auto table = ReadText(folder / kStoreTable);
  std::map<std::string, std::string> noteFiles;
  for (const auto& [id, storeId] : Songs(table.value_or("")))
    if (auto text = ReadText(folder / "Mp3Source" / (storeId + "_imported.json"))) noteFiles[storeId] = *text;
  SongTable t = FromTexts(table.value_or(""), noteFiles);
  if (t.songs_.empty()) {
    error = "no song of " + (folder / kStoreTable).string() + " has a note file";
    return std::nullopt;
  }
  return t;
}

int32_t SongTable::TotalNotes(int32_t songId) const {
  auto it = songs_.find(songId);
  return it == songs_.end() ? 0 : static_cast<int32_t>(it->second.timesMs.size());
}

int32_t SongTable::NotesBy(int32_t songId, double songMs) const {
  auto it = songs_.find(songId);
  if (it == songs_.end()) return 0;
  const auto& times = it->second.timesMs;
  return static_cast<int32_t>(std::upper_bound(times.begin(), times.end(), songMs) - times.begin());
}

int32_t SongTable::MostScoreBy(int32_t songId, double songMs) const {
  const int32_t n = NotesBy(songId, songMs);
  return n == 0 ? 0 : songs_.at(songId).mostScoreBy[static_cast<size_t>(n - 1)];
}

}  // namespace Vellora::KeyRush::Battle

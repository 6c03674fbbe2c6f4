#include "battle/SongTable.h"

#include <boost/tokenizer.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <climits>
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

// Note start times of a play note file ({"notes": [{"timeMs": ...}, ...]}); empty when unreadable.
std::vector<double> NoteTimes(const std::string& text) {
  const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  std::vector<double> times;
  const auto notes = j.is_object() ? j.find("notes") : j.end();
  if (notes == j.end() || !notes->is_array()) return times;
  for (const nlohmann::json& note : *notes) {
    const auto at = note.is_object() ? note.find("timeMs") : note.end();
    if (at == note.end() || !at->is_number()) return {};
    times.push_back(at->get<double>());
  }
  std::sort(times.begin(), times.end());
  return times;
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
    if (auto times = NoteTimes(file->second); !times.empty()) t.notesMs_[id] = std::move(times);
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
  if (t.notesMs_.empty()) {
    error = "no song of " + (folder / kStoreTable).string() + " has a note file";
    return std::nullopt;
  }
  return t;
}

int32_t SongTable::TotalNotes(int32_t songId) const {
  auto it = notesMs_.find(songId);
  return it == notesMs_.end() ? 0 : static_cast<int32_t>(it->second.size());
}

int32_t SongTable::NotesBy(int32_t songId, double songMs) const {
  auto it = notesMs_.find(songId);
  if (it == notesMs_.end()) return 0;
  return static_cast<int32_t>(std::upper_bound(it->second.begin(), it->second.end(), songMs) - it->second.begin());
}

}  // namespace Vellora::KeyRush::Battle

/*
 * Keeps the highest-scoring runs of each song in a map and mirrors that map in one JSON file.
 * Instance loads the file on first use; Record changes the map and writes the whole file back,
 * while Top and LastPlayed read memory alone. Parse reads what Serialize writes, so the two must
 * change together. Record and Parse both leave a list sorted by falling score and cut to kKept,
 * and the binary search in Record relies on that order.
 */
#include "profile/highscore/LocalTopScores.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/files/JsonFields.h"
#include "platform/storage/Storage.h"

namespace Vellora::Utils {
namespace {

// A missing key, a value that is not a number, or a number NumberFits refuses for T gives the
// fallback, so one bad field costs that field and not the whole run.
template <class T>
T NumberOr(const nlohmann::json& j, const char* key, T fallback) {
  const auto it = j.find(key);
  T out = fallback;
  if (it == j.end() || !it->is_number() || !platform::NumberFits(*it, out)) return fallback;
  return out;
}

}  // namespace

LocalTopScores& LocalTopScores::Instance() {
  LocalTopScores& store = platform::Engine::Current().Service<LocalTopScores>();
  // Load sets loaded_ before it reads, so a missing file is looked for once and not on every call.
  if (!store.loaded_) store.Load();
  return store;
}

int LocalTopScores::Record(std::string_view storeID, const TopRun& run) {
  auto it = songs_.find(storeID);
  if (it == songs_.end()) it = songs_.emplace(std::string(storeID), SongRuns{}).first;
  SongRuns& runs = it->second;
  // The later date wins, so a run recorded with an older date does not move the last play back.
  runs.lastPlayed = std::max(runs.lastPlayed, run.date);
  // After every run of the same score: the earlier one keeps its place.
  const auto at = std::upper_bound(runs.top.begin(), runs.top.end(), run,
                                   [](const TopRun& a, const TopRun& b) { return a.score > b.score; });
  // Counted before the insert, which invalidates the iterator. With scores 900, 700, 700, 500, a
  // new 700 lands at index 3 and gets place 4. When ten kept runs all score at least as much, the
  // place is 11 and the run is dropped.
  const int place = static_cast<int>(at - runs.top.begin()) + 1;
  if (place <= static_cast<int>(kKept)) {
    runs.top.insert(at, run);
    if (runs.top.size() > kKept) runs.top.resize(kKept);
  }
  // Saved even when the run did not make the list, as lastPlayed may have changed.
  Save();
  return place <= static_cast<int>(kKept) ? place : 0;
}

const std::vector<TopRun>& LocalTopScores::Top(std::string_view storeID) const {
  static const std::vector<TopRun> none;
  const auto it = songs_.find(storeID);
  return it == songs_.end() ? none : it->second.top;
}

int64_t LocalTopScores::LastPlayed(std::string_view storeID) const {
  const auto it = songs_.find(storeID);
  return it == songs_.end() ? 0 : it->second.lastPlayed;
}

std::map<std::string, SongRuns, std::less<>> LocalTopScores::Parse(std::string_view text) {
  std::map<std::string, SongRuns, std::less<>> songs;
  const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  // A failed parse yields a discarded value rather than an exception; it is no object, so it ends
  // in the same warning as a wrong layout.
  const auto list = j.is_object() ? j.find("songs") : j.end();
  if (list == j.end() || !list->is_object()) {
    platform::Log::Warning(std::string("Top scores: ") + kFileName + " is not a list of songs; starting afresh");
    return songs;
  }
  for (const auto& [id, entry] : list->items()) {
    if (!entry.is_object()) continue;
    SongRuns runs;
    runs.lastPlayed = NumberOr<int64_t>(entry, "lastPlayed", 0);
    if (const auto top = entry.find("top"); top != entry.end() && top->is_array())
      for (const nlohmann::json& r : *top) {
        if (!r.is_object()) continue;
        TopRun run;
        run.score = NumberOr<int32_t>(r, "score", 0);
        run.stars = NumberOr<int32_t>(r, "stars", 0);
        run.date = NumberOr<int64_t>(r, "date", 0);
        run.speed = NumberOr<double>(r, "speed", 1);
        if (const auto mark = r.find("practice"); mark != r.end() && mark->is_boolean()) run.practice = mark->get<bool>();
        runs.top.push_back(run);
      }
    // A hand-edited file may be out of order or too long.
    std::stable_sort(runs.top.begin(), runs.top.end(), [](const TopRun& a, const TopRun& b) { return a.score > b.score; });
    if (runs.top.size() > kKept) runs.top.resize(kKept);
    songs.emplace(id, std::move(runs));
  }
  return songs;
}

std::string LocalTopScores::Serialize() const {
  nlohmann::json list = nlohmann::json::object();
  for (const auto& [id, runs] : songs_) {
    nlohmann::json top = nlohmann::json::array();
    for (const TopRun& r : runs.top) {
      nlohmann::json run = {{"score", r.score}, {"stars", r.stars}, {"date", r.date}, {"speed", r.speed}};
      // Only when set: a file without practice runs reads the same in older games.
      if (r.practice) run["practice"] = true;
      top.push_back(std::move(run));
    }
    list[id] = {{"lastPlayed", runs.lastPlayed}, {"top", std::move(top)}};
  }
  return nlohmann::json{{"songs", std::move(list)}}.dump();
}

void LocalTopScores::Load() {
  loaded_ = true;
  songs_.clear();
  const platform::Storage& storage = platform::Engine::Current().storage();
  // A missing file leaves the map empty without the warning Parse would log for an unusable text.
  if (!storage.Exists(storage.Resolve(kFileName))) return;
  if (auto text = storage.ReadText(storage.Resolve(kFileName))) songs_ = Parse(*text);
}

bool LocalTopScores::Save() const {
  const platform::Storage& storage = platform::Engine::Current().storage();
  return storage.WriteText(storage.Resolve(kFileName), Serialize());
}

}  // namespace Vellora::Utils

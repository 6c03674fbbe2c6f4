/*
 * Keeps finished runs as files and hands one replay to the next run of its song. Keep writes a
 * numbered file, trims the oldest ones and may replace the song's best; BestOf and LastOf find
 * those files again, and QueueKept loads one into the queue that TakeQueued empties. The index
 * behind LastOf is built on first use and dropped by Keep, since files it names may then be
 * deleted.
 */
#include "gameplay/replay/ReplayStore.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <utility>
#include <system_error>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/storage/Storage.h"

namespace Uni {
namespace {

namespace fs = std::filesystem;

constexpr const char* kRunPrefix = "run-";
constexpr const char* kBestPrefix = "best-";
constexpr const char* kExtension = ".krr";

// The numbered runs in the folder, oldest first.
std::vector<std::pair<long, fs::path>> Runs(const fs::path& folder) {
  std::vector<std::pair<long, fs::path>> runs;
  std::error_code ec;
  // With an error code in place of exceptions, a folder that does not exist yet gives an empty
  // list.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with(kRunPrefix) || !name.ends_with(kExtension)) continue;
    // Prefix and extension are four characters each: `run-000042.krr` has 14, so six digits
    // remain, read as 42.
    const std::string digits = name.substr(4, name.size() - 4 - 4);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    runs.emplace_back(std::stol(digits), it->path());
  }
  // Sorted by number, so 1000000 still follows 999999.
  std::sort(runs.begin(), runs.end());
  return runs;
}

}  // namespace

// Imported ids are the player's own text.
std::string ReplayStore::FileSafe(const std::string& id) {
  // Different ids can give one name: `a b` and `a_b` both become `a_b`.
  std::string out;
  for (char c : id) out += (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-') ? c : '_';
  return out.empty() ? "_" : out;
}

ReplayStore& ReplayStore::Instance() { return platform::Engine::Current().Service<ReplayStore>(); }

fs::path ReplayStore::Folder() const { return platform::Engine::Current().storage().Resolve(kFolder); }

std::optional<Replay> ReplayStore::Load(const fs::path& path, std::string* error) {
  const auto bytes = platform::Engine::Current().storage().ReadAll(path, Replay::kMaxFileBytes);
  if (!bytes) {
    if (error) *error = "cannot read " + path.string();
    return std::nullopt;
  }
  return Replay::Decode(*bytes, error);
}

fs::path ReplayStore::Keep(const Replay& run) {
  const platform::Storage& storage = platform::Engine::Current().storage();
  const fs::path folder = Folder();
  auto runs = Runs(folder);
  char name[32];
  // One past the highest number in the folder, so no kept run is overwritten.
  std::snprintf(name, sizeof name, "%s%06ld%s", kRunPrefix, runs.empty() ? 1 : runs.back().first + 1, kExtension);
  const fs::path path = folder / name;
  const std::vector<uint8_t> bytes = run.Encode();
  if (!storage.WriteAtomic(path, bytes)) {
    platform::Log::Warning("Replay: could not write " + path.string());
    return {};
  }
  lastRuns_.reset();
  // Goes last as the newest; its number 0 is not used once the list is sorted.
  runs.emplace_back(0, path);
  // Adding on the left avoids an unsigned wrap with fewer than 20 runs; with 21, just index 0
  // goes.
  for (size_t i = 0; i + kKeepLast < runs.size(); ++i) storage.Delete(runs[i].second);

  if (!run.practice) {
    const fs::path best = folder / (kBestPrefix + FileSafe(run.storeID) + kExtension);
    const std::optional<Replay> old = storage.Exists(best) ? Load(best) : std::nullopt;
    // A tie keeps the older run. A best file that does not read, or belongs to another id with the
    // same file name, is replaced.
    if (!old || old->storeID != run.storeID || run.result.score > old->result.score) storage.WriteAtomic(best, bytes);
  }
  return path;
}

std::optional<fs::path> ReplayStore::BestOf(const std::string& storeID) const {
  const fs::path best = Folder() / (kBestPrefix + FileSafe(storeID) + kExtension);
  if (!platform::Engine::Current().storage().Exists(best)) return std::nullopt;
  return best;
}

std::optional<fs::path> ReplayStore::LastOf(const std::string& storeID) const {
  if (!lastRuns_) {
    lastRuns_.emplace();
    // Runs come oldest first, so a later file overwrites the earlier entry and the newest wins;
    // files that do not read are skipped.
    for (const auto& [number, path] : Runs(Folder()))
      if (const auto r = Load(path)) (*lastRuns_)[r->storeID] = path;
  }
  const auto found = lastRuns_->find(storeID);
  if (found == lastRuns_->end()) return std::nullopt;
  return found->second;
}

bool ReplayStore::QueueKept(const std::string& storeID) {
  const std::optional<fs::path> path = BestOf(storeID) ? BestOf(storeID) : LastOf(storeID);
  if (!path) {
    platform::Log::Warning("Replay: no run of " + storeID + " is kept");
    return false;
  }
  std::string why;
  std::optional<Replay> run = Load(*path, &why);
  if (!run) {
    platform::Log::Warning("Replay: " + path->string() + " does not read: " + why);
    return false;
  }
  Queue(std::make_shared<const Replay>(std::move(*run)), *path);
  return true;
}

void ReplayStore::Queue(std::shared_ptr<const Replay> replay, fs::path from) {
  queued_ = std::move(replay);
  queuedFrom_ = std::move(from);
}

std::shared_ptr<const Replay> ReplayStore::TakeQueued(const std::string& storeID) {
  // A replay for another song stays queued.
  if (!queued_ || queued_->storeID != storeID) return nullptr;
  // `queuedFrom_` is left as it was, so the path can still be asked for.
  return std::exchange(queued_, nullptr);
}

}  // namespace Uni

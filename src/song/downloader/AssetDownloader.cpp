/*
 * Runs downloads as coroutines and keeps versioned ones on the device. A versioned download first
 * looks its address up in the index, which is loaded on first need, and then requests either the
 * local copy or the network address. Both kinds of download wait in IEWaitForRequest, which polls
 * for completion, stall and deadline. A network body streams into a pending file, is read back for
 * the accept check, and is committed before the index lists it. The index in memory is shared by
 * all routines and written out after a commit or a forgotten copy.
 */
#include "song/downloader/AssetDownloader.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/files/FileUtilities.h"
#include "platform/files/SecretSettings.h"
#include "platform/net/Http.h"
#include "platform/storage/Storage.h"

namespace Vellora::Utils {
namespace {

// Bytes are taken as unsigned, so an address hashes alike whether or not the platform's char is
// signed; the multiplication wraps at 32 bits by design.
uint32_t Hash32(const std::string& text) {
  uint32_t h = 2166136261u;  // FNV-1a
  for (unsigned char c : text) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

std::string UtcNow() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  gmtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

double Realtime() { return platform::Engine::Current().time().realtimeSinceStartup(); }

}  // namespace

// The scene is searched on every call and no pointer is cached, so a second object is made only
// when the search finds none.
AssetDownloader& AssetDownloader::Instance() {
  auto& scene = platform::Engine::Current().scene();
  if (auto* found = scene.FindComponent<AssetDownloader>()) return *found;
  auto& node = scene.CreateNode(kObjectName);
  node.SetDontDestroyOnLoad(true);
  return node.AddComponent<AssetDownloader>();
}

std::string AssetDownloader::ExtractFileNameFromURL(const std::string& url) {
  if (url.empty()) return {};
  const size_t slash = url.rfind('/');
  return slash == std::string::npos ? url : url.substr(slash);
}

// Joins the decimal hashes of the whole address and of its last part. The version is not in the
// name, so a new version of an address takes the same file name as the old one.
std::string AssetDownloader::LocalNameFor(const std::string& source) {
  std::string name = std::to_string(Hash32(source)) + std::to_string(Hash32(ExtractFileNameFromURL(source)));
  name.erase(std::remove(name.begin(), name.end(), '%'), name.end());
  return name;
}

// A missing or unreadable index starts as an empty one, and isInitialized_ is set either way, so
// the file is not read again. The password must match the one SaveDatabase uses.
void AssetDownloader::LoadDatabase() {
  const auto& password = platform::Engine::Current().secrets().assetIndexPassword;
  auto loaded = FileUtilities::DeserializeObjectFromFile<DownloadedAssetDatabase>(kIndexFileName, password, false);
  database_ = loaded ? std::move(*loaded) : DownloadedAssetDatabase{};
  isInitialized_ = true;
}

// A failed write is only logged: the entries stay usable in memory, but the next run will not find
// the unsaved ones.
void AssetDownloader::SaveDatabase() {
  const auto& password = platform::Engine::Current().secrets().assetIndexPassword;
  if (!FileUtilities::SerializeObjectToFile(&database_, kIndexFileName, password, false))
    platform::Log::Warning("Could not write the downloaded-asset index");
}

std::optional<std::string> AssetDownloader::LocalCopyPath(const DownloadedAssetItem& item) {
  // An entry holding "/old/data/123" gives "123", looked up in the present folder. Callers delete
  // the path they get, so names that stand for a folder are refused.
  const std::string name = std::filesystem::path(item.localPath).filename().string();
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  return FileUtilities::GetWritablePath(name);
}

// Can be called before any download, hence the load. An address that is not listed is left alone.
// `url` must not refer to a string inside the entry, because it is read again after the erase.
void AssetDownloader::ForgetDamagedCopy(const std::string& url) {
  if (!isInitialized_) LoadDatabase();
  auto it = database_.assets.find(url);
  if (it == database_.assets.end()) return;
  if (auto path = LocalCopyPath(it->second)) FileUtilities::DeleteFile(*path, true);
  database_.assets.erase(it);
  SaveDatabase();
  platform::Log::Warning("The downloaded copy of " + url + " could not be used; it will be downloaded again");
}

void AssetDownloader::DownloadAndCacheAsset(const std::string& url, int32_t version, ProgressCallback progress,
                                            FailCallback fail, FinishedCallback finished, float timeout,
                                            bool debugMode, AcceptCallback accept, Limits limits) {
  // The routines take their arguments by value, because they outlive this call and references to
  // the caller's strings or callbacks would dangle.
  StartRoutine(IEDownloadAndCacheAsset(url, version, std::move(progress), std::move(fail), std::move(finished),
                                       timeout, debugMode, std::move(accept), limits));
}

void AssetDownloader::DownloadAsset(const std::string& url, ProgressCallback progress, FailCallback fail,
                                    FinishedCallback finished, float timeout, Limits limits) {
  StartRoutine(IEDownloadAsset(url, std::move(progress), std::move(fail), std::move(finished), timeout, limits));
}

// `completed` refers to a local of the awaiting routine, which stays alive while it waits. When it
// comes back false, `fail` has been told and the request released, so the caller must just return.
// True means only that the request ended; its Error() still has to be checked.
platform::Routine AssetDownloader::IEWaitForRequest(std::shared_ptr<platform::HttpRequest> request,
                                                    ProgressCallback progress, FailCallback fail, float timeout,
                                                    float deadline, bool& completed) {
  completed = false;
  float highest = 0;
  size_t received = 0;
  const double start = Realtime();
  double stallStart = start;
  while (true) {
    // Tested before the clocks, so a request that is already done is not failed for lateness. The
    // progress callback is skipped on this path and may never see the final value.
    if (request->IsDone()) {
      co_await platform::NextFrame{};
      completed = true;
      co_return;
    }
    const float p = request->Progress();
    if (progress) progress(p);
    // Bytes count as progress too: a host that gives no length shows no other.
    if (p > highest || request->BytesReceived() > received) {
      // Keeping the highest value means a progress that falls back and climbs again does not
      // restart the stall clock.
      highest = std::max(highest, p);
      received = request->BytesReceived();
      stallStart = Realtime();
    }
    const double now = Realtime();
    // The deadline runs from the start and the stall from the last progress: with a 20 s timeout
    // and a 300 s deadline, a host sending one byte every 10 s never stalls but is ended at 300 s.
    if (now - start >= deadline) {
      request->Release();
      platform::Log::Warning("Download of " + request->Url() + " took longer than " +
                             std::to_string(static_cast<int>(deadline)) + " s");
      if (fail) fail("Request took too long");
      co_return;
    }
    if (now - stallStart < timeout) {
      co_await platform::WaitRealtime{kPollInterval};
      continue;
    }
    if (fail) fail("Request timed out");
    request->Release();
    co_return;
  }
}

// Only the size limit goes to the HTTP layer; the deadline is kept by IEWaitForRequest.
platform::HttpOptions AssetDownloader::RequestOptions(Limits limits) {
  platform::HttpOptions options;
  options.maxBytes = limits.maxBytes;
  return options;
}

platform::Routine AssetDownloader::IEDownloadAndCacheAsset(std::string url, int32_t version,
                                                           ProgressCallback progress, FailCallback fail,
                                                           FinishedCallback finished, float timeout,
                                                           bool debugMode, AcceptCallback accept, Limits limits) {
  if (!isInitialized_) LoadDatabase();

  std::string source = url;
  bool fromDevice = false;
  // Any other version, lower ones included, replaces the copy. These erasures touch only the index
  // in memory; if the download then fails, the saved index still lists the old entry, and a later
  // run finds its file missing and drops it again.
  if (auto it = database_.assets.find(url); it != database_.assets.end()) {
    const std::optional<std::string> copy = LocalCopyPath(it->second);
    if (!copy) {
      database_.assets.erase(it);
    } else if (it->second.version == version) {
      if (FileUtilities::IsFileExist(*copy, true)) {
        source = platform::FileUrl(*copy);
        fromDevice = true;
      } else {
        database_.assets.erase(it);
      }
    } else {
      FileUtilities::DeleteFile(*copy, true);
      database_.assets.erase(it);
    }
  }
  if (debugMode) platform::Log::Error(source);

  // From the network, the body goes straight to its local file; without one it stays in memory,
  // within the same limit.
  platform::HttpOptions options = RequestOptions(limits);
  std::shared_ptr<platform::PendingFile> pending;
  // Without a `finished` callback nothing is stored, so such a call leaves no copy behind.
  if (!fromDevice && finished) {
    const platform::Storage& storage = platform::Engine::Current().storage();
    pending = std::shared_ptr<platform::PendingFile>(storage.BeginWrite(storage.Resolve(LocalNameFor(source))));
    // The sink shares ownership of the pending file, so the file lives as long as the request may
    // still write to it.
    if (pending) options.sink = [pending](std::span<const uint8_t> bytes) { return pending->Write(bytes); };
  }
  auto request = platform::Engine::Current().http().Get(source, options);
  bool completed = false;
  co_await IEWaitForRequest(request, progress, fail, timeout, limits.deadlineSeconds, completed);
  if (!completed) co_return;

  if (request->Error().empty() && pending) {
    // The sink took the body, so it is read back into the request, where `accept` and `finished`
    // look for it.
    auto bytes = pending->ReadBack();
    if (!bytes) {
      // The data could not be kept on the way; the next load downloads it again.
      platform::Log::Warning("Could not keep a local copy of " + url);
      pending.reset();
    } else {
      request->SetBytes(std::move(*bytes));
    }
  }
  // At most one of `fail` and `finished` is called. An error or a refusal leaves the pending file
  // uncommitted and the index without an entry for it.
  if (!request->Error().empty()) {
    platform::Log::Error("Download error: " + request->Error());
    // A copy that does not read would fail the same way on every load.
    if (fromDevice) ForgetDamagedCopy(url);
    if (fail) fail(request->Error());
  } else if (accept && !accept(request->Bytes())) {
    platform::Log::Warning("The download of " + url + " is not a file its reader takes; it is not kept");
    // Copies from the device pass through `accept` too, so one damaged since it was stored is
    // dropped here.
    if (fromDevice) ForgetDamagedCopy(url);
    if (fail) fail("The downloaded file could not be read");
  } else if (finished) {
    if (pending) {
      const std::string name = LocalNameFor(source);
      // Commit comes before the index entry, so the index never lists a file that was not put in
      // place. If the program ends between the two, the address is downloaded again under the same
      // name.
      if (pending->Commit()) {
        // By name only, so the data folder can be moved or copied with its downloads.
        database_.assets[url] = DownloadedAssetItem{url, name, version, UtcNow()};
        SaveDatabase();
      } else {
        // The data is here all the same; only the copy for next time is missing.
        platform::Log::Warning("Could not keep a local copy of " + url);
      }
    } else if (!fromDevice) {
      platform::Log::Warning("Could not keep a local copy of " + url);
    }
    finished(request);
  }
  // Released last, because the callbacks above still read the request.
  request->Release();
}

platform::Routine AssetDownloader::IEDownloadAsset(std::string url, ProgressCallback progress, FailCallback fail,
                                                   FinishedCallback finished, float timeout, Limits limits) {
  // No index and no sink here: the body stays in the request and is fetched anew on each call.
  auto request = platform::Engine::Current().http().Get(url, RequestOptions(limits));
  bool completed = false;
  co_await IEWaitForRequest(request, progress, fail, timeout, limits.deadlineSeconds, completed);
  if (!completed) co_return;
  if (!request->Error().empty()) {
    if (fail) fail(request->Error());
  } else if (finished) {
    finished(request);
  }
  request->Release();
}

}  // namespace Vellora::Utils

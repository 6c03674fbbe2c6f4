#pragma once
// Fetches files by address with progress and a stall time-out. Versioned downloads keep a local
// copy listed in an encrypted index, so the same address and version is read from the device the
// next time. Lives on its own persistent object, made on first use.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/files/JsonFields.h"

#include "platform/core/Component.h"
#include "platform/core/Routine.h"

#include "platform/net/Http.h"

namespace Vellora::Utils {

struct DownloadedAssetItem {
  std::string url;
  std::string localPath;  // the copy's name in the data folder (older indexes: a full path)
  int32_t version = 0;
  std::string dateCreated;  // UTC, ISO 8601 ("2025-03-01T12:00:00Z")
};
KEYRUSH_JSON_RECORD(DownloadedAssetItem, url, localPath, version, dateCreated)

struct DownloadedAssetDatabase {
  std::map<std::string, DownloadedAssetItem> assets;  // by address, exactly as the caller gave it
};
KEYRUSH_JSON_RECORD(DownloadedAssetDatabase, assets)

class AssetDownloader : public platform::Component {
 public:
  static constexpr const char* kObjectName = "AssetDownloader";
  static constexpr const char* kIndexFileName = "4823754324275785482736";
  static constexpr float kPollInterval = 0.1f;

  using ProgressCallback = std::function<void(float)>;
  using FailCallback = std::function<void(const std::string&)>;
  using FinishedCallback = std::function<void(const std::shared_ptr<platform::HttpRequest>&)>;
  // The reader's check of a downloaded file: only a file it accepts is kept and handed on.
  using AcceptCallback = std::function<bool(const std::vector<uint8_t>&)>;

  // What one download may take, by kind of file: a host that announces or sends more, or takes
  // longer in all, fails it, and the caller goes on with what the game ships.
  struct Limits {
    uint64_t maxBytes;
    float deadlineSeconds;
  };
  // Catalogue, localisation and level tables.
  static constexpr Limits kTableLimits{4u << 20, 60};
  // MIDI note files.
  static constexpr Limits kNoteFileLimits{8u << 20, 60};
  // Song audio, and anything a caller does not name.
  static constexpr Limits kAudioLimits{64u << 20, 300};

  static AssetDownloader& Instance();

  // Each starts its own routine on the downloader; `timeout` is the longest stall in seconds
  // (neither progress nor a byte received). A versioned download goes to its local file as it
  // arrives; with `accept`, the copy is kept (and `finished` called) only when it accepts the
  // bytes, otherwise `fail` is told and a copy already kept is dropped.
  void DownloadAndCacheAsset(const std::string& url, int32_t version, ProgressCallback progress, FailCallback fail,
                             FinishedCallback finished, float timeout, bool debugMode, AcceptCallback accept = {},
                             Limits limits = kAudioLimits);
  void DownloadAsset(const std::string& url, ProgressCallback progress, FailCallback fail, FinishedCallback finished,
                     float timeout, Limits limits = kAudioLimits);

  // From the last "/" on, that slash included; the whole address when it has no "/".
  static std::string ExtractFileNameFromURL(const std::string& url);
  // Name of a downloaded copy in the writable folder.
  static std::string LocalNameFor(const std::string& source);

  // Full path of an entry's copy: always in this data folder, by the entry's file name, so an
  // index with full paths from a folder this one was copied from still finds its copies here.
  // nullopt when the entry names no file.
  static std::optional<std::string> LocalCopyPath(const DownloadedAssetItem& item);
  // The copy of `url` could not be used (it would not read, or its content is damaged): it is
  // deleted and dropped from the index, so the next load downloads it again.
  void ForgetDamagedCopy(const std::string& url);

  const DownloadedAssetDatabase& database() const { return database_; }
  bool isInitialized() const { return isInitialized_; }

 private:
  platform::Routine IEDownloadAndCacheAsset(std::string url, int32_t version, ProgressCallback progress,
                                            FailCallback fail, FinishedCallback finished, float timeout,
                                            bool debugMode, AcceptCallback accept, Limits limits);
  platform::Routine IEDownloadAsset(std::string url, ProgressCallback progress, FailCallback fail,
                                    FinishedCallback finished, float timeout, Limits limits);
  // Polls until the request is done (true) or stalls past the time-out or runs past the deadline
  // (false, `fail` called).
  platform::Routine IEWaitForRequest(std::shared_ptr<platform::HttpRequest> request, ProgressCallback progress,
                                     FailCallback fail, float timeout, float deadline, bool& completed);
  static platform::HttpOptions RequestOptions(Limits limits);
  void LoadDatabase();
  void SaveDatabase();

  DownloadedAssetDatabase database_;
  bool isInitialized_ = false;
};

}  // namespace Vellora::Utils

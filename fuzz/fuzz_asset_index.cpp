// The downloaded-asset index as decrypted from the data folder: it reads as an index or not at
// all, and an index that reads stores and reads back as itself.
#include "FuzzSupport.h"
#include "platform/files/FileUtilities.h"
#include "platform/files/SecretSettings.h"
#include "song/downloader/AssetDownloader.h"

using Vellora::Utils::DownloadedAssetDatabase;
using Vellora::Utils::FileUtilities;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::Engine& engine = fuzz::Engine();
  const std::string& password = engine.secrets().assetIndexPassword;
  static constexpr const char* kName = "fuzz_asset_index";
  fuzz::Check(FileUtilities::SaveFileWithPassword(fuzz::Text(data, size), kName, password, false).has_value());
  auto index = FileUtilities::DeserializeObjectFromFile<DownloadedAssetDatabase>(kName, password, false);
  if (!index) return 0;
  fuzz::Check(FileUtilities::SerializeObjectToFile(&*index, kName, password, false).has_value());
  auto again = FileUtilities::DeserializeObjectFromFile<DownloadedAssetDatabase>(kName, password, false);
  fuzz::Check(again && again->assets.size() == index->assets.size());
  return 0;
}

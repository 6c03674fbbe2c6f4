/*
 * Turns asset names into paths below two subfolders of the assets folder and reads the resource
 * files. Each lookup first passes a name check that looks at the text alone. LoadText goes through
 * LoadBytes and Find, so both loaders share one search order.
 */
#include "platform/storage/Resources.h"

#include "platform/core/Log.h"
#include "platform/storage/Storage.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

// Order decides ties: with table.json and table.csv both present, "table" finds table.json.
constexpr const char* kExtensions[] = {"", ".txt", ".json", ".csv", ".tsv", ".bytes"};

bool CheckName(std::string_view name) {
  if (Resources::IsSafeName(name)) return true;
  Log::Error("Refused resource name \"" + std::string(name) + "\": it must be a relative name inside the assets");
  return false;
}

}  // namespace

Resources::Resources(fs::path assetsFolder) : assetsPath_(std::move(assetsFolder)) {}

bool Resources::IsSafeName(std::string_view name) {
  // System calls end a path at a NUL, so the name opened would differ from the one checked.
  if (name.empty() || name.front() == '/' || name.find('\0') != std::string_view::npos) return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    // Whole parts are compared: "a/../b" is refused, "a..b" passes.
    if (name.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

std::optional<fs::path> Resources::Find(std::string_view name) const {
  if (!CheckName(name)) return std::nullopt;
  // Joined as text so extensions are appended: "v1.2" is tried as "v1.2.txt".
  const std::string base = (assetsPath_ / "resources").string() + "/" + std::string(name);
  for (const char* extension : kExtensions) {
    fs::path candidate = base + extension;
    std::error_code ec;
    if (fs::is_regular_file(candidate, ec)) return candidate;
  }
  return std::nullopt;
}

std::optional<std::vector<uint8_t>> Resources::LoadBytes(std::string_view name) const {
  auto path = Find(name);
  if (!path) return std::nullopt;
  return ReadWholeFile(*path);
}

std::optional<std::string> Resources::LoadText(std::string_view name) const {
  auto bytes = LoadBytes(name);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

std::optional<fs::path> Resources::StreamingPath(std::string_view name) const {
  if (!CheckName(name)) return std::nullopt;
  return fs::path((assetsPath_ / "streaming").string() + "/" + std::string(name));
}

}  // namespace platform

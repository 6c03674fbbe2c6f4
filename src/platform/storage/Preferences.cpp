/*
 * Holds typed settings in a map that is filled from one JSON file at construction and written back
 * whole by Save. Getters and setters touch only the map. Load sorts each JSON value into int,
 * float or text; what fits none is left out, and the original bytes go into a side copy, because
 * the next Save drops those entries.
 */
#include "platform/storage/Preferences.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/files/JsonFields.h"

namespace platform {

Preferences::Preferences(const Storage& storage, std::string fileName)
    : storage_(storage), path_(storage.Resolve(fileName)) {
  Load();
}

void Preferences::Load() {
  auto text = storage_.ReadText(path_);
  if (!text) return;
  nlohmann::json json = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded()) return KeepCorruptCopy(*text, "not valid JSON");
  if (!json.is_object()) return KeepCorruptCopy(*text, "not a JSON object");

  std::string skipped;
  for (const auto& [key, value] : json.items()) {
    // Integers outside int did not come from us; they count as unreadable.
    if (value.is_number_unsigned()) {
      // The parser stores integers without a minus sign as unsigned: 2147483647 is kept, while
      // 2147483648 falls through to the skipped names.
      if (value.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int>::max())) {
        values_.emplace(key, value.get<int>());
        continue;
      }
    } else if (value.is_number_integer()) {
      // is_number_integer is true for unsigned values as well, so the unsigned branch has to come
      // first.
      auto n = value.get<int64_t>();
      if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max()) {
        values_.emplace(key, static_cast<int>(n));
        continue;
      }
    } else if (value.is_number_float()) {
      // Beyond float's range it did not come from us either.
      float f = 0;
      if (NumberFits(value, f)) {
        values_.emplace(key, f);
        continue;
      }
    } else if (value.is_string()) {
      values_.emplace(key, value.get<std::string>());
      continue;
    }
    // Booleans, nulls, arrays, objects and numbers out of range end up here, since every accepted
    // value has already continued.
    skipped += (skipped.empty() ? "" : ", ") + key;
  }
  // Called once after the loop, so one copy covers all skipped keys and the warning knows whether
  // any value was kept.
  if (!skipped.empty()) KeepCorruptCopy(*text, "unreadable values for " + skipped);
}

// The bad file stays as it is until the next Save; the copy keeps its bytes beyond that.
void Preferences::KeepCorruptCopy(const std::string& bytes, const std::string& reason) {
  // Takes the first free name from .corrupt, .corrupt.1 and so on; when all are taken, .corrupt.99
  // is written over, which bounds the copies at 100.
  std::filesystem::path copy = path_.string() + ".corrupt";
  for (int i = 1; i < 100 && storage_.Exists(copy); ++i) copy = path_.string() + ".corrupt." + std::to_string(i);
  bool kept = storage_.WriteText(copy, bytes);
  Log::Warning("Preferences file " + path_.string() + " is corrupt (" + reason + "); " +
               (values_.empty() ? "starting empty" : "keeping the readable values") +
               (kept ? "; a copy is kept as " + copy.string() : "; no copy could be kept") +
               ", and the file is replaced on the next save");
}

int Preferences::GetInt(std::string_view key, int defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  const int* v = std::get_if<int>(&it->second);
  return v ? *v : defaultValue;
}

float Preferences::GetFloat(std::string_view key, float defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  const float* v = std::get_if<float>(&it->second);
  return v ? *v : defaultValue;
}

std::string Preferences::GetString(std::string_view key, std::string_view defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::string(defaultValue);
  const std::string* v = std::get_if<std::string>(&it->second);
  return v ? *v : std::string(defaultValue);
}

// Assigning replaces the stored type too: after SetFloat on an int key, GetInt returns its
// default.
void Preferences::SetInt(std::string_view key, int value) { values_.insert_or_assign(std::string(key), value); }
void Preferences::SetFloat(std::string_view key, float value) { values_.insert_or_assign(std::string(key), value); }
void Preferences::SetString(std::string_view key, std::string_view value) {
  values_.insert_or_assign(std::string(key), std::string(value));
}

bool Preferences::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void Preferences::DeleteKey(std::string_view key) {
  // Erasing by a string_view key needs C++23, so the entry is found first; an absent key is
  // ignored.
  auto it = values_.find(key);
  if (it != values_.end()) values_.erase(it);
}

void Preferences::DeleteAll() { values_.clear(); }

bool Preferences::Save() {
  nlohmann::json json = nlohmann::json::object();
  for (const auto& [key, value] : values_) {
    // The JSON form must keep the type: a float of 2 is dumped as 2.0, so the next Load makes it a
    // float again and GetFloat finds it.
    if (const int* i = std::get_if<int>(&value)) json[key] = *i;
    else if (const float* f = std::get_if<float>(&value)) json[key] = static_cast<double>(*f);
    else json[key] = std::get<std::string>(value);
  }
  std::string text;
  try {
    // Keys and values may hold any bytes a caller passed; replace what is not UTF-8 rather than fail.
    text = json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  } catch (const std::exception& e) {
    // Nothing has been written at this point, so the file on disk keeps its previous contents.
    Log::Error(std::string("Could not encode preferences: ") + e.what());
    return false;
  }
  text += '\n';
  return storage_.WriteText(path_, text);
}

}  // namespace platform

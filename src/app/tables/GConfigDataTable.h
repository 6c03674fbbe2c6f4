#pragma once
// A table of records of one type read from delimited text (see RecordLayout.h), with optional
// indexes by field.
//
// Failures never throw: each operation that can fail reports false (or no record) and, when given
// `error`, the reason in it. AppendConfigFromData turns failures into a log line.
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <variant>
#include <vector>

#include "app/tables/RecordLayout.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/storage/Resources.h"

namespace Vellora::Utils {

template <class Record>
class GConfigDataTable {
 public:
  // Records are shared and never change once read, so an index may keep them past a Clear().
  using RecordPtr = std::shared_ptr<const Record>;

  GConfigDataTable() = default;
  explicit GConfigDataTable(std::string name) : name_(std::move(name)) {}
  virtual ~GConfigDataTable() = default;
  GConfigDataTable(const GConfigDataTable&) = delete;
  GConfigDataTable& operator=(const GConfigDataTable&) = delete;

  const std::vector<RecordPtr>& records() const { return records_; }
  const std::string& name() const { return name_; }
  const std::string& GetName() const { return name_; }
  bool isLoaded() const { return isLoaded_; }
  bool isAppendLoading() const { return isAppendLoading_; }
  bool isEmpty() const { return records_.empty(); }
  std::size_t count() const { return records_.size(); }
  auto begin() const { return records_.begin(); }
  auto end() const { return records_.end(); }

  // Replaces the records, or adds to them between BeginLoadAppend and EndLoadAppend.
  bool LoadFromString(std::string_view content, std::string* error = nullptr) {
    if (content.empty()) return Fail(error, "Content is null or empty");
    if (!isAppendLoading_ && isLoaded_) Clear();
    std::string why;
    const bool read = ReadDelimitedRecords<Record>(
        content, Record::Layout(), [this](Record&& r) { records_.push_back(std::make_shared<const Record>(std::move(r))); },
        why);
    if (!read) return Fail(error, std::move(why));
    if (!isAppendLoading_) {
      isLoaded_ = true;
      return OnDataLoaded(error);
    }
    return true;
  }

  void BeginLoadAppend() { isAppendLoading_ = true; }
  bool EndLoadAppend(std::string* error = nullptr) {
    if (!isAppendLoading_) return true;
    isLoaded_ = true;
    if (!OnDataLoaded(error)) return false;
    isAppendLoading_ = false;
    return true;
  }

  // On failure the append flag stays set and records read before the failure stay.
  bool AppendConfigFromData(std::string_view data) {
    std::string error;
    BeginLoadAppend();
    if (!LoadFromString(data, &error) || !EndLoadAppend(&error)) {
      platform::Log::Error("Fail To Parse configSongData:" + error + "\n" + std::string(data));
      return false;
    }
    return true;
  }

  // `asset`: a packed text resource, absent when it could not be found.
  bool LoadFromAsset(const std::optional<std::string>& asset, std::string* error = nullptr) {
    if (!asset) return Fail(error, "Asset data is invalid");
    return LoadFromString(*asset, error);
  }
  // The text resource of that name in the shipped content.
  bool LoadFromAssetPath(std::string_view path, std::string* error = nullptr) {
    if (path.empty()) return Fail(error, "Asset path is null or empty");
    std::optional<std::string> text;
    if (platform::Engine::HasCurrent()) text = platform::Engine::Current().resources().LoadText(path);
    return LoadFromAsset(text, error);
  }

  // Indexes are left as they are.
  void Clear() {
    records_.clear();
    isLoaded_ = false;
  }

  // Indexes the records by the field's value; the field's type must be K.
  template <class K>
  bool RebuildIndexField(std::string_view fieldName, std::string* error = nullptr) {
    if (isEmpty()) return true;
    const auto* field = Record::Layout().Find(fieldName);
    if (!field) return Fail(error, "Field [" + std::string(fieldName) + "] not found");
    auto* member = std::get_if<K Record::*>(&field->member);
    if (!member) return Fail(error, "Field [" + std::string(fieldName) + "] cannot be read as the index key type");
    auto index = std::make_unique<Index<K>>();
    for (const RecordPtr& record : records_) {
      auto [slot, added] = index->entries.try_emplace((*record).*(*member), record);
      if (added) continue;
      if (auto* single = std::get_if<RecordPtr>(&slot->second)) {
        std::vector<RecordPtr> both{*single, record};
        slot->second = std::move(both);
      } else {
        std::get<std::vector<RecordPtr>>(slot->second).push_back(record);
      }
    }
    indices_.insert_or_assign(std::string(fieldName), std::move(index));
    return true;
  }
  bool IsFieldIndexed(std::string_view fieldName) const { return indices_.find(fieldName) != indices_.end(); }

  // The first record whose field holds `key`; null when there is none or the lookup fails.
  template <class K>
  RecordPtr FindRecordByIndex(std::string_view fieldName, const K& key, std::string* error = nullptr) const {
    auto it = indices_.find(fieldName);
    if (it == indices_.end()) {
      Fail(error, fieldName.empty() ? std::string("Index not found 1.") : "Index not found 1: " + std::string(fieldName));
      return nullptr;
    }
    const auto* index = As<K>(*it->second);
    if (!index) {
      Fail(error, "Index type mismatch");
      return nullptr;
    }
    auto found = index->entries.find(key);
    if (found == index->entries.end()) return nullptr;
    if (auto* single = std::get_if<RecordPtr>(&found->second)) return *single;
    const auto& list = std::get<std::vector<RecordPtr>>(found->second);
    return list.empty() ? nullptr : list.front();
  }

  // Every record whose field holds `key`, in file order; empty when there is none or the lookup fails.
  template <class K>
  std::vector<RecordPtr> FindRecordsByIndex(std::string_view fieldName, const K& key, std::string* error = nullptr) const {
    auto it = indices_.find(fieldName);
    if (it == indices_.end()) {
      Fail(error, fieldName.empty() ? std::string("Index not found 2.") : "Index not found 2" + std::string(fieldName));
      return {};
    }
    const auto* index = As<K>(*it->second);
    if (!index) {
      Fail(error, "Index type mismatch");
      return {};
    }
    auto found = index->entries.find(key);
    if (found == index->entries.end()) return {};
    if (auto* single = std::get_if<RecordPtr>(&found->second)) return {*single};
    return std::get<std::vector<RecordPtr>>(found->second);
  }

 protected:
  // Runs after every completed load; a failure here fails the load.
  virtual bool OnDataLoaded(std::string* /*error*/) { return true; }

  static bool Fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
  }

 private:
  struct IndexBase {
    explicit IndexBase(std::type_index k) : keyType(k) {}
    virtual ~IndexBase() = default;
    std::type_index keyType;
  };
  template <class K>
  struct Index : IndexBase {
    Index() : IndexBase(typeid(K)) {}
    // One record, or every record holding the value once a second one turns up.
    std::map<K, std::variant<RecordPtr, std::vector<RecordPtr>>> entries;
  };
  template <class K>
  static const Index<K>* As(const IndexBase& index) {
    return index.keyType == std::type_index(typeid(K)) ? static_cast<const Index<K>*>(&index) : nullptr;
  }

  std::vector<RecordPtr> records_;
  std::map<std::string, std::unique_ptr<IndexBase>, std::less<>> indices_;
  std::string name_;
  bool isLoaded_ = false;
  bool isAppendLoading_ = false;
};

}  // namespace Vellora::Utils

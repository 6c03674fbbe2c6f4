#pragma once
// The UI's texts by key in every language of the loaded table, and the language in force.
//
// Table format (CSV, read with CSVReader): the header names the key column first, then one column
// per language by its English name; every later line is a key and its texts:
//   Key,English,French,Spanish,Vietnamese
//   high_score,Best,Record,Récord,Kỷ lục
// A text may contain line breaks and commas when quoted. An empty cell has no text in that language.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Engine.h"

namespace Vellora::Utils {

class Localization {
 public:
  static constexpr const char* kFallbackLanguage = "English";

  static Localization& Instance() { return platform::Engine::Current().Service<Localization>(); }

  // Replaces the whole table. False (and the old table kept) when the text has no language column.
  bool LoadTable(std::string_view csv, std::string* error = nullptr);
  bool LoadTable(const std::vector<uint8_t>& bytes, std::string* error = nullptr);
  bool IsLoaded() const { return !languages_.empty(); }
  // Whether `bytes` are a table the game can use: it loads, and it has texts in English, the
  // language every other one falls back to (an error page or random bytes have none).
  static bool Readable(const std::vector<uint8_t>& bytes);

  // Languages of the table, in column order.
  const std::vector<std::string>& Languages() const { return languages_; }
  bool HasLanguage(std::string_view language) const { return FindLanguage(language).has_value(); }

  // Makes `language` the current one (letter case ignored when matching a column; the name is kept
  // as the table spells it). A language the table lacks is still taken, and its texts fall back to
  // English. False when the table has no such column.
  bool SelectLanguage(std::string_view language);
  const std::string& CurrentLanguage() const { return current_; }

  // The key's text in the current language, else in English, else the key itself.
  std::string Get(std::string_view key) const;
  // The key's text in `language` only; empty when that column has none.
  std::string GetIn(std::string_view key, std::string_view language) const;
  bool HasKey(std::string_view key) const { return texts_.find(key) != texts_.end(); }
  std::size_t KeyCount() const { return texts_.size(); }

 private:
  std::optional<std::size_t> FindLanguage(std::string_view language) const;
  const std::string* Text(std::string_view key, std::optional<std::size_t> column) const;

  std::vector<std::string> languages_;
  std::map<std::string, std::vector<std::string>, std::less<>> texts_;  // key -> text per language column
  std::string current_ = kFallbackLanguage;
};

}  // namespace Vellora::Utils

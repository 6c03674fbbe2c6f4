/*
 * Holds a translation table read from CSV and answers text lookups by key and language. Loading
 * turns the header line into the language list and each further line into a row with one cell per
 * language, so an index from FindLanguage fits every row. Lookups go through Text, which treats an
 * empty cell as missing.
 */
#include "app/data/Localization.h"

#include <cctype>

#include "app/tables/CSVReader.h"

namespace Vellora::Utils {
namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

// Builds the table in local variables and stores it only at the end, so a failed load leaves the
// previous table in place.
bool Localization::LoadTable(std::string_view csv, std::string* error) {
  std::vector<std::string> languages;
  std::map<std::string, std::vector<std::string>, std::less<>> texts;
  CSVReader::LoadFromString(csv, [&](int lineIndex, std::vector<std::string>& fields) {
    if (lineIndex == 0) {
      // The first header cell belongs to the key column and is skipped; an empty header has no
      // cell to skip.
      languages.assign(fields.begin() + (fields.empty() ? 0 : 1), fields.end());
      return;
    }
    if (fields.empty() || fields[0].empty()) return;
    std::vector<std::string> row(languages.size());
    // Short rows keep empty cells and surplus cells are dropped. With two languages, "ok,Yes"
    // becomes "Yes" and an empty text.
    for (size_t i = 0; i < row.size() && i + 1 < fields.size(); ++i) row[i] = std::move(fields[i + 1]);
    texts.insert_or_assign(std::move(fields[0]), std::move(row));  // a repeated key: the later line wins
  });
  if (languages.empty()) {
    if (error) *error = "Localization table has no language column";
    return false;
  }
  languages_ = std::move(languages);
  texts_ = std::move(texts);
  return true;
}

// Accepts bytes only if the fallback language has at least one text, since a table with bare keys
// would parse but show nothing.
bool Localization::Readable(const std::vector<uint8_t>& bytes) {
  Localization table;
  if (!table.LoadTable(bytes) || !table.HasLanguage(kFallbackLanguage)) return false;
  const std::size_t english = *table.FindLanguage(kFallbackLanguage);
  for (const auto& [key, texts] : table.texts_)
    if (english < texts.size() && !texts[english].empty()) return true;
  return false;
}

bool Localization::LoadTable(const std::vector<uint8_t>& bytes, std::string* error) {
  return LoadTable(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error);
}

std::optional<std::size_t> Localization::FindLanguage(std::string_view language) const {
  for (size_t i = 0; i < languages_.size(); ++i)
    if (SameIgnoringCase(languages_[i], language)) return i;
  return std::nullopt;
}

bool Localization::SelectLanguage(std::string_view language) {
  auto column = FindLanguage(language);
  // Takes the table's own spelling when the language is found. An unknown name is still stored,
  // and Get then uses the fallback language.
  current_ = column ? languages_[*column] : std::string(language);
  return column.has_value();
}

// The returned pointer refers into the table and is valid only until another table is loaded.
const std::string* Localization::Text(std::string_view key, std::optional<std::size_t> column) const {
  if (!column) return nullptr;
  auto it = texts_.find(key);
  if (it == texts_.end() || *column >= it->second.size() || it->second[*column].empty()) return nullptr;
  return &it->second[*column];
}

// Ends with the key itself, so an untranslated text shows up as its key and not as a blank.
std::string Localization::Get(std::string_view key) const {
  if (const std::string* text = Text(key, FindLanguage(current_))) return *text;
  if (const std::string* text = Text(key, FindLanguage(kFallbackLanguage))) return *text;
  return std::string(key);
}

// Has no fallback, so an empty result tells the caller that this language lacks the text.
std::string Localization::GetIn(std::string_view key, std::string_view language) const {
  const std::string* text = Text(key, FindLanguage(language));
  return text ? *text : std::string();
}

}  // namespace Vellora::Utils

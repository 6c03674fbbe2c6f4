/*
 * Turns catalogue CSV text into shared song records, writes them out as JSON and looks them up by
 * number or store name. Parse hands each CSV line to a CatalogueReader: the first line fixes where
 * each column sits, and every later row is read through those positions and filed in the store's
 * lists. The first failure sticks, so later lines are ignored and Parse drops the half-filled
 * store. The lists hold pointers to the same song objects, so a change made through one list shows
 * in the others.
 */
#include "app/data/StoreDataModel.h"

#include "platform/files/JsonFields.h"
#include "platform/storage/Storage.h"

#include <map>
#include <memory>

#include "app/tables/CSVReader.h"
#include "app/tables/RecordLayout.h"

namespace Vellora::KeyRush {
namespace {

using Utils::detail::ParseCell;

class CatalogueReader {
 public:
  explicit CatalogueReader(StoreDataModel& store) : store_(store) {}

  // The CSV reader cannot be stopped midway, so lines keep arriving after a failure; ignoring them
  // keeps the first error as the one reported.
  void OnLine(int lineIndex, const std::vector<std::string>& fields) {
    if (failed_) return;
    if (lineIndex == 0) {
      ReadHeader(fields);
      return;
    }
    // A blank line arrives as one empty field and is dropped here too. Past this check, every
    // position stored in columns_ is a valid index into the row.
    if (fields.size() != columnCount_) return;  // a short or long row is left out, as ever
    ReadSong(lineIndex, fields);
  }

  bool failed() const { return failed_; }
  const std::string& error() const { return error_; }

 private:
  void ReadHeader(const std::vector<std::string>& fields) {
    columnCount_ = fields.size();
    // Columns may come in any order and extra ones are allowed; when a name is repeated, its last
    // column wins.
    for (size_t i = 0; i < fields.size(); ++i) columns_[fields[i]] = i;
    for (const std::string& name : StoreDataModel::ExpectedColumns())
      if (!columns_.count(name)) return Fail("Song catalogue header has no \"" + name + "\" column");
  }

  // `column` must be one of ExpectedColumns(): the header check has proved those present, so at()
  // finds them.
  const std::string& Cell(const std::vector<std::string>& fields, const char* column) const {
    return fields[columns_.at(column)];
  }

  template <class T>
  bool Number(int lineIndex, const std::vector<std::string>& fields, const char* column, T& out) {
    const std::string& cell = Cell(fields, column);
    if (ParseCell(cell, out)) return true;
    Fail("Song catalogue line " + std::to_string(lineIndex + 1) + ": \"" + column + "\" is not a number: '" + cell +
         "'");
    return false;
  }

  // An empty cell or "[]" keeps the song's own default speeds, "[1, 2.5]" replaces them with two
  // values, and "[1, null]" fails the whole catalogue.
  bool SpeedPerStar(int lineIndex, const std::vector<std::string>& fields, SongDataModel& song) {
    const std::string& cell = Cell(fields, "speedPerStar");
    if (cell.empty()) return true;
    // Malformed text yields a discarded value instead of throwing; that is not an array, so it
    // ends in the same failure below.
    const nlohmann::json list = nlohmann::json::parse(cell, nullptr, /*allow_exceptions=*/false);
    bool numbers = list.is_array();
    std::vector<float> speeds;
    if (numbers)
      for (const auto& v : list) {
        float speed = 0;
        numbers = numbers && v.is_number() && platform::NumberFits(v, speed);
        speeds.push_back(speed);
      }
    if (!numbers) {
      Fail("Song catalogue line " + std::to_string(lineIndex + 1) + ": \"speedPerStar\" is not a list of numbers: '" +
           cell + "'");
      return false;
    }
    if (list.empty()) return true;
    song.speedPerStar = std::move(speeds);
    return true;
  }

  void ReadSong(int lineIndex, const std::vector<std::string>& fields) {
    auto song = std::make_shared<SongDataModel>();
    int32_t maxBPM = 0, type = 0;
    // The chain stops at the first bad cell, so the error names the earliest one in this order.
    const bool ok = Number(lineIndex, fields, "ID", song->ID) && Number(lineIndex, fields, "fileVersion", song->version) &&
                    Number(lineIndex, fields, "price", song->pricePrimary) &&
                    Number(lineIndex, fields, "starsToUnlock", song->starsToUnlock) &&
                    Number(lineIndex, fields, "LvToUnlock", song->LvToUnlock) &&
                    Number(lineIndex, fields, "maxBPM", maxBPM) &&
                    Number(lineIndex, fields, "tickPerTile", song->ticksPerTile) &&
                    Number(lineIndex, fields, "speedModifier", song->speedModifier) &&
                    Number(lineIndex, fields, "type", type) &&
                    Number(lineIndex, fields, "isZerizUdida", song->isZerizUdida) && SpeedPerStar(lineIndex, fields, *song);
    if (!ok) return;
    song->name = Cell(fields, "name");
    song->author = Cell(fields, "author");
    song->songURL = Cell(fields, "songURL");
    song->storeID = Cell(fields, "storeID");
    // The id names the song's files in the data folder: one that leads elsewhere is no id.
    if (!song->storeID.empty() && !platform::IsPlainFileName(song->storeID)) {
      Fail("Song catalogue line " + std::to_string(lineIndex + 1) + ": \"storeID\" is not a plain name: '" +
           song->storeID + "'");
      return;
    }
    song->maxBPM = static_cast<float>(maxBPM);
    song->type = static_cast<SongItemType>(type);
    if (!ParseCell(Cell(fields, "BattleSpeedChange"), song->battleSpeedFactor)) song->battleSpeedFactor = 1.0f;

    // A song of type 2 with price 0 lands in the new, normal and full lists; other types join
    // neither the new nor the hot list.
    if (type == 2) store_.listNewSongs.push_back(song);
    if (type == 1) store_.listHotSongs.push_back(song);
    if (song->pricePrimary <= 0)
      store_.listNormalSongs.push_back(song);
    else
      store_.listPremiumSongs.push_back(song);
    // Moved only here, last: an earlier move would leave the pushes above with a null pointer.
    store_.listAllSongs.push_back(std::move(song));
  }

  void Fail(std::string message) {
    failed_ = true;
    error_ = std::move(message);
  }

  // Held by reference, so the store must outlive the reader.
  StoreDataModel& store_;
  std::map<std::string, size_t> columns_;
  size_t columnCount_ = 0;
  bool failed_ = false;
  std::string error_;
};

}  // namespace

const std::vector<std::string>& StoreDataModel::ExpectedColumns() {
  static const std::vector<std::string> columns{
      "ID",          "name",          "author",       "songURL", "fileVersion", "storeID",
      "price",       "starsToUnlock", "LvToUnlock",   "maxBPM",  "tickPerTile", "speedModifier",
      "speedPerStar", "type",         "isZerizUdida", "BattleSpeedChange"};
  return columns;
}

std::optional<StoreDataModel> StoreDataModel::Parse(std::string_view text, std::string* error) {
  if (text.empty()) {
    if (error) *error = "Song catalogue is empty";
    return std::nullopt;
  }
  StoreDataModel store;
  // Starting room only, not a limit on the number of songs.
  store.listAllSongs.reserve(100);
  store.listNormalSongs.reserve(100);
  store.listPremiumSongs.reserve(100);
  store.listHotSongs.reserve(10);
  store.listNewSongs.reserve(10);
  CatalogueReader reader(store);
  Utils::CSVReader::LoadFromString(
      text, [&reader](int lineIndex, std::vector<std::string>& fields) { reader.OnLine(lineIndex, fields); });
  if (reader.failed()) {
    if (error) *error = reader.error();
    return std::nullopt;
  }
  // A valid header with no rows after it still succeeds, with empty lists.
  return store;
}

void to_json(nlohmann::json& j, const StoreDataModel& store) {
  auto list = [](const std::vector<SongPtr>& songs) {
    nlohmann::json out = nlohmann::json::array();
    for (const SongPtr& s : songs)
      if (s) out.push_back(*s);
    return out;
  };
  j = nlohmann::json{{"version", store.version},
                     {"listAllSongs", list(store.listAllSongs)},
                     {"listHotSongs", list(store.listHotSongs)},
                     {"listNewSongs", list(store.listNewSongs)},
                     {"listNormalSongs", list(store.listNormalSongs)},
                     {"listPremiumSongs", list(store.listPremiumSongs)}};
}

// IDs are not checked for repeats while reading, so the earliest row wins.
SongPtr StoreDataModel::GetSongDataModelById(int32_t id) const {
  for (const SongPtr& song : listAllSongs)
    if (song && song->ID == id) return song;
  return nullptr;
}

// For {"a", "b"} the songs of "b" come first, then those of "a". Songs sharing a `storeID` keep
// file order, a name listed twice repeats its songs, and an unknown name adds nothing.
std::vector<SongPtr> StoreDataModel::GetSongDataModelByListStoreId(const std::vector<std::string>* Lid) const {
  std::vector<SongPtr> out;
  if (!Lid) return out;
  for (auto it = Lid->rbegin(); it != Lid->rend(); ++it)
    for (const SongPtr& song : listAllSongs)
      if (song && song->storeID == *it) out.push_back(song);
  return out;
}

}  // namespace Vellora::KeyRush

#pragma once
// The song catalogue: every song once, and four filtered lists that share the same song objects.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "song/catalog/SongDataModel.h"

namespace Vellora::KeyRush {

struct StoreDataModel {
  int32_t version = 0;
  std::vector<SongPtr> listAllSongs;     // every row, in file order
  std::vector<SongPtr> listHotSongs;     // type 1
  std::vector<SongPtr> listNewSongs;     // type 2
  std::vector<SongPtr> listNormalSongs;  // price 0 or less
  std::vector<SongPtr> listPremiumSongs; // price above 0

  // The columns a catalogue header must carry.
  static const std::vector<std::string>& ExpectedColumns();

  // Reads the catalogue CSV: a header line naming the columns, then one song per line. Lines with
  // another number of fields than the header are skipped. Nothing for an empty text, a header that
  // lacks an expected column, or a row whose number cell does not read as a number ("BattleSpeedChange"
  // excepted: it falls back to 1.0); `error` then says which.
  static std::optional<StoreDataModel> Parse(std::string_view text, std::string* error = nullptr);

  // The first song with this `ID`, or none.
  SongPtr GetSongDataModelById(int32_t id) const;
  // The songs whose `storeID` each element of `Lid` names, walking the list from its end, so the
  // latest added comes first; nothing for no list.
  std::vector<SongPtr> GetSongDataModelByListStoreId(const std::vector<std::string>* Lid) const;
};

// Written as the catalogue's fields; the lists repeat the songs they share.
void to_json(nlohmann::json& j, const StoreDataModel& store);

}  // namespace Vellora::KeyRush

#pragma once
// Which songs a song list shows and in what order: the search text (title or author), the sort and
// the filter the player picked above the list.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Vellora::KeyRush {

// ListOrder: the tab's own order (catalogue order, newest favourite or import first).
enum class SongSort : int32_t { ListOrder = 0, Title, Difficulty, BestScore, LastPlayed, DateImported, Count };
enum class SongFilter : int32_t { All = 0, Owned, Favorites, MySongs, Count };

struct SongQuery {
  std::string search;
  SongSort sort = SongSort::ListOrder;
  SongFilter filter = SongFilter::All;
};

// What the query looks at, for one song of the list.
struct SongKeys {
  std::string title;
  std::string author;
  double difficulty = 0;
  int32_t bestScore = 0;
  int64_t lastPlayed = 0;  // seconds since 1970; 0 never
  int64_t importedAt = 0;  // 0 for the songs the game ships
  bool owned = false;      // playable now without paying
  bool favorite = false;
  bool mine = false;       // imported by the player
};

// Every word of `search` is in the title or the author, ignoring case (ASCII letters); an empty
// search matches everything.
bool MatchesSearch(const SongKeys& song, std::string_view search);

// The places in `songs` to show, in order. Ties keep the list's order;
// easiest, best, latest and newest come first.
std::vector<size_t> ApplyQuery(const std::vector<SongKeys>& songs, const SongQuery& query);

// The localisation keys of the sort and filter names.
const char* SortTextKey(SongSort sort);
const char* FilterTextKey(SongFilter filter);

}  // namespace Vellora::KeyRush

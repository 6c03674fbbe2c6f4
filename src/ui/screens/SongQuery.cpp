#include "ui/screens/SongQuery.h"

#include <algorithm>
#include <cctype>

namespace Vellora::KeyRush {
namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool Passes(const SongKeys& song, SongFilter filter) {
  switch (filter) {
    case SongFilter::Owned: return song.owned;
    case SongFilter::Favorites: return song.favorite;
    case SongFilter::MySongs: return song.mine;
    default: return true;
  }
}

// True when `a` goes before `b`.
bool Before(const SongKeys& a, const SongKeys& b, SongSort sort) {
  switch (sort) {
    case SongSort::Title: return Lower(a.title) < Lower(b.title);
    case SongSort::Difficulty: return a.difficulty < b.difficulty;
    case SongSort::BestScore: return a.bestScore > b.bestScore;
    case SongSort::LastPlayed: return a.lastPlayed > b.lastPlayed;
    case SongSort::DateImported: return a.importedAt > b.importedAt;
    default: return false;
  }
}

}  // namespace

bool MatchesSearch(const SongKeys& song, std::string_view search) {
  const std::string haystack = Lower(song.title) + "\n" + Lower(song.author);
  const std::string needle = Lower(search);
  size_t at = 0;
  while (at < needle.size()) {
    const size_t start = needle.find_first_not_of(' ', at);
    if (start == std::string::npos) break;
    const size_t end = std::min(needle.find(' ', start), needle.size());
    if (haystack.find(needle.substr(start, end - start)) == std::string::npos) return false;
    at = end;
  }
  return true;
}

std::vector<size_t> ApplyQuery(const std::vector<SongKeys>& songs, const SongQuery& query) {
  std::vector<size_t> shown;
  for (size_t i = 0; i < songs.size(); ++i)
    if (Passes(songs[i], query.filter) && MatchesSearch(songs[i], query.search)) shown.push_back(i);
  if (query.sort != SongSort::ListOrder)
    std::stable_sort(shown.begin(), shown.end(),
                     [&](size_t a, size_t b) { return Before(songs[a], songs[b], query.sort); });
  return shown;
}

const char* SortTextKey(SongSort sort) {
  switch (sort) {
    case SongSort::Difficulty: return "songlist_sort_difficulty";
    case SongSort::BestScore: return "songlist_sort_best";
    case SongSort::LastPlayed: return "songlist_sort_last_played";
    case SongSort::DateImported: return "songlist_sort_imported";
    case SongSort::Title: return "songlist_sort_title";
    default: return "songlist_sort_list";
  }
}

const char* FilterTextKey(SongFilter filter) {
  switch (filter) {
    case SongFilter::Owned: return "songlist_filter_owned";
    case SongFilter::Favorites: return "songlist_tab_favorite";
    case SongFilter::MySongs: return "songlist_tab_my_songs";
    default: return "songlist_filter_all";
  }
}

}  // namespace Vellora::KeyRush

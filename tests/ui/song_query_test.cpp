/*
 * Checks how a song list is searched, filtered and sorted, using one fixed table of five songs and
 * no user interface. ApplyQuery returns indexes into that table, and Titles turns them back into
 * names, so every expectation is a plain list compared by content and order. A change to a table
 * row can shift the expected lists of all three tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/screens/SongQuery.h"

namespace {

using namespace Vellora::KeyRush;

// title, author, difficulty, best, last played, imported at, owned, favourite, mine
const std::vector<SongKeys> kSongs = {
    {"Ode to Joy", "Ludwig van Beethoven", 3.0, 900, 50, 0, true, false, false},
    {"Fur Elise", "Ludwig van Beethoven", 6.6, 0, 0, 0, false, true, false},
    {"canon in D", "Johann Pachelbel", 2.0, 900, 70, 0, true, true, false},
    {"My Tune", "tune.mid", 4.1, 300, 10, 2000, true, false, true},
    {"Other Tune", "other.mid", 2.0, 0, 0, 1000, true, false, true},
};

std::vector<std::string> Titles(const SongQuery& query) {
  std::vector<std::string> out;
  for (size_t i : ApplyQuery(kSongs, query)) out.push_back(kSongs[i].title);
  return out;
}

TEST(SongQueryTest, SearchTakesEveryWordFromTitleOrAuthorIgnoringCase) {
  struct Case {
    const char* search;
    std::vector<std::string> titles;
  };
  // Words are matched separately: "beethoven elise" finds one word in the author and the other in
  // the title, while "elise ode" finds nothing because no single song holds both.
  const Case cases[] = {
      {"", {"Ode to Joy", "Fur Elise", "canon in D", "My Tune", "Other Tune"}},
      {"  ", {"Ode to Joy", "Fur Elise", "canon in D", "My Tune", "Other Tune"}},
      {"BEETH", {"Ode to Joy", "Fur Elise"}},
      {"beethoven elise", {"Fur Elise"}},
      {"elise ode", {}},
      {"CANON", {"canon in D"}},
      {".mid", {"My Tune", "Other Tune"}},
      {"zz", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.search);
    SongQuery query;
    query.search = c.search;
    EXPECT_EQ(Titles(query), c.titles);
  }
}

TEST(SongQueryTest, SortsKeepTheListOrderForTies) {
  struct Case {
    SongSort sort;
    std::vector<std::string> titles;
  };
  // Ties fall back to table order. For best score, Ode to Joy and canon in D share 900 and stay in
  // that order, then comes 300, then the two zeros. Title ignores case, or "canon in D" would sort
  // after the capitals.
  const Case cases[] = {
      {SongSort::ListOrder, {"Ode to Joy", "Fur Elise", "canon in D", "My Tune", "Other Tune"}},
      {SongSort::Title, {"canon in D", "Fur Elise", "My Tune", "Ode to Joy", "Other Tune"}},
      {SongSort::Difficulty, {"canon in D", "Other Tune", "Ode to Joy", "My Tune", "Fur Elise"}},
      {SongSort::BestScore, {"Ode to Joy", "canon in D", "My Tune", "Fur Elise", "Other Tune"}},
      {SongSort::LastPlayed, {"canon in D", "Ode to Joy", "My Tune", "Fur Elise", "Other Tune"}},
      {SongSort::DateImported, {"My Tune", "Other Tune", "Ode to Joy", "Fur Elise", "canon in D"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.sort));
    SongQuery query;
    query.sort = c.sort;
    EXPECT_EQ(Titles(query), c.titles);
  }
}

TEST(SongQueryTest, FiltersCombineWithSearchAndSort) {
  SongQuery query;
  query.filter = SongFilter::Owned;
  EXPECT_EQ(Titles(query), (std::vector<std::string>{"Ode to Joy", "canon in D", "My Tune", "Other Tune"}));
  query.filter = SongFilter::Favorites;
  EXPECT_EQ(Titles(query), (std::vector<std::string>{"Fur Elise", "canon in D"}));
  query.filter = SongFilter::MySongs;
  query.sort = SongSort::Difficulty;
  // The filter leaves My Tune at 4.1 and Other Tune at 2.0, and the easier one comes first. The
  // same query object is reused, so the search below adds to this filter and sort.
  EXPECT_EQ(Titles(query), (std::vector<std::string>{"Other Tune", "My Tune"}));
  query.search = "my";
  EXPECT_EQ(Titles(query), (std::vector<std::string>{"My Tune"}));
}

}  // namespace

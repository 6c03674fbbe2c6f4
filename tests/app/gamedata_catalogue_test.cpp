/*
 * Checks how a song catalogue in CSV form becomes the lists of the store model, and how a bad one
 * is refused. The refresh tests run GameManager on a second engine whose assets are test files,
 * and gather its completion and error callbacks into an Outcome. The parse tests hand short texts
 * straight to StoreDataModel and need no engine. The last test loads the shipped catalogue and
 * holds its content to rules the game relies on. Order matters within a refresh test, because a
 * catalogue once loaded is kept and a later refresh does not read its file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/data/GameManager.h"
#include "app/data/StoreDataModel.h"
#include "platform/files/FileUtilities.h"
#include "support/EngineFixture.h"

using Vellora::KeyRush::GameManager;
using Vellora::KeyRush::SongItemType;
using Vellora::KeyRush::SongPtr;
using Vellora::KeyRush::StoreDataModel;
using Vellora::Utils::FileUtilities;
using testing_support::EngineFixture;

namespace {

// Keeps the order of the list, so the comparisons below check the order of the songs as well as
// which ones are there.
std::vector<int32_t> Ids(const std::vector<SongPtr>& songs) {
  std::vector<int32_t> ids;
  for (const SongPtr& s : songs) ids.push_back(s->ID);
  return ids;
}

// Sixteen columns; the rows added to this header in the parse tests fill them by position, so a
// column inserted here shifts the cells of each of those rows.
const std::string kHeader =
    "ID,name,author,songURL,fileVersion,storeID,price,starsToUnlock,LvToUnlock,maxBPM,tickPerTile,speedModifier,"
    "speedPerStar,type,isZerizUdida,BattleSpeedChange\n";

// The game on a folder of test catalogues, with a clean data folder of its own.
class CatalogueTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    // Same options as the fixture's engine except for the assets folder. The base SetUp has to
    // come first, and its engine stays alive beside this one.
    platform::EngineOptions options = Options();
    options.assetsDir = std::string(KEYRUSH_TEST_FIXTURES) + "/app/assets";
    fixtureEngine_ = std::make_unique<platform::Engine>(options);
  }
  void TearDown() override {
    // The later engine goes first. Left to the member's destructor, it would outlive the base
    // TearDown, which googletest runs before it destroys the fixture.
    fixtureEngine_.reset();
    EngineFixture::TearDown();
  }

  struct Outcome {
    int completed = 0;
    std::vector<std::string> errors;
  };
  // The callbacks refer to a local, so this relies on RefreshStoreData calling them before it
  // returns. Completions are counted rather than flagged, which shows up a callback that fires
  // twice.
  Outcome Refresh(const std::string& name) {
    Outcome o;
    GameManager::Instance().RefreshStoreData(
        name, [&o] { ++o.completed; }, [&o](const std::string& m) { o.errors.push_back(m); });
    return o;
  }

 private:
  std::unique_ptr<platform::Engine> fixtureEngine_;
};

}  // namespace

TEST_F(CatalogueTest, RowsFillTheFiveListsWithSharedSongs) {
  Outcome outcome = Refresh("catalogue_good.csv");
  // Stops here on a failed load, as the checks below index into the lists.
  ASSERT_EQ(outcome.completed, 1);
  const auto& store = *GameManager::Instance().StoreData();
  EXPECT_EQ(store.version, 0);
  EXPECT_EQ(Ids(store.listAllSongs), (std::vector<int32_t>{1, 2, 4}));  // the short row 3 is left out
  EXPECT_EQ(Ids(store.listHotSongs), std::vector<int32_t>{1});
  EXPECT_EQ(Ids(store.listNewSongs), std::vector<int32_t>{2});
  // The lists overlap: song 1 is both hot and normal, song 2 both new and premium. Song 4 has a
  // price of -2 and still counts as normal, while song 2 at 250 is premium.
  EXPECT_EQ(Ids(store.listNormalSongs), (std::vector<int32_t>{1, 4}));
  EXPECT_EQ(Ids(store.listPremiumSongs), std::vector<int32_t>{2});
  // Compares addresses: the lists point at one song object, so a change made through one list
  // shows in the others.
  EXPECT_EQ(store.listHotSongs[0].get(), store.listAllSongs[0].get());
  EXPECT_EQ(store.listPremiumSongs[0].get(), store.listAllSongs[1].get());

  const auto& alpha = *store.listAllSongs[0];
  EXPECT_EQ(alpha.name, "Alpha");
  EXPECT_EQ(alpha.author, "Composer A");
  EXPECT_EQ(alpha.songURL, "https://example.invalid/a.mp3");
  EXPECT_EQ(alpha.storeID, "alpha");
  EXPECT_EQ(alpha.version, 3);
  EXPECT_FLOAT_EQ(alpha.maxBPM, 120.f);
  EXPECT_EQ(alpha.ticksPerTile, 480);
  EXPECT_EQ(alpha.type, SongItemType::Hot);
  EXPECT_EQ(alpha.speedPerStar, (std::vector<float>{1.5f, 2.f}));
  // A cell that is no number falls back to 1.0 in this column, whereas in "price" it fails the
  // whole load, as the next test shows.
  EXPECT_FLOAT_EQ(alpha.battleSpeedFactor, 1.0f);  // "abc"

  const auto& beta = *store.listAllSongs[1];
  EXPECT_EQ(beta.pricePrimary, 250);
  EXPECT_EQ(beta.starsToUnlock, 2);
  EXPECT_FLOAT_EQ(beta.speedModifier, 1.25f);
  EXPECT_FALSE(beta.speedPerStar.has_value());  // "[]"
  EXPECT_EQ(beta.isZerizUdida, 1);
  EXPECT_FLOAT_EQ(beta.battleSpeedFactor, 1.5f);

  const auto& delta = *store.listAllSongs[2];
  // The comma belongs to the cell; splitting there would shift the columns after it.
  EXPECT_EQ(delta.author, "Composer, D");
  EXPECT_EQ(delta.pricePrimary, -2);
  EXPECT_EQ(delta.LvToUnlock, 5);
  EXPECT_FALSE(delta.speedPerStar.has_value());  // empty cell
  EXPECT_FLOAT_EQ(delta.battleSpeedFactor, 1.0f);
}

TEST_F(CatalogueTest, ABadNumberOrAMissingColumnFailsTheLoadAndSaysWhy) {
  struct Case {
    const char* resource;
    const char* reason;
  };
  const Case cases[] = {
      {"catalogue_bad_number.csv", "Song catalogue line 3: \"price\" is not a number: 'free'"},
      {"catalogue_missing_column.csv", "Song catalogue header has no \"LvToUnlock\" column"},
      // An id names the song's files in the data folder; one that leads out of it is refused.
      {"catalogue_bad_store_id.csv", "Song catalogue line 3: \"storeID\" is not a plain name: '../../outside/beta'"},
  };
  for (const Case& c : cases) {
    Outcome outcome = Refresh(c.resource);
    EXPECT_EQ(outcome.completed, 0) << c.resource;
    ASSERT_EQ(outcome.errors.size(), 1u) << c.resource;
    EXPECT_EQ(outcome.errors[0], std::string("Fail to load store data file: ") + c.reason);
    // Nothing half-read is kept, so a retry loads afresh.
    ASSERT_NE(GameManager::Instance().StoreData(), nullptr);
    EXPECT_TRUE(GameManager::Instance().StoreData()->listAllSongs.empty());
  }
  // After three failures in a row the same manager must still load a good file.
  EXPECT_EQ(Refresh("catalogue_good.csv").completed, 1);
}

TEST_F(CatalogueTest, AMissingCatalogueFailsWithTheFixedMessage) {
  Outcome outcome = Refresh("no_such_catalogue");
  ASSERT_EQ(outcome.errors.size(), 1u);
  // No reason follows the message here, unlike a file that was found but could not be parsed.
  EXPECT_EQ(outcome.errors[0], "Fail to load store data file");
  EXPECT_EQ(outcome.completed, 0);
}

TEST_F(CatalogueTest, ALoadedCatalogueIsKeptAndSavedOnTheNextRefresh) {
  ASSERT_EQ(Refresh("catalogue_good.csv").completed, 1);
  const SongPtr first = GameManager::Instance().StoreData()->listAllSongs[0];
  // A name that cannot be loaded is the proof: had the refresh tried to read it, it would have
  // reported an error instead of completing.
  Outcome again = Refresh("no_such_catalogue");
  EXPECT_EQ(again.completed, 1);
  EXPECT_TRUE(again.errors.empty());
  // The same object, not an equal one read again, so pointers held by other code stay current.
  EXPECT_EQ(GameManager::Instance().StoreData()->listAllSongs[0], first);
  EXPECT_TRUE(log().Contains("No changes to store data, skipping updates..."));
  // Reads the save back with the game's own key, which shows that the second refresh wrote it in a
  // form the game can load.
  auto saved = FileUtilities::LoadFileWithPassword(GameManager::STORE_DATA_FILE, GameManager::ENCRYPTION_KEY(), false);
  ASSERT_TRUE(saved);
  const auto json = nlohmann::json::parse(*saved);
  ASSERT_EQ(json["listAllSongs"].size(), 3u);
  EXPECT_EQ(json["listAllSongs"][0]["storeID"], "alpha");
  // The saved field is called pricePrimary, while the CSV column is "price"; 250 is song 2's price
  // from the test file.
  EXPECT_EQ(json["listPremiumSongs"][0]["pricePrimary"], 250);
}

TEST(StoreDataParseTest, TextsThatHoldNoCatalogue) {
  std::string error;
  EXPECT_FALSE(StoreDataModel::Parse("", &error));
  EXPECT_EQ(error, "Song catalogue is empty");
  // A header with no rows is a valid, empty catalogue, unlike an empty text.
  auto headerOnly = StoreDataModel::Parse(kHeader, &error);
  ASSERT_TRUE(headerOnly);
  EXPECT_TRUE(headerOnly->listAllSongs.empty());
  EXPECT_FALSE(StoreDataModel::Parse(kHeader + "1,A,B,u,1,a,0,0,0,120,480,1,[1;2],0,0,1\n", &error));
  EXPECT_EQ(error, "Song catalogue line 2: \"speedPerStar\" is not a list of numbers: '[1;2]'");
  // maxBPM is read as a whole number although the song holds it as a float: 120 is taken and 120.5
  // refused. speedModifier does take fractions, such as the 1.25 above.
  EXPECT_FALSE(StoreDataModel::Parse(kHeader + "1,A,B,u,1,a,0,0,0,120.5,480,1,,0,0,1\n", &error));
  EXPECT_EQ(error, "Song catalogue line 2: \"maxBPM\" is not a number: '120.5'");
}

TEST(StoreDataParseTest, LookUpsByIdAndByAListOfStoreIds) {
  // Two rows share ID 2: the first wins.
  auto store = StoreDataModel::Parse(kHeader + "1,A,B,u,1,a,0,0,0,120,480,1,,0,0,1\n"
                                               "2,C,D,u,1,c,0,0,0,120,480,1,,0,0,1\n"
                                               "2,E,F,u,1,e,0,0,0,120,480,1,,0,0,1\n");
  ASSERT_TRUE(store);
  ASSERT_NE(store->GetSongDataModelById(2), nullptr);
  EXPECT_EQ(store->GetSongDataModelById(2)->storeID, "c");
  EXPECT_EQ(store->GetSongDataModelById(9), nullptr);

  // "e" is the second row with ID 2. The search by ID stops at "c", but the row stays in the
  // catalogue and is still found by its store ID.
  const std::vector<std::string> favourites{"a", "gone", "e"};
  std::vector<std::string> found;
  for (const SongPtr& s : store->GetSongDataModelByListStoreId(&favourites)) found.push_back(s->storeID);
  EXPECT_EQ(found, (std::vector<std::string>{"e", "a"}));  // the latest added first; unknown ids skipped
  EXPECT_TRUE(store->GetSongDataModelByListStoreId(nullptr).empty());
}

// Runs on the fixture's own engine, not on the folder of test catalogues.
class BuiltinCatalogueTest : public EngineFixture {};

TEST_F(BuiltinCatalogueTest, ShipsEveryKindOfSong) {
  ASSERT_TRUE(GameManager::Instance().LoadBuiltinStoreData(GameManager::BuiltinResourceName("MusData")));
  const auto& store = *GameManager::Instance().StoreData();
  ASSERT_GE(store.listAllSongs.size(), 8u);
  auto any = [&](auto pred) { return std::any_of(store.listAllSongs.begin(), store.listAllSongs.end(), pred); };
  EXPECT_TRUE(any([](const SongPtr& s) { return s->pricePrimary == 0 && s->LvToUnlock <= 100; }));  // free
  EXPECT_TRUE(any([](const SongPtr& s) { return s->pricePrimary > 0; }));                           // premium
  EXPECT_TRUE(any([](const SongPtr& s) { return s->pricePrimary < 0; }));                           // promotional
  // No song asks for a level beyond the last one (100): a lock no player could ever open.
  EXPECT_FALSE(any([](const SongPtr& s) { return s->LvToUnlock > 100; }));
  EXPECT_FALSE(store.listHotSongs.empty());
  EXPECT_FALSE(store.listNewSongs.empty());
  std::set<std::string> storeIds;
  std::set<int32_t> ids;
  for (const SongPtr& s : store.listAllSongs) {
    storeIds.insert(s->storeID);
    ids.insert(s->ID);
    // The flag decides where a song's notes come from: at 0 or below, a store ID of x must go with
    // the URL midi/x.mid; above 0, the text is looked up under the song's name.
    if (s->isZerizUdida <= 0) {
      EXPECT_EQ(s->songURL, "midi/" + s->storeID + ".mid");
    } else {
      // Built-in track-text songs are found by their name.
      EXPECT_TRUE(engine().resources().LoadText("json/" + s->name)) << s->name;
    }
  }
  // A set drops repeats, so equal sizes mean no two songs share an ID. A repeated number would
  // hide the later song from the search by ID, and a repeated store ID would make two songs share
  // file names.
  EXPECT_EQ(storeIds.size(), store.listAllSongs.size());
  EXPECT_EQ(ids.size(), store.listAllSongs.size());
}

/*
 * Logs game events through the analytics helper and checks what reaches its two sinks, an engine
 * log and a social log, each a file with one JSON object per line. Most tests read the files back
 * as text, so names, key order and number formats are all pinned; others look at the events held
 * in memory. The social log takes events only after it is marked as initialized and while the
 * helper's switch for it is on. Restarting the engine empties the memory but leaves the files, and
 * the last tests cover the memory limit and the change to a new file.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/analytics/AnalyticsHelper.h"
#include "app/analytics/LocalAnalytics.h"
#include "app/data/GameManager.h"
#include "platform/storage/Storage.h"
#include "support/EngineFixture.h"

using Vellora::KeyRush::GameManager;
using Vellora::KeyRush::SongDataModel;
using Vellora::Utils::AnalyticsHelper;
using Vellora::Utils::LocalEngineAnalytics;
using Vellora::Utils::LocalSocialAppEvents;
using testing_support::EngineFixture;

namespace {

class AnalyticsTest : public EngineFixture {
 protected:
  AnalyticsHelper& analytics() { return AnalyticsHelper::Instance(); }
  // A file that does not exist gives an empty list, the same as an empty file. getline also
  // returns a last line without a newline, and adds no empty entry after a final newline, so the
  // size is the number of lines either way.
  std::vector<std::string> FileLines(const char* fileName) {
    std::vector<std::string> lines;
    auto text = engine().storage().ReadText(engine().storage().Resolve(fileName));
    if (!text) return lines;
    std::istringstream in(*text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  std::vector<std::string> EngineLines() { return FileLines(LocalEngineAnalytics::kFileName); }
  std::vector<std::string> SocialLines() { return FileLines(LocalSocialAppEvents::kFileName); }
  // The price decides the event names: 0 is logged as an ordinary song, 200 as a premium one.
  static SongDataModel Song(const std::string& name, int price) {
    SongDataModel song;
    song.name = name;
    song.pricePrimary = price;
    return song;
  }
};

}  // namespace

// Covers both parameter types, with text in quotes and integers without. An event that has no
// parameters is written with null and not with an empty object.
TEST_F(AnalyticsTest, EventsAreWrittenInOrderWithTheirParametersInOrder) {
  analytics().LogGameLaunch(3);
  analytics().LogSongStart(Song("Canon in D", 200));
  analytics().LogGameStarted();
  analytics().LogBuyInGameItem("Song", 1, 200);
  analytics().LogLevelUp(4, 12, 2);
  EXPECT_EQ(EngineLines(),
            (std::vector<std::string>{
                R"({"name":"Game Launch","value":null,"parameters":{"times":3}})",
                R"({"name":"Premium Song Start","value":null,"parameters":{"Song_name":"Canon in D","mode":"Normal"}})",
                R"({"name":"game started","value":null,"parameters":null})",
                R"({"name":"Buy Ingame Item","value":null,"parameters":{"Item Type":"Song","Quantity":1,"Price":200}})",
                R"({"name":"Level_Up","value":null,"parameters":{"level":4,"plays":12,"days":2}})",
            }));
  // The social log waits for its SDK.
  EXPECT_TRUE(SocialLines().empty());
  // The same five events are also held in memory.
  EXPECT_EQ(LocalEngineAnalytics::Instance().Events().size(), 5u);
}

TEST_F(AnalyticsTest, AnInitialisedSocialLogGetsTheValueAndTheSameParameters) {
  LocalSocialAppEvents::Instance().SetInitialized(true);
  analytics().LogClickItem("ChooseLanguage");
  analytics().LogFullscreenAdTriggered();
  // A click carries the value 1.0 here, while the ad event has none and is written with null.
  EXPECT_EQ(SocialLines(), (std::vector<std::string>{
                               R"({"name":"Click","value":1.0,"parameters":{"item":"ChooseLanguage"}})",
                               R"({"name":"Fullscreen Ad Triggered","value":null,"parameters":null})",
                           }));
  EXPECT_EQ(EngineLines().size(), 2u);

  // The social log stays initialized, so its line count of 2 can hold only because of this switch.
  // The engine log still receives the event.
  analytics().useSocialAnalytics = false;
  analytics().LogSurvey("SOSO");
  EXPECT_EQ(SocialLines().size(), 2u);
  EXPECT_EQ(EngineLines().back(), R"({"name":"SURVEY EVENT","value":null,"parameters":{"SURVEY EVENT":"SOSO"}})");
}

TEST_F(AnalyticsTest, SongResultsAndModes) {
  struct Case {
    int price, stars, crowns;
    const char* event;
    const char* result;
  };
  // Crowns win over stars: 3 stars with 2 crowns gives "2 crown". Without crowns the stars are
  // named, and 0 stars becomes "<1 star". The last row changes the price and with it the event
  // name.
  const Case cases[] = {
      {0, 0, 0, "Song end", "<1 star"},
      {0, 2, 0, "Song end", "2 star"},
      {0, 3, 2, "Song end", "2 crown"},
      {200, 1, 0, "Premium Song End", "1 star"},
  };
  for (const Case& c : cases) {
    analytics().LogSongEnd(Song("Ode to Joy", c.price), c.stars, c.crowns);
    // Refers to the newest stored event, so it is fetched again after each log call.
    const auto& e = LocalEngineAnalytics::Instance().Events().back();
    EXPECT_EQ(e.name, c.event);
    // Stops the test before entry 1 is read from a set that is too short.
    ASSERT_EQ(e.parameters->size(), 3u);
    EXPECT_EQ(std::get<std::string>(e.parameters->Entries()[1].second), c.result);
  }
  // The mode parameter comes from the session and not from the song, so this flag alone turns
  // Normal into Endless.
  GameManager::Instance().SessionData().endless = true;
  analytics().LogSongStart(Song("Ode to Joy", 0));
  EXPECT_EQ(EngineLines().back(), R"({"name":"Song start","value":null,"parameters":{"Song_name":"Ode to Joy","mode":"Endless"}})");
}

// The two sinks filter scenes separately: the same four calls leave two lines in the engine log
// and three in the social log, where Music_ is missing. The social log also uses another event
// name and the value 1.0.
TEST_F(AnalyticsTest, SceneViews) {
  LocalSocialAppEvents::Instance().SetInitialized(true);
  for (const char* scene : {"Shop", "Notice", "SongList", "Music_"}) analytics().LogOpenScene(scene, 0);
  EXPECT_EQ(EngineLines(), (std::vector<std::string>{
                               R"({"name":"Open Scene","value":null,"parameters":{"Scene name":"Shop"}})",
                               R"({"name":"Open Scene","value":null,"parameters":{"Scene name":"Others"}})",
                           }));
  EXPECT_EQ(SocialLines(), (std::vector<std::string>{
                               R"({"name":"fb_mobile_content_view","value":1.0,"parameters":{"Scene name":"Shop"}})",
                               R"({"name":"fb_mobile_content_view","value":1.0,"parameters":{"Scene name":"Notice"}})",
                               R"({"name":"fb_mobile_content_view","value":1.0,"parameters":{"Scene name":"SongList"}})",
                           }));
  // With 1 as the second argument the scene reaches the engine log under its own name.
  analytics().LogOpenScene("Music_", 1);
  EXPECT_EQ(EngineLines().back(), R"({"name":"Open Scene","value":null,"parameters":{"Scene name":"Music_"}})");
}

TEST_F(AnalyticsTest, EachEventStartsFromAnEmptyParameterSet) {
  analytics().LogRewardVideoButtonShown("CONTINUE", "watch");
  analytics().LogRewardVideoFailed("Cannot load");
  analytics().LogRewardVideoFailed("Time-out");
  analytics().LogFavorite("Greensleeves", true);
  const auto& events = LocalEngineAnalytics::Instance().Events();
  ASSERT_EQ(events.size(), 4u);
  // Parameters left over from the button event before it would make this set larger than one
  // entry.
  EXPECT_EQ(events[1].parameters->size(), 1u);
  EXPECT_EQ(EngineLines()[2], R"({"name":"Reward Video Failed","value":null,"parameters":{"reason":"Time-out"}})");
  // The flag is written into both the event name and the parameter key, so favourites set and
  // removed are counted as separate events.
  EXPECT_EQ(EngineLines()[3],
            R"({"name":"Song Favorite True","value":null,"parameters":{"Song name True":"Greensleeves"}})");
}

TEST_F(AnalyticsTest, LinesOfEarlierRunsStayInTheFile) {
  analytics().LogClaimDailyReward("2026-03-10 12:00:00_2");
  // The singletons are fetched again afterwards, so the event count below belongs to the new run
  // while the file still holds the line of the old one.
  RestartEngine();
  AnalyticsHelper::Instance().LogSubmitRating(5);
  EXPECT_EQ(LocalEngineAnalytics::Instance().Events().size(), 1u);
  EXPECT_EQ(EngineLines(), (std::vector<std::string>{
                               R"({"name":"Daily reward","value":null,"parameters":{"Day":"2026-03-10 12:00:00_2"}})",
                               R"({"name":"Submit Rating","value":null,"parameters":{"rating":5}})",
                           }));
}

// A long session keeps only the latest events in memory; the file has every one.
TEST_F(AnalyticsTest, MemoryHoldsTheLatestEventsAndTheFileAllOfThem) {
  const size_t kept = Vellora::Utils::JsonLinesEventLog::kKeptEvents;
  // The ratings run from 0 to kept + 2, each used once, so a value identifies its event. Three
  // events too many push out 0, 1 and 2, which leaves 3 at the front and kept + 2 at the back.
  for (size_t i = 0; i < kept + 3; ++i) analytics().LogSubmitRating(static_cast<int>(i));
  const auto& events = LocalEngineAnalytics::Instance().Events();
  ASSERT_EQ(events.size(), kept);
  EXPECT_EQ(std::get<int32_t>(events.front().parameters->Entries().front().second), 3);
  EXPECT_EQ(std::get<int32_t>(events.back().parameters->Entries().front().second), static_cast<int32_t>(kept + 2));
  EXPECT_EQ(EngineLines().size(), kept + 3);
}

// Works on the file directly to reach its edge cases: an unfinished last line, an append, and a
// file close to or at the size limit. The order matters, as each rotation replaces the previous
// file left by the one before.
TEST_F(AnalyticsTest, LinesAreAppendedAndTheFileTurnsOverAtOneMebibyteKeepingOnePrevious) {
  platform::Storage& storage = engine().storage();
  const auto path = storage.Resolve(LocalEngineAnalytics::kFileName);
  const auto previous = storage.Resolve(std::string(LocalEngineAnalytics::kFileName) + ".1");
  // A run that crashed mid-line: the next line starts on a line of its own.
  ASSERT_TRUE(storage.WriteText(path, "{\"name\":\"cut sh"));
  analytics().LogSubmitRating(1);
  // The cut line stays as it is. The writer puts a newline before the new event, since appending
  // straight after it would make both unreadable as JSON.
  EXPECT_EQ(EngineLines(), (std::vector<std::string>{"{\"name\":\"cut sh",
                                                      R"({"name":"Submit Rating","value":null,"parameters":{"rating":1}})"}));
  // Appended, not rewritten: a rewrite by rename would give the file a new inode each event.
  struct stat before {}, after {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  analytics().LogSubmitRating(1);
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);

  // The limit minus 10 characters plus a newline makes a file 9 bytes below the limit. The next
  // event is longer than 9 bytes, so it cannot be added without passing it.
  ASSERT_TRUE(storage.WriteText(path, std::string(Vellora::Utils::JsonLinesEventLog::kRotateAtBytes - 10, 'x') + "\n"));
  analytics().LogSubmitRating(2);  // would pass 1 MiB: the full file becomes .1
  EXPECT_EQ(EngineLines(), (std::vector<std::string>{R"({"name":"Submit Rating","value":null,"parameters":{"rating":2}})"}));
  ASSERT_TRUE(std::filesystem::exists(previous));
  // The old file is moved whole: its size is unchanged, so the event that caused the change went
  // into the new file and was not split.
  EXPECT_EQ(std::filesystem::file_size(previous), Vellora::Utils::JsonLinesEventLog::kRotateAtBytes - 9);
  // Exactly at the limit and without a final newline. The size expected below equals the limit, so
  // the file is moved aside without a newline being added first.
  ASSERT_TRUE(storage.WriteText(path, std::string(Vellora::Utils::JsonLinesEventLog::kRotateAtBytes, 'y')));
  analytics().LogSubmitRating(3);
  // Only one previous file is kept: the newer full one replaced the older.
  EXPECT_EQ(std::filesystem::file_size(previous), Vellora::Utils::JsonLinesEventLog::kRotateAtBytes);
  // The new file holds just the event that caused the rotation.
  EXPECT_EQ(EngineLines().size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(std::string(path) + ".2"));
}

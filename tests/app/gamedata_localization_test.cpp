/*
 * Checks the table of texts: how a CSV becomes languages and keys, which text a lookup falls back
 * to, and which tables are refused. The first tests use small tables on their own Localization
 * object or the static Readable check. The last one loads the shipped table into the shared
 * instance through GameManager and switches through its languages, since Get answers for the
 * language selected last.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/data/GameManager.h"
#include "app/data/Localization.h"
#include "support/EngineFixture.h"

using Vellora::KeyRush::GameManager;
using Vellora::Utils::Localization;
using testing_support::EngineFixture;

TEST(LocalizationTest, TextsFallBackToEnglishThenToTheKey) {
  Localization loc;
  // The table packs the awkward cases together: CRLF line ends, an empty French cell, a line break
  // and commas inside quotes, and doubled quotes that stand for one.
  ASSERT_TRUE(loc.LoadTable(std::string("Key,English,French\r\n"
                                        "both,Hello,Bonjour\r\n"
                                        "english_only,Only English,\r\n"
                                        "quoted,\"One, two\nthree\",\"Un, \"\"deux\"\"\"\r\n")));
  EXPECT_EQ(loc.Languages(), (std::vector<std::string>{"English", "French"}));
  EXPECT_EQ(loc.CurrentLanguage(), "English");
  EXPECT_EQ(loc.Get("both"), "Hello");

  // The name matches in any case, and CurrentLanguage then gives the spelling of the table's
  // header.
  EXPECT_TRUE(loc.SelectLanguage("french"));
  EXPECT_EQ(loc.CurrentLanguage(), "French");
  EXPECT_EQ(loc.Get("both"), "Bonjour");
  EXPECT_EQ(loc.Get("english_only"), "Only English");
  EXPECT_EQ(loc.Get("missing_key"), "missing_key");
  EXPECT_EQ(loc.Get("quoted"), "Un, \"deux\"");

  EXPECT_FALSE(loc.SelectLanguage("Korean"));  // taken, with English texts
  EXPECT_EQ(loc.CurrentLanguage(), "Korean");
  EXPECT_EQ(loc.Get("quoted"), "One, two\nthree");
}

TEST(LocalizationTest, ATableReplacesTheOldOneWhole) {
  Localization loc;
  ASSERT_TRUE(loc.LoadTable(std::string("Key,English\nold,Old text\n")));
  ASSERT_TRUE(loc.LoadTable(std::string("Key,English\nnew,New text\n")));
  // The old key is gone, so the lookup gives back the key itself.
  EXPECT_EQ(loc.Get("old"), "old");
  EXPECT_EQ(loc.Get("new"), "New text");

  std::string error;
  EXPECT_FALSE(loc.LoadTable(std::string(""), &error));
  // This table holds another value for "new", so the last check also shows that a refused table
  // leaves the loaded one untouched.
  EXPECT_FALSE(loc.LoadTable(std::string("Key\nnew,Other\n"), &error));
  EXPECT_EQ(error, "Localization table has no language column");
  EXPECT_EQ(loc.Get("new"), "New text");
}

TEST(LocalizationTest, OnlyATableWithEnglishTextsIsReadable) {
  auto bytes = [](std::string text) { return std::vector<uint8_t>(text.begin(), text.end()); };
  std::string noise;
  // A fixed formula keeps the bytes the same on each run: 13, then 151, and so on. As 251 is
  // prime, the values go through 0 to 250, zero bytes, commas and line breaks included.
  for (int i = 0; i < 50000; ++i) noise += static_cast<char>((i * 7919 + 13) % 251);
  EXPECT_TRUE(Localization::Readable(bytes("Key,English,French\nok,OK,D'accord\n")));
  // A web error page in place of the table: its text splits into lines and cells too, but its
  // first line names no English column.
  EXPECT_FALSE(Localization::Readable(bytes("<!DOCTYPE html>\n<html><head><title>404, Not Found</title></html>\n")));
  EXPECT_FALSE(Localization::Readable(bytes(noise)));
  EXPECT_FALSE(Localization::Readable(bytes("Key,English\n")));  // no texts at all
  EXPECT_FALSE(Localization::Readable(bytes("Key,French\nok,D'accord\n")));
}

class BuiltinLocalizationTest : public EngineFixture {};

TEST_F(BuiltinLocalizationTest, EveryKeyHasItsTextInEveryLanguage) {
  auto bytes = GameManager::Instance().LoadLocalizationResource();
  ASSERT_TRUE(bytes);
  Localization& loc = Localization::Instance();
  ASSERT_TRUE(loc.LoadTable(*bytes));
  ASSERT_GE(loc.Languages().size(), 3u);
  EXPECT_EQ(loc.Languages().front(), "English");

  const char* required[] = {"er_download_version_failed",
                            "er_download_config_failed",
                            "er_download_userdata_failed",
                            "er_download_storedata_failed",
                            "er_download_localization_failed",
                            "er_parse_song_failed",
                            "er_download_song_failed",
                            "maingame_downloading",
                            "maingame_highscore",
                            "high_score",
                            "pu_continue_supportive",
                            "pu_rewardloadfailed_title",
                            "pu_rewardloadfailed_btn_ok",
                            "270"};
  // Asked through HasKey because Get does not fail on a missing key but returns the key.
  for (const char* key : required) EXPECT_TRUE(loc.HasKey(key)) << key;

  for (const std::string& language : loc.Languages()) {
    loc.SelectLanguage(language);
    for (const char* key : required) EXPECT_NE(loc.Get(key), key) << language << " " << key;
    EXPECT_NE(loc.Get("270").find('-'), std::string::npos) << language;
    // The placeholder has to survive translation, or there would be no place to put the value in.
    EXPECT_NE(loc.Get("pu_continue_supportive").find("{0}"), std::string::npos) << language;
  }
  // Each language has its own texts, not copies of the English ones.
  loc.SelectLanguage("Vietnamese");
  EXPECT_EQ(loc.Get("high_score"), "Kỷ lục");
  loc.SelectLanguage("French");
  EXPECT_EQ(loc.Get("er_download_userdata_failed"), "Impossible de charger votre profil. Veuillez réessayer.");
}

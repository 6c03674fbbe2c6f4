// Every song of the built-in catalogue ships what the play screen reads: a note file that parses,
// with its notes in playing order and tiles that do not run into each other, a length a run can
// hold, and packaged audio as long as the tune. And the songs climb from easy to hard.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/data/GameManager.h"
#include "app/data/StoreDataModel.h"
#include "gameplay/play/OnSSong.h"
#include "platform/audio/AudioFileInfo.h"
#include "platform/storage/Storage.h"
#include "support/EngineFixture.h"

namespace {

using Vellora::KeyRush::GameManager;
using Vellora::KeyRush::SongPtr;
using Vellora::KeyRush::StoreDataModel;

constexpr float kTapHeight = 486.0f;

class ShippedSongsTest : public testing_support::EngineFixture {
 protected:
  std::vector<SongPtr> Catalogue() {
    auto text = engine().resources().LoadText(GameManager::BuiltinResourceName(GameManager::BUILTIN_STORE_DATA));
    if (!text) return {};
    auto store = StoreDataModel::Parse(*text);
    return store ? store->listAllSongs : std::vector<SongPtr>{};
  }

  std::optional<Uni::OnSSong> NoteFile(const std::string& storeID) {
    std::string error;
    auto song = Uni::OnSSong::FromResource(Uni::OnSSong::ResourcePath(storeID), &error);
    EXPECT_TRUE(song) << storeID << ": " << error;
    return song;
  }
};

float EndMs(const Uni::OnSSong& song) { return song.notes.back().timeMs + song.notes.back().durationMs; }

TEST_F(ShippedSongsTest, EveryCatalogueSongHasANoteFileThatPlaysAndAudioAsLongAsItsTune) {
  const auto songs = Catalogue();
  ASSERT_GE(songs.size(), 30u);
  for (const SongPtr& entry : songs) {
    const std::string& id = entry->storeID;
    auto song = NoteFile(id);
    if (!song) continue;
    if (song->notes.empty()) {
      ADD_FAILURE() << id << ": no notes";
      continue;
    }
    EXPECT_GE(song->bpm, 40.0f) << id;
    EXPECT_LE(song->bpm, 300.0f) << id;
    EXPECT_GE(song->notes.front().timeMs, 0.0f) << id;

    const float unitsPerMs = song->bpm / 60.0f;
    for (size_t n = 0; n < song->notes.size(); ++n) {
      const auto& note = song->notes[n];
      EXPECT_GT(note.durationMs, 0.0f) << id << " note " << n;
      if (n + 1 == song->notes.size()) break;
      const auto& next = song->notes[n + 1];
      EXPECT_GT(next.timeMs, note.timeMs) << id << " note " << n;
      // A tap tile is drawn 486 units tall whatever its note's length: the next tile must start above it.
      if (song->IsSimple(note)) {
        EXPECT_GE((next.timeMs - note.timeMs) * unitsPerMs, kTapHeight - 0.5f) << id << " note " << n;
      } else {
        EXPECT_GE(next.timeMs, note.timeMs + note.durationMs - 0.5f) << id << " hold tile " << n;
      }
    }
    const float end = EndMs(*song);
    EXPECT_GE(end, 40000.0f) << id;
    EXPECT_LE(end, 120000.0f) << id;

    auto mp3Path = engine().resources().StreamingPath(id + ".mp3");
    auto bytes = mp3Path ? platform::ReadWholeFile(*mp3Path) : std::nullopt;
    auto info = bytes ? platform::ProbeAudio(*bytes) : std::nullopt;
    if (!info || info->format != platform::AudioFormat::Mp3 || !info->durationMs) {
      ADD_FAILURE() << id << ": no packaged mp3 that plays";
      continue;
    }
    // The audio rings out a little after the last tile; much more and the run would end in silence
    // or cut the music.
    EXPECT_NEAR(*info->durationMs, end, 1000.0) << id;
    EXPECT_NEAR(song->duration, *info->durationMs, 1000.0) << id;
  }
}

// How hard a song is, as a player feels it: tiles per second over the whole song.
enum class Tier { Easy, Medium, Hard };

TEST_F(ShippedSongsTest, DifficultyClimbsFromTheEasySongsToTheHardOnes) {
  const std::map<std::string, Tier> intended = {
      {"kr_twinkle", Tier::Easy},         {"kr_canon_in_d", Tier::Easy},   {"kr_greensleeves", Tier::Easy},
      {"kr_swan_lake", Tier::Easy},       {"kr_jingle_bells", Tier::Easy}, {"kr_frere_jacques", Tier::Easy},
      {"kr_ode_to_joy", Tier::Easy},      {"kr_minuet_in_g", Tier::Medium}, {"kr_fur_elise", Tier::Hard},
      {"kr_turkish_march", Tier::Hard},
      {"kr_silent_night", Tier::Easy},    {"kr_amazing_grace", Tier::Easy}, {"kr_brahms_lullaby", Tier::Easy},
      {"kr_mary_lamb", Tier::Easy},       {"kr_row_your_boat", Tier::Easy}, {"kr_london_bridge", Tier::Easy},
      {"kr_o_christmas_tree", Tier::Easy}, {"kr_deck_the_halls", Tier::Easy}, {"kr_auld_lang_syne", Tier::Easy},
      {"kr_when_the_saints", Tier::Easy}, {"kr_new_world_largo", Tier::Easy}, {"kr_scarborough_fair", Tier::Easy},
      {"kr_oh_susanna", Tier::Easy},      {"kr_we_wish_you", Tier::Medium}, {"kr_mountain_king", Tier::Medium},
      {"kr_can_can", Tier::Medium},       {"kr_korobeiniki", Tier::Medium}, {"kr_yankee_doodle", Tier::Hard},
      {"kr_william_tell", Tier::Hard},    {"kr_flight_bumblebee", Tier::Hard},
  };
  struct Measured {
    std::string id;
    Tier tier;
    float perSecond, burst, bpm;
  };
  std::vector<Measured> measured;
  for (const SongPtr& entry : Catalogue()) {
    const std::string& id = entry->storeID;
    auto tier = intended.find(id);
    ASSERT_NE(tier, intended.end()) << id << " has no intended difficulty";
    auto song = NoteFile(id);
    if (!song || song->notes.size() < 2) continue;
    float shortestGap = EndMs(*song);
    for (size_t n = 1; n < song->notes.size(); ++n)
      shortestGap = std::min(shortestGap, song->notes[n].timeMs - song->notes[n - 1].timeMs);
    measured.push_back({id, tier->second, song->notes.size() * 1000.0f / EndMs(*song), 1000.0f / shortestGap, song->bpm});
  }
  for (const Measured& m : measured) {
    switch (m.tier) {
      case Tier::Easy:
        EXPECT_LT(m.perSecond, 2.2f) << m.id;
        break;
      case Tier::Medium:
        EXPECT_GE(m.perSecond, 2.2f) << m.id;
        EXPECT_LT(m.perSecond, 3.0f) << m.id;
        break;
      case Tier::Hard:
        EXPECT_GE(m.perSecond, 3.0f) << m.id;
        break;
    }
  }
  // The real challenge: the densest song has runs of seven or more taps a second on the
  // fastest-scrolling field.
  ASSERT_FALSE(measured.empty());
  auto densest = std::max_element(measured.begin(), measured.end(),
                                  [](const Measured& a, const Measured& b) { return a.perSecond < b.perSecond; });
  EXPECT_EQ(densest->tier, Tier::Hard);
  EXPECT_GE(densest->burst, 7.0f) << densest->id;
  for (const Measured& m : measured) {
    if (m.id != densest->id) {
      EXPECT_LT(m.bpm, densest->bpm) << m.id;
    }
  }
}

TEST_F(ShippedSongsTest, TheToolsSongListShipsTheCatalogueSongsWithTheSameNoteFiles) {
  auto text = platform::ReadWholeFile(std::string(KEYRUSH_SOURCE_DIR) + "/tools/songs/songs.csv");
  ASSERT_TRUE(text);
  std::string error;
  auto tools = StoreDataModel::Parse(std::string(text->begin(), text->end()), &error);
  ASSERT_TRUE(tools) << error;
  const auto shipped = Catalogue();
  ASSERT_EQ(tools->listAllSongs.size(), shipped.size());
  for (size_t k = 0; k < shipped.size(); ++k) {
    const auto& a = *tools->listAllSongs[k];
    const auto& b = *shipped[k];
    EXPECT_EQ(a.storeID, b.storeID);
    EXPECT_EQ(a.name, b.name) << b.storeID;
    EXPECT_EQ(a.songURL, b.songURL) << b.storeID;
    EXPECT_EQ(a.ticksPerTile, b.ticksPerTile) << b.storeID;
    EXPECT_EQ(a.isZerizUdida, b.isZerizUdida) << b.storeID;
  }
}

}  // namespace

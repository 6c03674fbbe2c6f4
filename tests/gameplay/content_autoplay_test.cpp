// Every shipped song plays through on the real play screen: the music player loads its packaged
// audio at the length of its tune, the bot presses each tile as a player would, every hit lands
// with the music at that note, and the run ends on the result screen with every tile hit and three
// stars.
#include <fstream>
#include <sstream>

#include "app/data/StoreDataModel.h"
#include "play_fixture.h"
#include "platform/storage/Storage.h"

namespace play_test {
namespace {

class ShippedSongsPlayTest : public PlayFixture {
 protected:
  // The built-in catalogue, with each song's note file and packaged audio copied into the run's assets.
  std::vector<SongPtr> InstallShippedSongs() {
    const fs::path shipped = KEYRUSH_TEST_ASSETS;
    auto text = platform::ReadWholeFile(
        shipped / "resources" /
        (Vellora::KeyRush::GameManager::BuiltinResourceName(Vellora::KeyRush::GameManager::BUILTIN_STORE_DATA) + ".csv"));
    if (!text) return {};
    auto store = Vellora::KeyRush::StoreDataModel::Parse(std::string(text->begin(), text->end()));
    if (!store) return {};
    for (const SongPtr& song : store->listAllSongs) {
      std::ifstream in(shipped / "resources" / (Uni::OnSSong::ResourcePath(song->storeID) + ".json"));
      std::stringstream notes;
      notes << in.rdbuf();
      WriteNoteFile(song->storeID, notes.str());
      const std::string mp3 = song->storeID + ".mp3";
      std::error_code ec;
      fs::copy_file(shipped / "streaming" / mp3, assets_ / "streaming" / mp3, fs::copy_options::overwrite_existing, ec);
    }
    return store->listAllSongs;
  }
};

TEST_F(ShippedSongsPlayTest, TheBotPlaysEverySongToTheResultWithEveryTileAndThreeStars) {
  const auto songs = InstallShippedSongs();
  ASSERT_GE(songs.size(), 8u);
  StartGame();
  Vellora::KeyRush::GameManager::Instance().SessionData().autoplay = true;
  for (const SongPtr& song : songs) {
    for (auto& [screen, data] : opens) data.clear();
    OnManager& m = Open(song);
    ASSERT_TRUE(m.state().song) << song->storeID;
    const auto& notes = m.state().song->notes;
    const float lastEnd = notes.back().timeMs + notes.back().durationMs;
    EXPECT_NEAR(Music().DurationMs(m.state().musicID), lastEnd, 1000) << song->storeID << ": the audio the player loaded";
    // Each hit lands when its tile reaches the touch line; the music must be at that note then.
    int seen = 0;
    float worstOffMs = 0;
    // The longest song lasts two minutes; the finish comes five seconds after its last tile.
    const bool ended = Until(
        [&] {
          if (m.state().nTiles > seen && m.state().nTiles <= static_cast<int>(notes.size())) {
            seen = m.state().nTiles;
            const float off = static_cast<float>(Music().PositionMs(m.state().musicID)) - notes[seen - 1].timeMs;
            if (std::abs(off) > std::abs(worstOffMs)) worstOffMs = off;
          }
          return !opens["Finish"].empty() || m.state().dead || Popup() != nullptr;
        },
        60 * 130);
    EXPECT_TRUE(ended) << song->storeID;
    EXPECT_FALSE(m.state().dead) << song->storeID;
    EXPECT_FALSE(opens["Finish"].empty()) << song->storeID;
    EXPECT_EQ(m.state().nTiles, static_cast<int>(notes.size())) << song->storeID;
    EXPECT_EQ(m.state().nStars, 3) << song->storeID;
    EXPECT_LT(std::abs(worstOffMs), 50.0f) << song->storeID << ": a hit " << worstOffMs << " ms off the music";
  }
}

}  // namespace
}  // namespace play_test

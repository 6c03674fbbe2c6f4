// A song whose audio is downloaded before its first run: progress, failure screen, retry, and the
// copy kept in the data folder.
#include "app/analytics/LocalAnalytics.h"
#include "platform/render/Label.h"
#include "platform/storage/Storage.h"
#include "play_fixture.h"

namespace play_test {
namespace {

// Checks how the play screen gets a song's audio from a file address when none is packaged, and
// what it shows meanwhile. A "remote" directory plays the server: a test puts an mp3 there or
// leaves it out, opens a song pointing at it, steps frames and looks for the copy in the game's
// data folder. Reachability is set on the engine's device, so StartGame comes first: it creates
// that engine and marks it reachable.
class PlayDownloadTest : public PlayFixture {
 protected:
  void SetUp() override {
    PlayFixture::SetUp();
    remote_ = dataDir() / "remote";
    fs::create_directories(remote_);
  }
  std::string Address(const std::string& file) { return "file://" + (remote_ / file).string(); }
  // A song with a note file and no packaged audio, downloaded from `file` on the "server".
  SongPtr RemoteSong(const std::string& storeID, const std::string& file) {
    // The empty audio name makes AddSong write the note file but copy no mp3 into the streaming
    // assets.
    return AddSong(storeID, 120, Taps(6, 500), "", Address(file));
  }
  fs::path LocalCopy(const std::string& storeID) { return gameData_ / (storeID + ".mp3"); }
  // An unreadable file gives an empty vector rather than a failure, so compare against a source
  // known to exist.
  static std::vector<uint8_t> Bytes(const fs::path& p) { return platform::ReadWholeFile(p).value_or(std::vector<uint8_t>{}); }
  void TapUi(OnManager& m, platform::Node& node) {
    Tap(6, m.camUI2D->WorldToScreenPoint(node.position()).xy());
  }

  // Each set-up of a run reports its song's start.
  static int StartsLogged() {
    int starts = 0;
    for (const auto& e : Vellora::Utils::LocalEngineAnalytics::Instance().Events()) starts += e.name == "Song start";
    return starts;
  }

  fs::path remote_;
};

TEST_F(PlayDownloadTest, TheAudioIsDownloadedKeptAndPlayed) {
  CopyAudio("vbr_22k_id3_2s.mp3", remote_ / "song.mp3");
  StartGame();
  OnManager& m = Open(RemoteSong("remote", "song.mp3"), false);
  Frames(1);
  EXPECT_TRUE(m.loading->activeSelf());
  ASSERT_TRUE(Until([&m] { return m.state().isInit; }, 300));
  EXPECT_EQ(m.txtProgress->text(), "100%");
  EXPECT_EQ(Bytes(LocalCopy("remote")), Bytes(remote_ / "song.mp3"));
  EXPECT_NE(m.state().musicID, platform::MusicPlayer::kNoTrack);
  ASSERT_TRUE(Until([&m] { return m.state().loadedData; }));
  EXPECT_FALSE(m.btnWhenError->activeSelf());
  // The failure panel takes about a second to appear, so two seconds would reveal a late one.
  Seconds(2);
  EXPECT_FALSE(m.btnWhenError->activeSelf());

  // The next run reads the kept copy, whatever the network.
  fs::remove(remote_ / "song.mp3");
  // With the source deleted and the network off, a second download could not succeed.
  game().device().SetInternetReachability(platform::NetworkReachability::NotReachable);
  GoTo("Music_");
  // Song builds just the model; the note file from the first run is still in the assets. The same
  // storeID leads to the same kept copy.
  OnManager& again = Open(Song("remote", Address("song.mp3")));
  EXPECT_TRUE(again.state().isInit);
  EXPECT_NE(again.state().musicID, platform::MusicPlayer::kNoTrack);
}

TEST_F(PlayDownloadTest, AFailedDownloadOffersRetryAndARetryStartsTheRun) {
  StartGame();
  OnManager& m = Open(RemoteSong("flaky", "later.mp3"), false);
  ASSERT_TRUE(Until([&m] { return m.txtMessLoading->text() == Text("er_download_storedata_failed"); }, 120));
  EXPECT_FALSE(m.state().isInit);
  EXPECT_TRUE(m.iconLoading->activeSelf());
  EXPECT_FALSE(m.btnWhenError->activeSelf());
  // 1.15 s is 69 frames: the message comes at once, the buttons after a delay.
  Seconds(1.15);
  ASSERT_TRUE(m.btnWhenError->activeSelf());
  EXPECT_FALSE(fs::exists(LocalCopy("flaky")));

  // The file shows up on the server; the player taps Retry.
  CopyAudio("cbr_44k_1s.mp3", remote_ / "later.mp3");
  TapUi(m, *m.btnWhenError->Find("Retry"));
  ASSERT_TRUE(Until([&m] { return m.state().loadedData; }, 300));
  EXPECT_EQ(Bytes(LocalCopy("flaky")), Bytes(remote_ / "later.mp3"));
  EXPECT_NE(m.state().musicID, platform::MusicPlayer::kNoTrack);
  EXPECT_FALSE(m.loading->activeSelf());
  TapStart(m);
  EXPECT_TRUE(m.state().started);
  HitNext(m);
  EXPECT_EQ(m.state().nTiles, 1);
}

TEST_F(PlayDownloadTest, WithoutANetworkNoDownloadStartsAndRetryIsOffered) {
  CopyAudio("vbr_22k_id3_2s.mp3", remote_ / "song.mp3");
  StartGame();
  // Set after StartGame, which would otherwise put the network back. The file does exist on the
  // server, so the failure can come from reachability alone.
  game().device().SetInternetReachability(platform::NetworkReachability::NotReachable);
  OnManager& m = Open(RemoteSong("offline", "song.mp3"), false);
  Frames(2);
  // Not the text of a download that was tried and failed, which is er_download_storedata_failed.
  EXPECT_EQ(m.txtMessLoading->text(), Text("er_download_song_failed"));
  EXPECT_EQ(m.txtProgress->text(), "0%");
  EXPECT_TRUE(m.txtProgress->node().activeSelf());
  Seconds(1.15);
  EXPECT_TRUE(m.btnWhenError->activeSelf());
  EXPECT_FALSE(fs::exists(LocalCopy("offline")));
  // Home goes to the song list.
  TapUi(m, *m.btnWhenError->Find("Home"));
  ASSERT_TRUE(Until([this] { return stack().CurrentScreen() == "Music_" && !stack().IsBusy(); }));
  ASSERT_FALSE(opens["Music_"].empty());
  EXPECT_EQ(std::any_cast<Vellora::KeyRush::GroupHomeSceneType>(opens["Music_"].back()),
            Vellora::KeyRush::GroupHomeSceneType::SongList);
}

TEST_F(PlayDownloadTest, ADownloadThatEndsAfterThePlayerMovedOnOnlyKeepsTheFile) {
  CopyAudio("vbr_22k_id3_2s.mp3", remote_ / "song.mp3");
  StartGame();
  SongPtr remote = RemoteSong("first", "song.mp3");
  SongPtr packaged = AddSong("second", 120, Taps(9, 400));
  OnManager& m = Open(remote, false);
  // Before the download reports, another song starts on the same screen.
  m.StartSong(packaged);
  // The packaged song's track; if the late download set up its own music, this id would change.
  const int track = m.state().musicID;
  ASSERT_TRUE(Until([&m] { return m.state().loadedData; }));
  // Half a second more, so that a download ending after the load still has time to interfere.
  Frames(30);
  EXPECT_EQ(m.state().songData, packaged);
  // The first song has 6 notes, so 9 shows which song's notes are on the field.
  EXPECT_EQ(m.NoteCount(), 9);
  EXPECT_EQ(m.state().musicID, track);
  EXPECT_EQ(StartsLogged(), 1);
  EXPECT_TRUE(fs::exists(LocalCopy("first")));
}

TEST_F(PlayDownloadTest, RetryWhileADownloadRunsStartsNoSecond) {
  CopyAudio("vbr_22k_id3_2s.mp3", remote_ / "song.mp3");
  StartGame();
  OnManager& m = Open(RemoteSong("once", "song.mp3"), false);
  // Without a download in progress, the retry below would test a different case.
  ASSERT_TRUE(m.IsDownloading());
  m.RetryDownload();
  Seconds(2);
  EXPECT_TRUE(m.state().isInit);
  // A second download that set up the run again would log a second start.
  EXPECT_EQ(StartsLogged(), 1);
}

}  // namespace
}  // namespace play_test

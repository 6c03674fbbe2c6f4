#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "app/analytics/LocalAnalytics.h"
#include "app/data/StoreDataModel.h"
#include "platform/render/Label.h"
#include "platform/storage/Preferences.h"
#include "platform/ui/ScrollList.h"
#include "platform/ui/Toggle.h"
#include "profile/highscore/HighScoreManager.h"
#include "profile/profile/ProfileHelper.h"
#include "platform/audio/NotePlayer.h"
#include "platform/storage/Storage.h"
#include "profile/songs/SongManager.h"
#include "song/import/ImportLibrary.h"
#include "song/import/ImportNow.h"
#include "song/import/ImportQueue.h"
#include "ui/navigation/NavigationHooks.h"
#include "ui/screens/ImportOverlay.h"
#include "song/MidiWriter.h"
#include "startup_fixture.h"
#include "ui/screens/SongListView.h"
#include "ui/screens/UiKit.h"

namespace {

using namespace Vellora::KeyRush;
using startup_test::StartupFixture;
using Vellora::Utils::ProfileHelper;

// Row() writes its values by position, so the sixteen names here and the sixteen fields there must
// stay in the same order.
constexpr const char* kHeader =
    "ID,name,author,songURL,fileVersion,storeID,price,starsToUnlock,LvToUnlock,maxBPM,tickPerTile,speedModifier,"
    "speedPerStar,type,isZerizUdida,BattleSpeedChange\n";

// Row(4, "premium", 200, 0, 0) gives "4,Song 4,Author 4,,1,premium,200,0,0,120,480,1,,0,0,1", with
// songURL and speedPerStar left empty. Nothing is quoted, so a comma in storeId would shift the
// columns after it.
std::string Row(int id, const std::string& storeId, int price, int level, int type) {
  return std::to_string(id) + ",Song " + std::to_string(id) + ",Author " + std::to_string(id) + ",,1," + storeId +
         "," + std::to_string(price) + ",0," + std::to_string(level) + ",120,480,1,,"+ std::to_string(type) + ",0,1\n";
}

// Works on the real home screen, with helpers that look the panel up anew on each call instead of
// keeping a reference to it.
class ScreensSongListTest : public StartupFixture {
 protected:
  // The base has to be set up before the boot, and the home screen has to be reached before
  // Panel() can find its scene. A fatal failure here makes GoogleTest skip the test body.
  void SetUp() override {
    StartupFixture::SetUp();
    Boot();
    ASSERT_TRUE(BootToHome());
  }
  // Puts a catalogue of our own in place of the shipped one and shows the lists again.
  void UseCatalogue(const std::string& rows) {
    std::string error;
    auto parsed = StoreDataModel::Parse(kHeader + rows, &error);
    ASSERT_TRUE(parsed) << error;
    // The new model must be in place before RefreshAll, so that the rows are filled from it.
    // Shared ownership lets songs and model be held elsewhere while the catalogue is replaced.
    GameManager::Instance().storeData = std::make_shared<StoreDataModel>(std::move(*parsed));
    Panel().RefreshAll();
  }
  // The lookup also has to find an inactive panel: the last-played test switches the panel off and
  // then reaches it through this method to switch it on again.
  SongListSceneController& Panel() {
    return *stack().GetScene("Music_")->GetComponentInChildren<SongListSceneController>(true);
  }
  // The enum value is the index into lists, tabs and tabTitles alike, so reordering the enum means
  // reordering all three.
  SongListView& List(SongListType type) { return *Panel().lists[static_cast<size_t>(type)]; }
  // The index counts songs within one tab, not in the whole catalogue. RowView gives null for a
  // song scrolled out of view, so ask only for rows that are on screen.
  SongItemView& RowOf(SongListType type, int index) {
    SongItemView* row = List(type).RowView(index);
    EXPECT_NE(row, nullptr) << index;
    return *row;
  }
  // Looks at the node's own flag only, so a part counts as shown even while the list around it is
  // hidden. A null node counts as not shown.
  static bool Shown(const platform::Node* n) { return n && n->activeSelf(); }
  // Goes through a real touch on the tab button, unlike Panel().ShowTab, so it also covers the
  // button's wiring.
  void ShowTabByTouch(SongListType type) {
    Tap("Music_", Panel().tabs[static_cast<size_t>(type)]->node());
  }
  // Adds one for each "Open Scene" event whose "Scene name" is the given name. The log may already
  // hold such events from the boot, so compare with a count taken earlier.
  int OpenSceneEvents(const std::string& name) const {
    int n = 0;
    for (const auto& e : Vellora::Utils::LocalEngineAnalytics::Instance().Events())
      if (e.name == "Open Scene" && e.parameters)
        for (const auto& [key, value] : e.parameters->Entries())
          n += key == "Scene name" && value == Vellora::Utils::AnalyticsValue(name);
    return n;
  }
};

// What a row shows for each kind of song (the player is at level 100).
TEST_F(ScreensSongListTest, RowsShowWhetherASongIsFreeLevelLockedPricedBoughtOrPlayedAfterAVideo) {
  UseCatalogue(Row(1, "free", 0, 0, 1) + Row(2, "locked", 0, 101, 0) + Row(3, "promo", -2, 0, 2) +
               Row(4, "premium", 200, 0, 0) + Row(5, "bought", 150, 0, 0) + Row(6, "promoTries", -1, 0, 0));
  ProfileHelper::Instance().ListBoughtSongs()->push_back("bought");
  Vellora::Utils::SongManager::Instance().UnlockPremiumSong(GameManager::Instance().StoreData()->listAllSongs.back(), 1);
  Panel().RefreshAll();

  struct Expect {
    SongListType tab;
    int index;
    const char* storeId;
    bool free, levelLock, premium, play, lockBackground, records, levelLabel, price, video;
    const char* priceText;
  };
  const Expect table[] = {
      {SongListType::Normal, 0, "free", true, false, false, true, false, true, false, false, false, ""},
      {SongListType::Normal, 1, "locked", false, true, false, false, true, false, true, false, false, ""},
      {SongListType::Normal, 2, "promo", false, false, true, false, false, true, false, true, true, "x 2"},
      {SongListType::Normal, 3, "promoTries", false, false, true, true, false, true, false, true, false, "x 1"},
      {SongListType::Premium, 0, "premium", false, false, true, false, true, false, false, true, false, "x 200"},
      {SongListType::Premium, 1, "bought", false, false, true, true, false, true, false, true, false, "Owned"},
  };
  for (const Expect& e : table) {
    Panel().ShowTab(e.tab);
    SongItemView& row = RowOf(e.tab, e.index);
    SCOPED_TRACE(e.storeId);
    ASSERT_TRUE(row.Song());
    EXPECT_EQ(row.Song()->storeID, e.storeId);
    EXPECT_EQ(Shown(row.freeIcon), e.free);
    EXPECT_EQ(Shown(row.levelLockIcon), e.levelLock);
    EXPECT_EQ(Shown(row.premiumIcon), e.premium);
    EXPECT_EQ(Shown(row.playButton), e.play);
    EXPECT_EQ(Shown(row.lockBackground), e.lockBackground);
    EXPECT_EQ(Shown(row.records), e.records);
    EXPECT_EQ(Shown(&row.lbLevelRequirement->node()), e.levelLabel);
    EXPECT_EQ(Shown(row.priceTag), e.price);
    EXPECT_EQ(Shown(row.watchVideoButton), e.video);
    if (e.price) {
      EXPECT_EQ(row.lbPrice->text(), e.priceText);
    }
    EXPECT_EQ(row.lbNumber->text(), std::to_string(e.index + 1));
  }
  Panel().ShowTab(SongListType::Normal);
  EXPECT_EQ(RowOf(SongListType::Normal, 1).lbLevelRequirement->text(), "Reach level 101 to unlock");
  EXPECT_TRUE(Shown(RowOf(SongListType::Normal, 0).hotBanner));
  EXPECT_FALSE(Shown(RowOf(SongListType::Normal, 0).newBanner));
  EXPECT_TRUE(Shown(RowOf(SongListType::Normal, 2).newBanner));
  EXPECT_FALSE(Shown(RowOf(SongListType::Normal, 1).hotBanner) || Shown(RowOf(SongListType::Normal, 1).newBanner));
}

TEST_F(ScreensSongListTest, RecordsShowStarsOrCrownsAndHideOnLockedRows) {
  // The third song needs level 101 and so stays locked for a player at level 100, whatever score
  // is stored for it.
  UseCatalogue(Row(1, "a", 0, 0, 0) + Row(2, "b", 0, 0, 0) + Row(3, "c", 0, 101, 0));
  auto& scores = Vellora::Utils::HighScoreManager::Instance();
  scores.UpdateHighScore("a", 2, Vellora::Utils::ScoreType::Star);
  scores.UpdateHighScore("b", 3, Vellora::Utils::ScoreType::Star);
  // "b" now has both stars and a crown; the row must show the crowns and hide the star group.
  scores.UpdateHighScore("b", 1, Vellora::Utils::ScoreType::Crown);
  scores.UpdateHighScore("c", 3, Vellora::Utils::ScoreType::Star);
  Panel().RefreshAll();

  SongItemView& a = RowOf(SongListType::Normal, 0);
  EXPECT_TRUE(Shown(a.starGroup));
  EXPECT_FALSE(Shown(a.crownGroup));
  // Each Shown counts as 0 or 1, so two stars give 1 + 1 + 0 = 2.
  EXPECT_EQ(Shown(a.starsOn[0]) + Shown(a.starsOn[1]) + Shown(a.starsOn[2]), 2);
  EXPECT_TRUE(Shown(a.starsOff[2]));
  SongItemView& b = RowOf(SongListType::Normal, 1);
  EXPECT_TRUE(Shown(b.crownGroup));
  EXPECT_FALSE(Shown(b.starGroup));
  EXPECT_TRUE(Shown(b.crownsOn[0]) && !Shown(b.crownsOn[1]));
  SongItemView& c = RowOf(SongListType::Normal, 2);
  // Three stars are stored for "c", but the lock hides both groups.
  EXPECT_FALSE(Shown(c.starGroup) || Shown(c.crownGroup));
}

// Practice and Watch on the rows go to the play screens through the navigation hooks: practice on
// every playable row, Watch only where a run of the song is kept.
TEST_F(ScreensSongListTest, PlayableRowsOfferPracticeAndThoseWithAKeptRunWatch) {
  std::vector<std::string> practised, watched;
  NavigationHooks& hooks = NavigationHooks::Instance();
  hooks.canWatch = [](const std::string& id) { return id == "kept" || id == "lockedKept"; };
  hooks.practiseSong = [&practised](const SongPtr& song) { practised.push_back(song->storeID); };
  hooks.watchSong = [&watched](const SongPtr& song) { watched.push_back(song->storeID); };
  UseCatalogue(Row(1, "kept", 0, 0, 0) + Row(2, "fresh", 0, 0, 0) + Row(3, "lockedKept", 0, 101, 0));

  SongItemView& kept = RowOf(SongListType::Normal, 0);
  SongItemView& fresh = RowOf(SongListType::Normal, 1);
  SongItemView& locked = RowOf(SongListType::Normal, 2);
  EXPECT_TRUE(Shown(kept.practiceButton) && Shown(kept.watchButton));
  EXPECT_TRUE(Shown(fresh.practiceButton));
  EXPECT_FALSE(Shown(fresh.watchButton));
  EXPECT_FALSE(Shown(locked.practiceButton) || Shown(locked.watchButton));

  Tap("Music_", *kept.practiceButton);
  Tap("Music_", *kept.watchButton);
  Tap("Music_", *fresh.practiceButton);
  EXPECT_EQ(practised, (std::vector<std::string>{"kept", "fresh"}));
  EXPECT_EQ(watched, (std::vector<std::string>{"kept"}));
  // Locked, the entry does nothing even when asked directly.
  locked.Practise();
  EXPECT_EQ(practised.size(), 2u);
}

TEST_F(ScreensSongListTest, ALongListRecyclesItsRowsAndScrollsByDrag) {
  std::string rows;
  for (int i = 1; i <= 40; ++i) rows += Row(i, "s" + std::to_string(i), 0, 0, 0);
  UseCatalogue(rows);
  SongListView& view = List(SongListType::Normal);
  platform::ScrollList& list = *view.list;
  ASSERT_EQ(list.itemCount(), 40);
  // Forty songs share fewer than twelve row nodes, so a row node must not be taken as belonging to
  // one song for good.
  EXPECT_LT(list.rowNodeCount(), 12);
  // Without inertia the list stops where the finger lifts; otherwise it could glide past 900 and
  // the position check would not hold.
  view.list->SetInertia(false);

  // Drag upwards through the screen's camera: later songs come into view.
  platform::Camera* camera = stack().GetScene("Music_")->GetComponentInChildren<platform::Camera>(true);
  // The centre is read once, before the drag. The camera then turns world points into pixels, so
  // the drag is 900 world units long whatever the size of the window.
  const platform::Vec3 centre = view.node().position();
  auto screen = [&](float dy) { return camera->WorldToScreenPoint({centre.x - 200, centre.y - 300 + dy, 0}).xy(); };
  game().input().PushTouch(3, screen(0), platform::TouchPhase::Began);
  Frames(1);
  // Ten moves of 90 units make 900, each with a frame of its own so that the list follows a drag
  // and not a single jump.
  for (int i = 1; i <= 10; ++i) {
    game().input().PushTouch(3, screen(90.f * static_cast<float>(i)), platform::TouchPhase::Moved);
    Frames(1);
  }
  game().input().PushTouch(3, screen(900), platform::TouchPhase::Ended);
  Frames(2);
  EXPECT_NEAR(list.scrollPosition(), 900, 20);
  // Song 1 takes up only the first 192 units, so after 900 it is far out of view and no node
  // carries it.
  EXPECT_EQ(view.RowView(0), nullptr);
  // 900 units at 192 a row: the sixth song is the first whole row in view.
  SongItemView* lead = view.RowView(5);
  // Five rows take 5 x 192 = 960 units, so index 4 is still cut by the edge at 900 and index 5 is
  // the one to read.
  ASSERT_NE(lead, nullptr);
  // Name and number are both checked because the node may have shown another song before and must
  // have been filled again completely.
  EXPECT_EQ(lead->lbName->text(), "Song 6");
  EXPECT_EQ(lead->lbNumber->text(), "6");
}

TEST_F(ScreensSongListTest, TabsSwitchByTouchAndFavouritesListTheNewestFirst) {
  // The price of 300 puts "c" on the premium tab, so the favourites below mix songs from two tabs.
  UseCatalogue(Row(1, "a", 0, 0, 0) + Row(2, "b", 0, 0, 0) + Row(3, "c", 300, 0, 0));
  // Taken before the touch, so that earlier openings of the tab do not disturb the count.
  const int premiumOpens = OpenSceneEvents("SongList Premium");
  ShowTabByTouch(SongListType::Premium);
  EXPECT_EQ(Panel().CurrentTab(), SongListType::Premium);
  EXPECT_TRUE(List(SongListType::Premium).node().activeInHierarchy());
  EXPECT_FALSE(List(SongListType::Normal).node().activeInHierarchy());
  EXPECT_EQ(OpenSceneEvents("SongList Premium"), premiumOpens + 1);
  EXPECT_EQ(Panel().tabTitles[1]->color(), UiPalette::kSelectedTab);
  EXPECT_EQ(Panel().tabTitles[0]->color(), UiPalette::kText);

  ShowTabByTouch(SongListType::Favorite);
  SongListView& favourites = List(SongListType::Favorite);
  EXPECT_TRUE(favourites.Songs().empty());
  EXPECT_TRUE(Shown(favourites.emptyMessage));

  // The profile keeps favourites in the order they were added, here "a" then "c", and the tab
  // shows them in reverse.
  auto* list = ProfileHelper::Instance().ListFavoriteSongs();
  list->push_back("a");
  list->push_back("c");
  // The favourites tab is already open while the list changes behind it, so the test leaves it and
  // comes back to have it filled again.
  ShowTabByTouch(SongListType::Normal);
  ShowTabByTouch(SongListType::Favorite);
  ASSERT_EQ(favourites.Songs().size(), 2u);
  EXPECT_EQ(favourites.Songs()[0]->storeID, "c");
  EXPECT_EQ(favourites.Songs()[1]->storeID, "a");
  EXPECT_FALSE(Shown(favourites.emptyMessage));
}

TEST_F(ScreensSongListTest, TheLastPlayedSongComesFromThePreferenceElseTheFirstSong) {
  // The IDs 7 and 8 differ from the positions 0 and 1, so a lookup that mixed up the two would be
  // noticed.
  UseCatalogue(Row(7, "a", 0, 0, 0) + Row(8, "b", 0, 0, 0));
  EXPECT_EQ(SongListSceneController::LastPlayedSong()->ID, 7);
  // But a fresh profile has played nothing: the list names nothing and offers no replay.
  Panel().node().SetActive(false);
  // Switching the panel off and on makes it fill its last-song label and replay button again.
  Panel().node().SetActive(true);
  EXPECT_EQ(Panel().lbLastSong->text(), "Last played: -");
  EXPECT_FALSE(Shown(Panel().btnReplay));
  game().preferences().SetInt("LastSongIDPlayed", 8);
  // The preference is read at the time of the call, so no refresh is needed in between.
  EXPECT_EQ(SongListSceneController::LastPlayedSong()->ID, 8);
  game().preferences().SetInt("LastSongIDPlayed", 99);  // no longer in the catalogue
  EXPECT_EQ(SongListSceneController::LastPlayedSong()->ID, 7);
}

}  // namespace

namespace {

// The player's own songs: a row per imported song, free to play; delete asks in the row first,
// keeping changes nothing, and deleting takes the song and its files away.
TEST_F(ScreensSongListTest, MySongsListsImportedSongsAndDeleteAsksFirst) {
  namespace Import = Vellora::KeyRush::Import;
  ShowTabByTouch(SongListType::MySongs);
  SongListView& mine = List(SongListType::MySongs);
  EXPECT_TRUE(mine.Songs().empty());
  EXPECT_TRUE(Shown(mine.emptyMessage));

  // A short tune (eight notes, the fewest a song takes) in the game's own layout, imported without a
  // sound font (no music to render).
  std::vector<uint8_t> midi = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k', 0, 0, 0, 76};
  for (uint8_t key = 72; key < 80; ++key) midi.insert(midi.end(), {0x00, 0x90, key, 100, 0x83, 0x60, 0x80, key, 0});
  midi.insert(midi.end(), {0x00, 0xFF, 0x2F, 0x00});
  game().preferences().SetString(platform::kSoundFontPreference, "/no/such.sf2");
  const auto file = dataDir() / ".." / "tiny.mid";
  ASSERT_TRUE(game().storage().WriteAtomic(file, midi));
  auto line = Import::ImportFileNow(file.string());
  ASSERT_FALSE(line.contains("error")) << line.dump();
  Frames(2);
  ASSERT_EQ(mine.Songs().size(), 1u);
  EXPECT_FALSE(Shown(mine.emptyMessage));
  SongItemView& row = RowOf(SongListType::MySongs, 0);
  EXPECT_TRUE(row.CanPlay());
  EXPECT_TRUE(Shown(row.playButton));
  ASSERT_TRUE(Shown(row.deleteButton));

  Tap("Music_", *row.deleteButton);
  EXPECT_TRUE(Shown(row.deleteConfirm));
  Tap("Music_", *row.deleteConfirm->Find("btnKeep"));
  EXPECT_FALSE(Shown(row.deleteConfirm));
  EXPECT_EQ(mine.Songs().size(), 1u);

  // Played last, the player's own song is the one the list names and replays; battles, which the
  // other player must have the song for, keep to the catalogue.
  const SongPtr own = mine.Songs()[0];
  game().preferences().SetInt("LastSongIDPlayed", own->ID);
  EXPECT_EQ(SongListSceneController::LastPlayedSong(), own);
  ASSERT_TRUE(SongListSceneController::LastPlayedCatalogueSong());
  EXPECT_NE(SongListSceneController::LastPlayedCatalogueSong(), own);
  Panel().ShowLastPlayed();
  EXPECT_EQ(Panel().lbLastSong->text(), "Last played: " + own->name);
  ASSERT_TRUE(Shown(Panel().btnReplay));

  // Its heart makes it a favourite that the favourites tab lists like the catalogue's.
  ASSERT_TRUE(Shown(row.favoriteButton));
  Tap("Music_", *row.favoriteButton);
  ShowTabByTouch(SongListType::Favorite);
  ASSERT_EQ(List(SongListType::Favorite).Songs().size(), 1u);
  EXPECT_EQ(List(SongListType::Favorite).Songs()[0], own);
  ShowTabByTouch(SongListType::MySongs);

  // Deleted, it is forgotten as though nothing had been played: no name, no replay of another song.
  Tap("Music_", *row.deleteButton);
  Tap("Music_", *row.deleteConfirm->Find("btnDelete"));
  Frames(1);
  EXPECT_TRUE(mine.Songs().empty());
  EXPECT_TRUE(Shown(mine.emptyMessage));
  EXPECT_FALSE(game().storage().Exists(game().storage().Resolve(Import::SongFileName(line["id"]))));
  EXPECT_FALSE(game().preferences().HasKey("LastSongIDPlayed"));
  EXPECT_EQ(Panel().lbLastSong->text(), "Last played: -");
  EXPECT_FALSE(Shown(Panel().btnReplay));
  std::error_code ec;
  std::filesystem::remove(file, ec);
}

}  // namespace

namespace {

// Files dropped or found at start-up are imported off the game thread, one after the other,
// while the overlay shows which file and its progress, then what became of it.
TEST_F(ScreensSongListTest, ImportsQueueUpOffTheGameThreadAndTheOverlaySaysWhatBecameOfEachFile) {
  namespace Import = Vellora::KeyRush::Import;
  const auto good = std::filesystem::path(KEYRUSH_TEST_ASSETS) / "streaming" / "midi" / "kr_ode_to_joy.mid";
  const auto bad = dataDir() / ".." / "notes.mid";
  // The name ends in .mid but the content is plain text, so the refusal must come from reading the
  // file.
  ASSERT_TRUE(game().storage().WriteText(bad, "not music"));
  ImportOverlay& overlay = ImportOverlay::Instance();
  Import::ImportQueue& queue = Import::ImportQueue::Instance();
  // Both files are queued before a frame runs, so the second one is seen waiting while the first
  // is worked on.
  queue.Enqueue(good.string());
  queue.Enqueue(bad.string());
  EXPECT_TRUE(queue.Busy());
  bool sawProgress = false, sawWaiting = false;
  std::vector<std::string> shown;
  ASSERT_TRUE(Until(
      [&] {
        // The flags stay true once set, because the texts and the waiting state last only for part
        // of the loop.
        sawProgress = sawProgress || overlay.Shown().find("kr_ode_to_joy.mid") != std::string::npos;
        sawWaiting = sawWaiting || queue.Waiting() == 1;
        // Adds a text only when it differs from the one before, which leaves a history of the
        // overlay without a copy for each frame.
        if (!overlay.Shown().empty() && (shown.empty() || shown.back() != overlay.Shown())) shown.push_back(overlay.Shown());
        // The worker runs in real time: frames alone would race it on a busy machine.
        if (queue.Busy()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // An idle queue alone is not enough: the overlay may still be showing the message of the
        // first file.
        return !queue.Busy() && overlay.Shown() == "This is not a MIDI file.";
      },
      60 * 60));
  EXPECT_TRUE(sawProgress);
  EXPECT_TRUE(sawWaiting) << "the second file waits its turn";
  const auto& mine = Import::ImportLibrary::Instance().Songs();
  ASSERT_EQ(mine.size(), 1u);
  // By now this message has been replaced by the next one, so it is looked for in the history and
  // not on the overlay.
  EXPECT_NE(std::find(shown.begin(), shown.end(), "Added to My songs: " + mine[0]->name), shown.end());
  EXPECT_EQ(shown.back(), "This is not a MIDI file.");
  // Both display times and half a second to spare, turned into frames at 60 a second, after which
  // the overlay must be blank.
  Frames(static_cast<int>((ImportOverlay::kShortMessageSeconds + ImportOverlay::kMessageSeconds + 0.5f) * 60));
  EXPECT_EQ(overlay.Shown(), "");
}

// Every way an import can fail reads as a sentence in the overlay, never as the text's key.
TEST_F(ScreensSongListTest, EachRefusedFileIsToldInWordsOfItsOwn) {
  namespace Import = Vellora::KeyRush::Import;
  using song_test::MidiTrackWriter;
  MidiTrackWriter few, dense;
  for (uint32_t k = 0; k < 7; ++k) few.Note(k * 480, k * 480 + 400, static_cast<uint8_t>(60 + k));
  // Chords of 120 keys for four minutes: more tap sounds than a song record keeps.
  for (uint32_t k = 0; k < 4 * 60 * 4; ++k)
    for (uint8_t key = 4; key < 124; ++key) dense.Note(k * 240, k * 240 + 200, key);
  auto huge = song_test::MidiFileBytes(480, {few});
  huge.resize(Import::kMaxFileBytes + 1);
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* shown;
  } cases[] = {
      {"few.mid", song_test::MidiFileBytes(480, {few}), "Too few notes to make a song."},
      {"huge.mid", huge, "The file is larger than 16 MiB."},
      {"dense.mid", song_test::MidiFileBytes(480, {dense}), "The song has too many notes to keep."},
  };
  ImportOverlay& overlay = ImportOverlay::Instance();
  Import::ImportQueue& queue = Import::ImportQueue::Instance();
  for (const auto& c : cases) {
    const auto file = dataDir() / "dropped" / c.name;
    ASSERT_TRUE(game().storage().WriteAtomic(file, c.bytes));
    queue.Enqueue(file.string());
  }
  std::vector<std::string> shown;
  const auto allShown = [&] {
    for (const auto& c : cases)
      if (std::find(shown.begin(), shown.end(), c.shown) == shown.end()) return false;
    return true;
  };
  // The overlay tells them in turn as the queue finishes them. The queue may be idle, and the
  // overlay empty, before the last result reaches it (a busy machine's import thread is late), so
  // the wait ends once every refusal has been told, or at the frame limit.
  Until(
      [&] {
        if (!overlay.Shown().empty() && (shown.empty() || shown.back() != overlay.Shown())) shown.push_back(overlay.Shown());
        if (queue.Busy()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return allShown();
      },
      60 * 60);
  for (const auto& c : cases) EXPECT_NE(std::find(shown.begin(), shown.end(), c.shown), shown.end()) << c.name;
}

}  // namespace

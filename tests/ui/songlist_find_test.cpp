// Finding a song in the list: search, sort, filter, the rows' details and the preview.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <functional>
#include <string>
#include <vector>

#include "platform/audio/AudioOutput.h"
#include "platform/audio/MusicPlayer.h"
#include "platform/core/Input.h"
#include "platform/render/Label.h"
#include "platform/scene/Camera.h"
#include "platform/ui/Button.h"
#include "platform/ui/FocusNavigator.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/Toggle.h"
#include "profile/highscore/HighScoreManager.h"
#include "profile/highscore/LocalTopScores.h"
#include "startup_fixture.h"
#include "song/import/ImportLibrary.h"
#include "song/import/ImportQueue.h"
#include "ui/screens/ImportOverlay.h"
#include "ui/screens/ImportPathBar.h"
#include "ui/screens/SongListView.h"
#include "ui/screens/SongPreview.h"

namespace {

using namespace Vellora::KeyRush;
using platform::Key;
using startup_test::StartupFixture;

// Drives the song list of a booted game with simulated keys, text, pointer and touches, then
// compares what the view shows with the catalogue. SetUp ends on the home screen, which the
// accessors need because they find everything in the scene Music_. Expected lists mostly come from
// Shipped, which filters the catalogue afresh, so they follow changes to the shipped songs. Input
// is pushed first and handled in the frames stepped afterwards, so a check belongs after those
// frames.
class SongListFindTest : public StartupFixture {
 protected:
  void SetUp() override {
    StartupFixture::SetUp();
    Boot();
    // A fatal failure here makes GoogleTest skip the test body, so no test runs against a
    // half-loaded screen.
    ASSERT_TRUE(BootToHome());
  }
  SongListSceneController& Panel() {
    return *stack().GetScene("Music_")->GetComponentInChildren<SongListSceneController>(true);
  }
  SongListView& Normal() { return *Panel().lists[0]; }
  static std::vector<std::string> Names(const std::vector<SongPtr>& songs) {
    std::vector<std::string> out;
    for (const SongPtr& s : songs) out.push_back(s->name);
    return out;
  }
  std::vector<std::string> Titles() { return Names(Normal().Songs()); }
  // The normal tab's songs in catalogue order, those `keep` keeps.
  std::vector<std::string> Shipped(const std::function<bool(const SongDataModel&)>& keep = {}) {
    std::vector<SongPtr> songs = Normal().CollectSongs();
    // An empty function tests false and leaves the whole catalogue. The vector is a local one, so
    // erasing from it leaves the view's own list alone, and the remaining songs keep their order.
    if (keep) std::erase_if(songs, [&](const SongPtr& s) { return !keep(*s); });
    return Names(songs);
  }
  // Press and release each get a frame of their own, so the release has been handled before the
  // caller checks. No text is pushed; characters go through Type.
  void Press(Key key) {
    game().input().PushKey(key, true);
    Frames(1);
    game().input().PushKey(key, false);
    Frames(1);
  }
  void Type(const std::string& text) {
    for (char c : text) {
      // One byte per push and per frame, like separate keystrokes; a character of several UTF-8
      // bytes would arrive in pieces.
      game().input().PushText(std::string(1, c));
      Frames(1);
    }
  }
  platform::Vec2 ScreenOf(const platform::Node& node) {
    platform::Camera* camera = stack().GetScene("Music_")->GetComponentInChildren<platform::Camera>(true);
    return camera->WorldToScreenPoint({node.position().x, node.position().y, 0}).xy();
  }
  SongPreview& Preview() { return *stack().GetScene("Music_")->GetComponentInChildren<SongPreview>(true); }
};

TEST_F(SongListFindTest, TypingOnTheListSearchesLiveAndEscapeClearsTheSearchBeforeLeaving) {
  const std::vector<std::string> all = Shipped();
  ASSERT_GE(all.size(), 5u);
  ASSERT_EQ(Titles(), all);
  Type("TRAD");
  EXPECT_TRUE(Panel().searchField->isFocused());
  EXPECT_EQ(Panel().searchField->text(), "TRAD");
  const std::vector<std::string> traditional = Shipped([](const SongDataModel& s) { return s.author == "Traditional"; });
  ASSERT_GE(traditional.size(), 2u);
  EXPECT_EQ(Titles(), traditional);
  // A space (a key press too) is part of the search; it presses no button in focus.
  Press(Key::Tab);
  // Key events and typed text are separate inputs, and a space on a real keyboard sends both, so
  // the key is held down while the text is typed.
  game().input().PushKey(Key::Space, true);
  Type(" green");
  game().input().PushKey(Key::Space, false);
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Greensleeves"}));
  EXPECT_EQ(stack().CurrentScreen(), "Music_");
  EXPECT_TRUE(stack().PopUpStack().empty());
  Type("zz");
  EXPECT_TRUE(Titles().empty());
  EXPECT_TRUE(Normal().noMatchMessage->activeSelf());
  // Backspace edits the search like any text.
  Press(Key::Backspace);
  Press(Key::Backspace);
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Greensleeves"}));
  EXPECT_FALSE(Normal().noMatchMessage->activeSelf());

  // Escape clears the search and stays on the song list; the next Escape asks to leave as before.
  Press(Key::Escape);
  EXPECT_EQ(Panel().searchField->text(), "");
  EXPECT_FALSE(Panel().searchField->isFocused());
  EXPECT_EQ(Titles(), all);
  EXPECT_TRUE(stack().PopUpStack().empty());
  Press(Key::Escape);
  Frames(30);
  EXPECT_FALSE(stack().PopUpStack().empty());
}

TEST_F(SongListFindTest, SortAndFilterButtonsStepThroughTheirChoicesByTouch) {
  Tap("Music_", Panel().lbSort->node());
  EXPECT_EQ(SongListSceneController::Query().sort, SongSort::Title);
  EXPECT_EQ(Panel().lbSort->text(), "Sort: Title");
  std::vector<std::string> byTitle = Shipped();
  std::sort(byTitle.begin(), byTitle.end());  // the shipped titles start with capitals
  EXPECT_EQ(Titles(), byTitle);
  Tap("Music_", Panel().lbSort->node());
  EXPECT_EQ(Panel().lbSort->text(), "Sort: Difficulty");
  // Easiest first; the rows' badges go up the list.
  double last = 0;
  // Ties are allowed, hence EXPECT_GE. The badge is checked before its text is parsed, because
  // std::stod throws on text that holds no number.
  for (int i = 0; i < 5; ++i) {
    SongItemView* row = Normal().RowView(i);
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(row->difficultyBadge->activeSelf());
    const double shown = std::stod(row->lbDifficulty->text());
    EXPECT_GE(shown, last) << row->Song()->name;
    last = shown;
  }
  // The best score and the last play order the list too.
  auto& scores = Vellora::Utils::HighScoreManager::Instance();
  // The numbers make the two orders differ. By best score Twinkle (900) comes before Jingle Bells
  // (500); by last play Jingle Bells (200) comes before Frere Jacques (100), the third value of
  // each record being its time. They are stored before the taps so that the re-sort finds them.
  scores.UpdateHighScore("kr_jingle_bells", 500, Vellora::Utils::ScoreType::Score);
  scores.UpdateHighScore("kr_twinkle", 900, Vellora::Utils::ScoreType::Score);
  Vellora::Utils::LocalTopScores::Instance().Record("kr_frere_jacques", {10, 0, 100, 1.0});
  Vellora::Utils::LocalTopScores::Instance().Record("kr_jingle_bells", {500, 1, 200, 1.0});
  Tap("Music_", Panel().lbSort->node());
  EXPECT_EQ(Titles()[0], "Twinkle Twinkle Little Star");
  EXPECT_EQ(Titles()[1], "Jingle Bells");
  Tap("Music_", Panel().lbSort->node());
  EXPECT_EQ(Panel().lbSort->text(), "Sort: Last played");
  EXPECT_EQ(Titles()[0], "Jingle Bells");
  EXPECT_EQ(Titles()[1], "Frere Jacques");
  // Back to catalogue order, because Shipped returns its songs that way and the filter checks
  // compare whole lists, order included.
  Panel().SetSort(SongSort::ListOrder);

  // Filters: the songs played after a video are not owned; none is a favourite or the player's.
  Tap("Music_", Panel().lbFilter->node());
  EXPECT_EQ(Panel().lbFilter->text(), "Show: Owned");
  EXPECT_EQ(Titles(), Shipped([](const SongDataModel& s) { return s.pricePrimary == 0; }));
  EXPECT_LT(Titles().size(), Shipped().size());
  Tap("Music_", Panel().lbFilter->node());
  EXPECT_TRUE(Titles().empty());
  EXPECT_TRUE(Normal().noMatchMessage->activeSelf());
  // This tap passes through the last choice, whose list is not checked, and the next one wraps
  // round to Show: All; four taps make the full cycle.
  Tap("Music_", Panel().lbFilter->node());
  Tap("Music_", Panel().lbFilter->node());
  EXPECT_EQ(Panel().lbFilter->text(), "Show: All");
  EXPECT_EQ(Titles(), Shipped());
}

TEST_F(SongListFindTest, RowsShowLengthTempoAndTheBestScoreWithItsDate) {
  SongItemView* ode = Normal().RowView(0);
  ASSERT_NE(ode, nullptr);
  EXPECT_EQ(ode->lbDetails->text(), "0:49 · 120 BPM");
  Vellora::Utils::HighScoreManager::Instance().UpdateHighScore("kr_ode_to_joy", 1234, Vellora::Utils::ScoreType::Score);
  Panel().RefreshAll();
  // A best from before this device kept dates shows without one.
  EXPECT_EQ(Normal().RowView(0)->lbDetails->text(), "0:49 · 120 BPM · Best 1234");
  // 2027-01-02 12:00 UTC: the same date in every time zone within 11 hours of it.
  Vellora::Utils::LocalTopScores::Instance().Record("kr_ode_to_joy", {1234, 2, 1798891200, 1.0});
  // The time just recorded is 20820 days of 86400 seconds plus 43200, so noon. The refresh brings
  // it into the row's text.
  Panel().RefreshAll();
  EXPECT_EQ(Normal().RowView(0)->lbDetails->text(), "0:49 · 120 BPM · Best 1234 (2027-01-02)");
}

TEST_F(SongListFindTest, HoveringARowHalfASecondFadesItsMiddleInOverTheMenuMusicAndOutOnLeaving) {
  platform::MusicPlayer& player = game().musicPlayer();
  platform::AudioOutput& audio = game().audio();
  const float menuVolume = audio.MusicVolume();
  SongItemView* row = Normal().RowView(3);  // Jingle Bells
  ASSERT_NE(row, nullptr);
  game().input().PushPointer(ScreenOf(row->lbName->node()));
  // Twenty frames fall short of the half-second wait and 35 are past it, so the start is bracketed
  // without depending on the exact frame.
  Frames(20);
  EXPECT_EQ(Preview().Playing(), "");
  Frames(15);
  ASSERT_EQ(Preview().Playing(), "kr_jingle_bells");
  const int track = Preview().Track();
  // For the position check below, a 60000 ms track would start at 60000 / 2 - 5000 = 25000 ms; the
  // 400 ms allowance covers what has played since.
  EXPECT_TRUE(player.IsPlaying(track));
  // From the middle: ten seconds centred on half the song's length.
  EXPECT_NEAR(player.PositionMs(track), player.DurationMs(track) / 2 - 5000, 400);
  const float early = Preview().Level();
  Frames(30);
  EXPECT_GT(Preview().Level(), early);
  Frames(40);
  EXPECT_FLOAT_EQ(Preview().Level(), 1);
  EXPECT_NEAR(audio.MusicVolume(), menuVolume * SongPreview::kMenuDuck, 1e-4);

  // Off the row: it fades out, the track goes and the menu music comes back.
  game().input().PushPointer(std::nullopt);
  // Short enough to catch the level strictly between 0 and 1; a hard stop would already read 0.
  Frames(10);
  EXPECT_LT(Preview().Level(), 1);
  EXPECT_GT(Preview().Level(), 0);
  Frames(40);
  EXPECT_EQ(Preview().Playing(), "");
  EXPECT_EQ(player.DurationMs(track), -1);
  EXPECT_FLOAT_EQ(audio.MusicVolume(), menuVolume);
  EXPECT_FLOAT_EQ(player.Volume(), 1);
}

TEST_F(SongListFindTest, AFocusedRowPreviewsTenSecondsOncePerVisit) {
  // Tab through the panel until the ring is on a row's play button.
  auto& focus = platform::FocusNavigator::Instance();
  SongItemView* row = nullptr;
  for (int i = 0; i < 30 && !row; ++i) {
    Press(Key::Tab);
    // The ring sits on a button inside the row, so this climbs through the parents until a node
    // carries a SongItemView. With nothing focused it starts at null and the next Tab follows.
    for (platform::Node* n = focus.focused() ? &focus.focused()->node() : nullptr; n && !row; n = n->parent())
      row = n->GetComponent<SongItemView>();
  }
  ASSERT_NE(row, nullptr);
  const std::string id = row->Song()->storeID;
  Frames(32);
  ASSERT_EQ(Preview().Playing(), id);
  // Ten seconds in all, then it is over until the focus comes back.
  Frames(9 * 60);
  EXPECT_EQ(Preview().Playing(), id);
  // Still playing after 540 frames and over by 620 brackets the ten seconds. The 120 silent frames
  // that follow outlast the wait before a preview, so a second start would show.
  Frames(80);
  EXPECT_EQ(Preview().Playing(), "");
  Frames(120);
  EXPECT_EQ(Preview().Playing(), "");
}

TEST_F(SongListFindTest, MySongsImportsAFileWhosePathIsTypedIntoItsField) {
  namespace Import = Vellora::KeyRush::Import;
  Tap("Music_", Panel().tabs[static_cast<size_t>(SongListType::MySongs)]->node());
  SongListView& mine = *Panel().lists[static_cast<size_t>(SongListType::MySongs)];
  ImportPathBar* bar = mine.node().GetComponentInChildren<ImportPathBar>();
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(bar->btnOpen->activeInHierarchy());
  EXPECT_FALSE(bar->fieldRow->activeSelf());
  Tap("Music_", *bar->btnOpen);
  ASSERT_TRUE(bar->fieldRow->activeSelf());
  EXPECT_TRUE(bar->pathField->isFocused());
  // An empty field queues nothing and stays open.
  Press(Key::Return);
  EXPECT_FALSE(Import::ImportQueue::Instance().Busy());

  const std::string path = std::string(KEYRUSH_TEST_ASSETS) + "/streaming/midi/kr_ode_to_joy.mid";
  bar->Open();
  Type("'" + path + "'");
  EXPECT_EQ(bar->pathField->text(), "'" + path + "'");
  Press(Key::Return);
  EXPECT_FALSE(bar->fieldRow->activeSelf());
  EXPECT_TRUE(bar->btnOpen->activeSelf());
  // Until steps simulated frames, which can run far faster than the worker. The 10 ms sleep in
  // each busy check gives it real time: 3600 frames allow about 36 seconds before the test gives
  // up.
  ASSERT_TRUE(Until(
      [&] {
        // The worker runs in real time.
        if (Import::ImportQueue::Instance().Busy()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // An idle queue alone is not enough, since the song must also have reached the list of
        // this tab.
        return !Import::ImportQueue::Instance().Busy() && !mine.Songs().empty();
      },
      60 * 60)) << [&] {
    // Built only when the assertion fails, as GoogleTest evaluates the streamed message just then;
    // it shows how far the import got.
    std::string lines;
    for (const auto& e : log().Entries()) lines += e.message + "\n";
    return lines + "library " + std::to_string(Import::ImportLibrary::Instance().Songs().size()) + " overlay " + ImportOverlay::Instance().Shown();
  }();
  EXPECT_EQ(mine.Songs().size(), 1u);
}

TEST(ImportPathBarTest, PathsAreTrimmedUnquotedAndMadeFull) {
  setenv("HOME", "/home/player", 1);
  EXPECT_EQ(ImportPathBar::ResolvePath("  ~/music/a.mid "), "/home/player/music/a.mid");
  EXPECT_EQ(ImportPathBar::ResolvePath("\"/tmp/x y.mid\""), "/tmp/x y.mid");
  EXPECT_EQ(ImportPathBar::ResolvePath("'/tmp/../tmp/z.mid'"), "/tmp/z.mid");
  EXPECT_EQ(ImportPathBar::ResolvePath("rel.mid"), (std::filesystem::current_path() / "rel.mid").string());
  // Blank input stays empty instead of becoming the working directory, so a caller can tell that
  // nothing was typed.
  EXPECT_EQ(ImportPathBar::ResolvePath("   "), "");
}

}  // namespace

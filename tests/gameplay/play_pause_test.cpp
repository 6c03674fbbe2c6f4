// The player's pause: Space, P and Escape freeze the run under the pause popup; Resume counts
// 3-2-1 before the music goes on where it stopped; losing focus pauses and shows the popup on
// return; Restart, Practice (the speed picker), Watch (a kept run) and Songs from the popup.
#include "gameplay/play/OnSNote.h"
#include "gameplay/play/PausePopup.h"
#include "gameplay/practice/PracticePopup.h"
#include "gameplay/replay/ReplayStore.h"
#include "platform/render/Label.h"
#include "platform/ui/FocusNavigator.h"
#include "platform/ui/Selectable.h"
#include "play_fixture.h"

namespace play_test {
namespace {

using platform::Key;

// Drives a real run through the scene stack and reads back its song clock, camera, music position
// and state around each pause. Each test calls StartGame first, brings a run up, pauses it, and
// waits for the popup before calling its methods. Scene changes and reloads take frames, so the
// tests wait with Until rather than checking at once. The same manager reference is used after a
// restart, because the play screen is reused with fresh state.
class PlayPauseTest : public PlayFixture {
 protected:
  // A run whose music is sounding, a few tiles in.
  OnManager& Playing(const std::string& id) {
    // Twenty taps 500 ms apart span about ten seconds, so 30 seconds of silence outlasts the
    // notes. Without the file the run would play with no music and the MusicPlaying wait below
    // would fail.
    WriteSilence(assets_ / "streaming" / (id + ".mp3"), 30);
    OnManager& m = Play(AddSong(id, 120, Taps(20, 500), ""));
    HitNext(m);
    // The lead-in can delay the music past the first hit, hence the wait. EXPECT is used because
    // ASSERT needs a function returning void.
    EXPECT_TRUE(Until([&] { return m.MusicPlaying(); }));
    Frames(10);
    return m;
  }
  bool PopupShown() {
    // The popup can be frontmost while the stack is still in transition, so both conditions must
    // hold.
    return Until([this] { return Frontmost() == OnManager::kPausePopup && !stack().IsBusy(); });
  }
  // The cast is dereferenced directly, so the popup must have been opened before. Its controller
  // can still be read after it closes.
  Uni::PausePopup& Popup() { return *dynamic_cast<Uni::PausePopup*>(stack().GetController(OnManager::kPausePopup)); }
  float CameraY(const OnManager& m) { return m.noteCamera->node().localPosition().y; }
};

TEST_F(PlayPauseTest, EachPauseKeyFreezesTheRunAndResumeCountsDownBeforeTheMusicGoesOn) {
  StartGame();
  for (Key key : {Key::Space, Key::P, Key::Escape}) {
    // The key's number makes a separate song id, and so a separate audio file, for each pass.
    OnManager& m = Playing("pause" + std::to_string(static_cast<int>(key)));
    PressKey(key);
    ReleaseKey(key);
    ASSERT_TRUE(m.IsRunPaused());
    ASSERT_TRUE(PopupShown());
    EXPECT_FALSE(m.MusicPlaying());
    // The readings start once the popup has settled, so any change in the next two seconds comes
    // from the frozen run itself.
    const int at = Music().PositionMs(m.state().musicID);
    const float camera = CameraY(m);
    const float finishIn = m.state().waitTime;
    const double clock = m.SongTimeMs();
    Seconds(2);
    EXPECT_EQ(Music().PositionMs(m.state().musicID), at);
    EXPECT_EQ(m.SongTimeMs(), clock) << "the music clock stands too";
    EXPECT_EQ(CameraY(m), camera);
    EXPECT_EQ(m.state().waitTime, finishIn);
    // At 120 bpm the view moves 2 units per ms. Two seconds of scrolling would be 4000 units,
    // enough to carry several unhit tiles past the line.
    EXPECT_FALSE(m.state().dead) << "tiles do not fall out of a frozen view";

    Popup().Resume();
    ASSERT_TRUE(Until([this] { return Frontmost() == "OnManager" && !stack().IsBusy(); }));
    ASSERT_TRUE(m.lbResumeCountdown->node().activeInHierarchy());
    std::vector<std::string> counted;
    while (m.IsRunPaused()) {
      EXPECT_FALSE(m.MusicPlaying());
      EXPECT_EQ(CameraY(m), camera);
      const std::string shown = m.lbResumeCountdown->text();
      // A text is recorded only when it changes, so each number appears once however many frames
      // it stays up.
      if (counted.empty() || counted.back() != shown) counted.push_back(shown);
      Frames(1);
      // Three texts are expected; a fifth aborts the test.
      ASSERT_LT(counted.size(), 5u);
    }
    EXPECT_EQ(counted, (std::vector<std::string>{"3", "2", "1"}));
    EXPECT_FALSE(m.lbResumeCountdown->node().activeInHierarchy());
    EXPECT_TRUE(m.MusicPlaying());
    // The music may already have run for a frame when the loop sees the pause end. At 60 frames a
    // second, 40 ms allows a little over two frames.
    EXPECT_NEAR(Music().PositionMs(m.state().musicID), at, 40);
    Frames(3);
    EXPECT_GT(CameraY(m), camera);
    HitNext(m);
    EXPECT_FALSE(m.state().dead);
  }
}

TEST_F(PlayPauseTest, EscapeOnThePopupResumesAndLaneKeysStayOffIt) {
  StartGame();
  OnManager& m = Playing("popupback");
  const int tiles = m.state().nTiles;
  PressKey(Key::Space);
  ReleaseKey(Key::Space);
  ASSERT_TRUE(PopupShown());
  // Lane keys do nothing over the popup.
  PressKey(Key::D);
  ReleaseKey(Key::D);
  // A lane key that got through could show in two ways: a hit raises nTiles, a wrong tap sets
  // dead.
  EXPECT_EQ(m.state().nTiles, tiles);
  EXPECT_FALSE(m.state().dead);
  PressKey(Key::Escape);
  ReleaseKey(Key::Escape);
  ASSERT_TRUE(Until([this] { return Frontmost() == "OnManager" && !stack().IsBusy(); }));
  EXPECT_GT(m.ResumeCountdown(), 0);
  ASSERT_TRUE(Until([&] { return !m.IsRunPaused(); }, 60 * 4));
  EXPECT_TRUE(m.MusicPlaying());
  // The lane key pressed over the popup must not have left a held note behind.
  EXPECT_TRUE(m.state().holdNotes.empty());
}

TEST_F(PlayPauseTest, LosingFocusPausesAndThePopupShowsOnReturn) {
  StartGame();
  OnManager& m = Playing("away");
  const int at = Music().PositionMs(m.state().musicID);
  game().SetApplicationPaused(true);
  // No frame runs between the focus loss and these checks, so the pause must take effect within
  // the call.
  EXPECT_TRUE(m.IsRunPaused());
  EXPECT_FALSE(m.MusicPlaying());
  Frames(30);
  EXPECT_EQ(Frontmost(), "OnManager") << "nobody is there to see a popup";
  game().SetApplicationPaused(false);
  ASSERT_TRUE(PopupShown());
  EXPECT_EQ(Music().PositionMs(m.state().musicID), at);
  // Away again during the 3-2-1: the count stops there, and the popup is back on return.
  Popup().Resume();
  // The count has to be under way before focus is lost again, otherwise only the popup case would
  // be repeated.
  ASSERT_TRUE(Until([&] { return m.ResumeCountdown() > 0 && Frontmost() == "OnManager"; }));
  game().SetApplicationPaused(true);
  Seconds(4);
  EXPECT_TRUE(m.IsRunPaused());
  // The unfinished count is dropped to zero, not kept at its value, and the run stays paused
  // without it.
  EXPECT_EQ(m.ResumeCountdown(), 0);
  game().SetApplicationPaused(false);
  ASSERT_TRUE(PopupShown());
  Popup().Resume();
  ASSERT_TRUE(Until([&] { return !m.IsRunPaused(); }, 60 * 5));
  EXPECT_TRUE(m.MusicPlaying());
  // This still compares with the position before the first focus loss, so neither absence nor the
  // broken-off count may have moved the music.
  EXPECT_NEAR(Music().PositionMs(m.state().musicID), at, 40);
}

TEST_F(PlayPauseTest, RestartPlaysTheSongAgainAndSongsLeavesWithoutAnotherQuestion) {
  StartGame();
  OnManager& m = Playing("again");
  // A nonzero count here gives the zero after the restart its meaning.
  ASSERT_GT(m.state().nTiles, 0);
  PressKey(Key::P);
  ReleaseKey(Key::P);
  ASSERT_TRUE(PopupShown());
  Popup().Restart();
  // The play screen can be frontmost before its notes are read, so loadedData is awaited too.
  ASSERT_TRUE(Until([&] { return Frontmost() == "OnManager" && !stack().IsBusy() && m.state().loadedData; }));
  EXPECT_FALSE(m.IsRunPaused());
  EXPECT_FALSE(m.state().started);
  EXPECT_EQ(m.state().nTiles, 0);
  EXPECT_EQ(m.state().songData->storeID, "again");

  TapStart(m);
  HitNext(m);
  PressKey(Key::Escape);
  ReleaseKey(Key::Escape);
  ASSERT_TRUE(PopupShown());
  EXPECT_EQ(stack().CurrentScreen(), "OnManager") << "one key press never throws the run away";
  Popup().Songs();
  ASSERT_TRUE(Until([this] { return stack().CurrentScreen() == "Music_" && !stack().IsBusy(); }));
  EXPECT_TRUE(stack().PopUpStack().empty());
  // The last entry is the argument of the latest opening; any_cast throws if it holds another
  // type.
  EXPECT_EQ(std::any_cast<Vellora::KeyRush::GroupHomeSceneType>(opens["Music_"].back()),
            Vellora::KeyRush::GroupHomeSceneType::SongList);
  EXPECT_FALSE(m.MusicPlaying());
  // Leaving through Songs must not pass through the result screen.
  EXPECT_TRUE(opens["Finish"].empty());
}

TEST_F(PlayPauseTest, ThePopupIsWalkedByKeysFromResume) {
  StartGame();
  platform::FocusNavigator& nav = platform::FocusNavigator::Instance();
  // Limiting the navigator to the frontmost roots keeps controls of the play screen underneath out
  // of the candidates.
  nav.SetScopeProvider([this] { return stack().FrontmostRoots(); });
  OnManager& m = Playing("keys");
  PressKey(Key::Space);
  ReleaseKey(Key::Space);
  ASSERT_TRUE(PopupShown());
  Frames(1);
  std::vector<std::string> order;
  for (platform::Selectable* s : nav.Candidates()) order.push_back(s->node().name());
  // Watch is missing because no run of this song has been kept. Down follows this same order, from
  // Resume to Restart.
  EXPECT_EQ(order, (std::vector<std::string>{"Resume", "Restart", "Practice", "Songs"}));
  ASSERT_NE(nav.focused(), nullptr) << "a popup opened from the keyboard shows where the keys are";
  EXPECT_EQ(nav.focused()->node().name(), "Resume");
  PressKey(Key::Down);
  ReleaseKey(Key::Down);
  EXPECT_EQ(nav.focused()->node().name(), "Restart");
  PressKey(Key::Return);
  ReleaseKey(Key::Return);
  ASSERT_TRUE(Until([&] { return Frontmost() == "OnManager" && !stack().IsBusy() && m.state().loadedData; }));
  // Other choices also lead back to the play screen, so the recorded choice shows which button
  // Return pressed.
  EXPECT_EQ(Popup().choice(), Uni::PausePopup::Choice::Restart);
  EXPECT_FALSE(m.state().started);
  EXPECT_EQ(m.state().nTiles, 0);
}

TEST_F(PlayPauseTest, ResumedBeforeTheFirstTapTheRunIsBackAtOnce) {
  StartGame();
  // Open loads the song without tapping the start tile, which leaves the run paused before it has
  // begun.
  OnManager& m = Open(AddSong("early", 120, Taps(8, 500)));
  PressKey(Key::Escape);
  ReleaseKey(Key::Escape);
  ASSERT_TRUE(PopupShown());
  ASSERT_TRUE(m.IsRunPaused());
  Uni::PausePopup* popup = dynamic_cast<Uni::PausePopup*>(stack().GetController(OnManager::kPausePopup));
  ASSERT_NE(popup, nullptr);
  popup->Resume();
  // No 3-2-1 for a run that has not begun: the start tile takes the tap as soon as the popup is gone.
  ASSERT_TRUE(Until([this] { return Frontmost() == "OnManager" && !stack().IsBusy(); }));
  Frames(1);
  EXPECT_FALSE(m.IsRunPaused());
  EXPECT_FALSE(m.lbResumeCountdown->node().activeInHierarchy());
  TapStart(m);
  EXPECT_TRUE(m.state().started);
}

TEST_F(PlayPauseTest, PracticeOffersTheSpeedsAndWatchAppearsOnceARunOfTheSongIsKept) {
  StartGame();
  OnManager& m = Play(AddSong("picker", 120, Taps(20, 500)));
  HitNext(m);
  auto pause = [&] {
    PressKey(Key::Space);
    ReleaseKey(Key::Space);
    return PopupShown();
  };
  auto picker = [this]() -> Uni::PracticePopup* {
    // A timeout gives null, so each caller checks the pointer before using it.
    if (!Until([this] { return Frontmost() == Uni::PracticePopup::kSceneName && !stack().IsBusy(); })) return nullptr;
    return dynamic_cast<Uni::PracticePopup*>(stack().GetController(Uni::PracticePopup::kSceneName));
  };

  // Nothing kept of this song yet: no Watch.
  ASSERT_TRUE(pause());
  EXPECT_TRUE(Popup().btnPractice->activeSelf());
  EXPECT_FALSE(Popup().btnWatch->activeSelf());
  // Cancel leaves the run where it was, going on after the 3-2-1.
  Popup().Practice();
  Uni::PracticePopup* p = picker();
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(m.IsRunPaused());
  p->Cancel();
  ASSERT_TRUE(Until([&] { return !m.IsRunPaused(); }, 400));
  EXPECT_TRUE(m.state().started);
  // The one tile hit before the pause still counts, so cancelling did not reload the run.
  EXPECT_EQ(m.state().nTiles, 1);
  EXPECT_FALSE(m.state().practice);

  // The speeds: three quarters first, 5 % steps, never below half or above full speed.
  ASSERT_TRUE(pause());
  Popup().Practice();
  p = picker();
  ASSERT_NE(p, nullptr);
  EXPECT_DOUBLE_EQ(p->speed(), 0.75);
  // From 0.75, five steps of 0.05 reach 0.5; the other three must have no effect.
  for (int i = 0; i < 8; ++i) p->Step(-1);
  EXPECT_DOUBLE_EQ(p->speed(), 0.5);
  EXPECT_FALSE(p->btnSlower->activeSelf());
  // A single step up gives 0.55, so the surplus steps down were not saved up.
  p->Step(1);
  EXPECT_DOUBLE_EQ(p->speed(), 0.55);
  EXPECT_EQ(p->lbSpeed->text(), "55 %");
  p->Begin();
  ASSERT_TRUE(Until([&] { return Frontmost() == "OnManager" && !stack().IsBusy() && m.state().loadedData; }, 600));
  EXPECT_TRUE(m.state().practice);
  EXPECT_DOUBLE_EQ(m.PlaySpeed(), 0.55);
  EXPECT_FALSE(m.IsRunPaused());
  EXPECT_FALSE(m.state().started);
  // Restarting a practice keeps it; the next picker starts from the speed practised.
  m.RestartRun();
  ASSERT_TRUE(Until([&] { return m.state().loadedData; }));
  EXPECT_DOUBLE_EQ(m.PlaySpeed(), 0.55);

  // A kept run of the song: Watch plays it back.
  TapStart(m);
  HitNext(m);
  // The run is kept before the popup opens, so that the popup finds it when it decides whether to
  // show Watch.
  const std::filesystem::path kept = Uni::ReplayStore::Instance().Keep(m.state().tape.recording());
  ASSERT_FALSE(kept.empty());
  ASSERT_TRUE(pause());
  EXPECT_TRUE(Popup().btnWatch->activeSelf());
  Popup().Watch();
  ASSERT_TRUE(Until([&] { return Frontmost() == "OnManager" && !stack().IsBusy() && m.state().loadedData; }, 600));
  EXPECT_TRUE(m.Watching());
  EXPECT_EQ(m.state().tape.playbackFrom(), kept);
  // Watching, Escape brings the popup (Space only holds the replay), and it offers neither.
  PressKey(Key::Escape);
  ReleaseKey(Key::Escape);
  ASSERT_TRUE(PopupShown());
  EXPECT_FALSE(Popup().btnPractice->activeSelf());
  // A run of this song is kept, as Watch showed before, so the button is hidden here because a
  // replay is playing.
  EXPECT_FALSE(Popup().btnWatch->activeSelf());
}

}  // namespace
}  // namespace play_test

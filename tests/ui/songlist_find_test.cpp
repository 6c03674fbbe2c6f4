// Finding a song in the list: search, sort, filter, the rows' details and the preview.
#include <gtest/gtest.h>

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
#include "profile/highscore/HighScoreManager.h"
#include "profile/highscore/LocalTopScores.h"
#include "startup_fixture.h"
#include "ui/screens/SongListView.h"
#include "ui/screens/SongPreview.h"

namespace {

using namespace Vellora::KeyRush;
using platform::Key;
using startup_test::StartupFixture;

class SongListFindTest : public StartupFixture {
 protected:
  void SetUp() override {
    StartupFixture::SetUp();
    Boot();
    ASSERT_TRUE(BootToHome());
  }
  SongListSceneController& Panel() {
    return *stack().GetScene("Music_")->GetComponentInChildren<SongListSceneController>(true);
  }
  SongListView& Normal() { return *Panel().lists[0]; }
  std::vector<std::string> Titles() {
    std::vector<std::string> out;
    for (const SongPtr& s : Normal().Songs()) out.push_back(s->name);
    return out;
  }
  void Press(Key key) {
    game().input().PushKey(key, true);
    Frames(1);
    game().input().PushKey(key, false);
    Frames(1);
  }
  void Type(const std::string& text) {
    for (char c : text) {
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

const std::vector<std::string> kShippedNormal = {"Ode to Joy", "Twinkle Twinkle Little Star", "Frere Jacques",
                                                 "Jingle Bells", "Greensleeves"};

TEST_F(SongListFindTest, TypingOnTheListSearchesLiveAndEscapeClearsTheSearchBeforeLeaving) {
  ASSERT_EQ(Titles(), kShippedNormal);
  Type("TRAD");
  EXPECT_TRUE(Panel().searchField->isFocused());
  EXPECT_EQ(Panel().searchField->text(), "TRAD");
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Twinkle Twinkle Little Star", "Frere Jacques", "Greensleeves"}));
  Type(" green");
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Greensleeves"}));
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
  EXPECT_EQ(Titles(), kShippedNormal);
  EXPECT_TRUE(stack().PopUpStack().empty());
  Press(Key::Escape);
  Frames(30);
  EXPECT_FALSE(stack().PopUpStack().empty());
}

TEST_F(SongListFindTest, SortAndFilterButtonsStepThroughTheirChoicesByTouch) {
  Tap("Music_", Panel().lbSort->node());
  EXPECT_EQ(SongListSceneController::Query().sort, SongSort::Title);
  EXPECT_EQ(Panel().lbSort->text(), "Sort: Title");
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Frere Jacques", "Greensleeves", "Jingle Bells", "Ode to Joy",
                                                "Twinkle Twinkle Little Star"}));
  Tap("Music_", Panel().lbSort->node());
  EXPECT_EQ(Panel().lbSort->text(), "Sort: Difficulty");
  // Easiest first; the rows' badges go up the list.
  double last = 0;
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
  Panel().SetSort(SongSort::ListOrder);

  // Filters: the songs played after a video are not owned; none is a favourite or the player's.
  Tap("Music_", Panel().lbFilter->node());
  EXPECT_EQ(Panel().lbFilter->text(), "Show: Owned");
  EXPECT_EQ(Titles(), (std::vector<std::string>{"Ode to Joy", "Twinkle Twinkle Little Star", "Frere Jacques"}));
  Tap("Music_", Panel().lbFilter->node());
  EXPECT_TRUE(Titles().empty());
  EXPECT_TRUE(Normal().noMatchMessage->activeSelf());
  Tap("Music_", Panel().lbFilter->node());
  Tap("Music_", Panel().lbFilter->node());
  EXPECT_EQ(Panel().lbFilter->text(), "Show: All");
  EXPECT_EQ(Titles(), kShippedNormal);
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
  Frames(20);
  EXPECT_EQ(Preview().Playing(), "");
  Frames(15);
  ASSERT_EQ(Preview().Playing(), "kr_jingle_bells");
  const int track = Preview().Track();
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
  Frames(80);
  EXPECT_EQ(Preview().Playing(), "");
  Frames(120);
  EXPECT_EQ(Preview().Playing(), "");
}

}  // namespace

// The audio calibration: its arithmetic as a table of tap sets, and the popup from the settings
// panel's Calibrate button, tapped with a lane key on its clicks.
#include <gtest/gtest.h>

#include <vector>

#include "app/audio/GameSounds.h"
#include "app/audio/SyncSettings.h"
#include "panels_fixture.h"
#include "platform/audio/SimulatedMusicPlayer.h"
#include "platform/render/Label.h"
#include "ui/popups/calibration/CalibrationMath.h"
#include "ui/popups/calibration/CalibrationPopUp.h"
#include "ui/popups/calibration/VisualCalibrationPopUp.h"

namespace {

using namespace panels_test;

// Four warm-up taps (wild, ignored) then the given counted ones.
std::vector<double> Taps(std::vector<double> counted) {
  std::vector<double> all{-250, 200, 180, -90};
  all.insert(all.end(), counted.begin(), counted.end());
  return all;
}
std::vector<double> Repeat(std::vector<double> pattern, int n) {
  std::vector<double> out;
  for (int i = 0; i < n; ++i) out.push_back(pattern[static_cast<size_t>(i) % pattern.size()]);
  return out;
}

TEST(CalibrationMathTest, SuggestsTheMedianUnlessTheTapsAreTooFewOrTooUneven) {
  const struct {
    const char* name;
    std::vector<double> deviations;
    bool enough;
    std::optional<int> suggested;
    double spread;
  } cases[] = {
      {"steady on the click", Taps(Repeat({-4, 3, 0, 2, -1}, 16)), true, 0, 2},
      {"steady but late", Taps(Repeat({58, 64, 61, 66, 59, 63}, 16)), true, 60, 2.5},
      {"steady but early, one stray tap", Taps(Repeat({-118, -121, -122, -119, -120, -120, -121, 40}, 16)), true, -120,
       1},
      {"too uneven", Taps(Repeat({-60, 55, -40, 70}, 16)), false, std::nullopt, 55},
      {"one tap too few", Taps(Repeat({0}, 15)), false, std::nullopt, 0},
  };
  for (const auto& c : cases) {
    const CalibrationResult r = CalibrationResult::Evaluate(c.deviations);
    EXPECT_EQ(r.enoughTaps, c.enough || c.spread > 30) << c.name;
    EXPECT_EQ(r.suggestedMs, c.suggested) << c.name;
    if (r.enoughTaps) EXPECT_DOUBLE_EQ(r.spreadMs, c.spread) << c.name;
    EXPECT_EQ(r.tooUneven(), r.enoughTaps && !c.suggested) << c.name;
  }
  // Taps after the counted ones change nothing.
  std::vector<double> more = Taps(Repeat({10}, 16));
  more.push_back(500);
  EXPECT_EQ(CalibrationResult::Evaluate(more).suggestedMs, 10);
}

class CalibrationPopupTest : public HomeFixture {
 protected:
  void SetUp() override {
    HomeFixture::SetUp();
    ShowPanel(GroupHomeSceneType::SettingUI);
  }
  platform::Node& Row(const std::string& path) { return HomeNode("SettingUI/compTable/AudioOffset/" + path); }
  CalibrationPopUp& Popup() { return PopupController<CalibrationPopUp>(CalibrationPopUp::kSceneName); }
  void OpenCalibration() {
    Tap("Music_", Row("btnCalibrate"));
    Frames(30);
    ASSERT_EQ(FrontPopup(), CalibrationPopUp::kSceneName);
  }
  // Taps lane key F `lateMs` after each click the popup plays, until it has all its taps.
  void TapOnClicks(double lateMs, double jitterMs = 0) {
    size_t seen = Audio().Calls().size();
    for (int frame = 0, tap = 0; frame < 60 * 20 && Popup().collecting(); ++frame) {
      Frames(1);
      const auto& calls = Audio().Calls();
      for (; seen < calls.size(); ++seen) {
        // Played from the streaming folder by its packaged name.
        if (!calls[seen].clip.ends_with(Vellora::Utils::GameSounds::kButtonClick)) continue;
        const double at = game().time().realtimeSinceStartup() + (lateMs + (tap++ % 2 ? jitterMs : -jitterMs)) / 1000;
        game().input().PushKey(platform::Key::F, true, at);
        game().input().PushKey(platform::Key::F, false, at + 0.05);
      }
    }
  }
  std::string OffsetShown() { return Row("lbAudioOffset").GetComponent<platform::Label>()->text(); }
};

TEST_F(CalibrationPopupTest, TheOffsetRowStepsByFiveAndCalibrationKeysTapsOnTheClick) {
  EXPECT_EQ(OffsetShown(), "0 ms");
  Tap("Music_", Row("btnOffsetUp"));
  Tap("Music_", Row("btnOffsetUp"));
  Frames(1);
  EXPECT_EQ(SyncSettings::AudioOffsetMs(), 10);
  EXPECT_EQ(OffsetShown(), "+10 ms");

  // A sound device that reports 25 ms: the result shows it beside the suggestion.
  dynamic_cast<platform::SimulatedMusicPlayer&>(game().musicPlayer()).SetDevice({512, 44100, 0, 25, 1});
  OpenCalibration();
  TapOnClicks(40);
  ASSERT_FALSE(Popup().collecting()) << Popup().deviations().size() << " taps, calls " << Audio().Calls().size();
  EXPECT_EQ(Popup().deviations().size(), 20u);
  EXPECT_EQ(Popup().result().suggestedMs, 40);
  EXPECT_EQ(Popup().lbResult->text(), "Suggested offset: +40 ms (spread 0 ms)\nSound device latency: 25 ms");
  EXPECT_TRUE(Popup().btnUse->activeSelf());
  Tap(CalibrationPopUp::kSceneName, *Popup().btnUse);
  Frames(30);
  EXPECT_EQ(FrontPopup(), "");
  EXPECT_EQ(SyncSettings::AudioOffsetMs(), 40);
  Frames(1);
  EXPECT_EQ(OffsetShown(), "+40 ms");

  // Uneven taps: said so, nothing offered, and the back key leaves the old value.
  OpenCalibration();
  TapOnClicks(0, 60);
  EXPECT_TRUE(Popup().result().tooUneven());
  EXPECT_FALSE(Popup().btnUse->activeSelf());
  EXPECT_TRUE(Popup().btnAgain->activeSelf());
  BackKey();
  EXPECT_EQ(FrontPopup(), "");
  EXPECT_EQ(SyncSettings::AudioOffsetMs(), 40);
}

// The visual calibration: the flash is drawn the tried offset before its click is heard, and
// the value kept is the one the player settled on.
TEST_F(CalibrationPopupTest, TheVisualCalibrationDrawsTheFlashAheadOfTheClickByTheOffsetTried) {
  auto visualRow = [this](const std::string& path) -> platform::Node& {
    return HomeNode("SettingUI/compTable/VisualOffset/" + path);
  };
  Tap("Music_", visualRow("btnOffsetUp"));
  Frames(1);
  EXPECT_EQ(SyncSettings::VisualOffsetMs(), 5);
  EXPECT_EQ(visualRow("lbVisualOffset").GetComponent<platform::Label>()->text(), "+5 ms");
  EXPECT_EQ(SyncSettings::AudioOffsetMs(), 0);

  // The sound device lags 25 ms: each click is played that much before it is heard.
  dynamic_cast<platform::SimulatedMusicPlayer&>(game().musicPlayer()).SetDevice({512, 44100, 0, 25, 1});
  Tap("Music_", visualRow("btnCalibrate"));
  Frames(2);
  ASSERT_EQ(FrontPopup(), VisualCalibrationPopUp::kSceneName);
  auto& popup = PopupController<VisualCalibrationPopUp>(VisualCalibrationPopUp::kSceneName);
  EXPECT_EQ(popup.trialMs(), 5);
  // How long before each click is heard the flash lights up, for the offset tried (2 s of beats).
  auto flashAhead = [&](int trial) {
    popup.SetTrialMs(trial);
    std::vector<double> rises, heard;
    bool wasLit = popup.FlashLit();
    size_t seen = Audio().Calls().size();
    for (int frame = 0; frame < 120; ++frame) {
      Frames(1);
      const double now = game().time().realtimeSinceStartup();
      if (popup.FlashLit() && !wasLit) rises.push_back(now);
      wasLit = popup.FlashLit();
      for (const auto& calls = Audio().Calls(); seen < calls.size(); ++seen)
        if (calls[seen].clip.ends_with(Vellora::Utils::GameSounds::kButtonClick))
          heard.push_back(now + game().audio().OutputLatencyMs() / 1000);
    }
    std::vector<double> ahead;
    for (double r : rises) {
      double nearest = 1e9;
      for (double h : heard)
        if (std::abs(h - r) < std::abs(nearest)) nearest = h - r;
      ahead.push_back(nearest);
    }
    return ahead;
  };
  Frames(90);
  for (int trial : {0, 120}) {
    const std::vector<double> ahead = flashAhead(trial);
    ASSERT_GE(ahead.size(), 3u) << trial;
    for (double a : ahead) EXPECT_NEAR(a, trial / 1000.0, 1.0 / 60) << trial;
  }

  // Steps and keys stay on the setting's grid; Cancel keeps the old value, Use this the new.
  popup.SetTrialMs(47);
  EXPECT_EQ(popup.trialMs(), 45);
  Tap(VisualCalibrationPopUp::kSceneName, *popup.btnCancel);
  Frames(30);
  EXPECT_EQ(FrontPopup(), "");
  EXPECT_EQ(SyncSettings::VisualOffsetMs(), 5);
  Tap("Music_", visualRow("btnCalibrate"));
  Frames(30);
  ASSERT_EQ(FrontPopup(), VisualCalibrationPopUp::kSceneName);
  Tap(VisualCalibrationPopUp::kSceneName, *popup.btnUp);
  Tap(VisualCalibrationPopUp::kSceneName, *popup.btnUp);
  EXPECT_EQ(popup.trialMs(), 15);
  Tap(VisualCalibrationPopUp::kSceneName, *popup.btnUse);
  Frames(30);
  EXPECT_EQ(FrontPopup(), "");
  EXPECT_EQ(SyncSettings::VisualOffsetMs(), 15);
}

}  // namespace

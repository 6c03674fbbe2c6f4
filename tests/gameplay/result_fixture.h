/*
 * Sets up texts, profile, ports, ads and screens for each test, then lets the test write a run's
 * final state by hand and open the result screen on it. MakeRun fills the run, ShowResult hands
 * its address through the scene manager, and Settle steps frames until the stack is idle. What the
 * screen does in return is read from the profile's diamonds, the recorded audio, the analytics
 * events and the lists of popups and opened screens. The song made in SetUp is shared by the
 * session and by each run, so a test can compare it by pointer.
 */
#pragma once
// The result screen on a real screen stack, after a run made by hand: the texts, the profile and
// its high scores, the ad front on the local ad network, and stand-in gameplay and home screens
// that keep what they were opened with.
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "run_state_access.h"
#include "app/ads/AdHelper.h"
#include "app/analytics/LocalAnalytics.h"
#include "app/bus/MessageBus.h"
#include "app/data/GameManager.h"
#include "app/data/Localization.h"
#include "app/ports/UiPort.h"
#include "gameplay/play/OnManager.h"
#include "gameplay/result/Result.h"
#include "platform/audio/RecordingAudioOutput.h"
#include "platform/core/Node.h"
#include "platform/render/Label.h"
#include "platform/services/ads/LocalAdNetwork.h"
#include "platform/storage/Resources.h"
#include "platform/ui/Button.h"
#include "profile/highscore/HighScoreManager.h"
#include "profile/profile/ProfileHelper.h"
#include "support/EngineFixture.h"
#include "ui/navigation/ProjectConstants.h"
#include "ui/navigation/SceneManager.h"
#include "ui/stack/SSController.h"
#include "ui/stack/SSSceneManager.h"

namespace result_test {

using Vellora::KeyRush::Result;
using Vellora::KeyRush::SceneData;
using Vellora::KeyRush::SongDataModel;
using Vellora::KeyRush::SongPtr;
using Vellora::KeyRush::ProjectConstants::Scenes;

// Keeps every data object its screen was opened with.
class OpenedScreen : public Vellora::KeyRush::SSController {
 public:
  // Keeps only a pointer to the list, so the list has to outlive the screen.
  explicit OpenedScreen(std::vector<SceneData>& opens) : opens_(&opens) {}
  void OnSet(const SceneData& data) override {
    // An opening without data adds nothing, so the plain step through the gameplay screen in
    // ShowResult does not count as a replay.
    if (data.has_value()) opens_->push_back(data);
  }

 private:
  std::vector<SceneData>* opens_;
};

class ResultFixture : public testing_support::EngineFixture {
 protected:
  static constexpr double kResultSettled = 1.5;  // counting, best-score effect and buttons done

  void SetUp() override {
    EngineFixture::SetUp();
    // The tests compare exact English texts, so a missing table stops the setup here instead of
    // failing each comparison later.
    auto texts = Vellora::KeyRush::GameManager::Instance().LoadLocalizationResource();
    ASSERT_TRUE(texts);
    ASSERT_TRUE(Vellora::Utils::Localization::Instance().LoadTable(*texts));
    Vellora::Utils::Localization::Instance().SelectLanguage("English");
    Vellora::Utils::MessageBus::Instance().Initialize();
    StepFrames(1);
    Vellora::Utils::ProfileHelper::Instance().Initialize();
    Vellora::Utils::ProfileHelper::Instance().InitializeUserData();
    Vellora::Utils::HighScoreManager::Instance().Initialize();

    // The ports lead diamonds to the real profile, where Diamonds() reads them back. A popup is
    // only noted by name and does not open, so it cannot cover the result screen or keep the stack
    // busy.
    auto& port = Vellora::KeyRush::UiPort::Instance();
    port.currentDiamonds = [] { return Vellora::Utils::ProfileHelper::Instance().CurrentDiamond(); };
    port.addDiamonds = [](int delta) {
      auto& profile = Vellora::Utils::ProfileHelper::Instance();
      profile.SetCurrentDiamond(profile.CurrentDiamond() + delta);
    };
    port.openPopup = [this](const std::string& name, std::any) { popups.push_back(name); };
    Vellora::Utils::AdHelper::Create();

    platform::Scene& scene = engine().scene();
    Vellora::KeyRush::RegisterResultScreen(scene);
    scene.RegisterScreen("OnManager", [this](platform::Node& root) { root.AddComponent<OpenedScreen>(gameplayOpens); });
    scene.RegisterScreen("Music_", [this](platform::Node& root) { root.AddComponent<OpenedScreen>(homeOpens); });
    stack_ = &Vellora::KeyRush::SSSceneManager::Create();
    Vellora::KeyRush::SceneManager::Instance().Initialize(engine().preferences());
    StepFrames(2);

    // MakeRun copies this pointer into the run and reads its name, so the song has to exist before
    // any run is made.
    song = MakeSong("kr_ode_to_joy", 7);
    Vellora::KeyRush::GameManager::Instance().SessionData().song = song;
  }

  // The name is the same whatever the id, so tests that tell songs apart must use the ids.
  static SongPtr MakeSong(const std::string& storeID, int id) {
    auto s = std::make_shared<SongDataModel>();
    s->ID = id;
    s->storeID = storeID;
    s->name = "Ode to Joy";
    return s;
  }

  // A finished run of `notes` notes, kept off the scene's frame loop. Its node outlives screen
  // changes, as the gameplay screen does in the stack.
  Uni::OnManager& MakeRun(int score, int stars, int tilesHit, int notes) {
    platform::Node& node = engine().scene().CreateNode("Run");
    node.SetDontDestroyOnLoad(true);
    auto& run = node.AddComponent<Uni::OnManager>(platform::Engine::Current());
    // Switched off only once the component is in place; the state written below then stays as it
    // is while frames are stepped.
    node.SetActive(false);
    Uni::OnSSong file;
    file.bpm = 120;
    // One note every 500 ms, a beat at 120 bpm: 30 notes run from 0 to 14500 ms. The count is
    // apart from tilesHit, so a run can leave tiles unplayed.
    for (int i = 0; i < notes; ++i) file.notes.push_back({static_cast<float>(i) * 500.f, 100.f});
    Uni::RunState& state = Uni::RunStateAccess::Of(run);
    state.song = file;
    state.score = score;
    state.nStars = stars;
    state.nTiles = tilesHit;
    state.songData = song;
    state.currentSongInfo.title = song->name;
    return run;
  }

  // Opens the result screen with the run, as the play screen does, and waits until it shows.
  Result& ShowResult(Uni::OnManager& run) {
    auto& navigation = Vellora::KeyRush::SceneManager::Instance();
    // Between two results there is always a run, on the gameplay screen.
    if (stack().CurrentScreen() == "Finish") {
      navigation.OpenScene(Scenes::OnManager);
      Settle();
    }
    // The screen gets the run's address, not a copy, so changes to the run's state belong before
    // this call.
    navigation.OpenScene(Scenes::Finish, SceneData(&run));
    Settle();
    auto* result = dynamic_cast<Result*>(stack().GetController("Finish"));
    EXPECT_NE(result, nullptr);
    return *result;
  }
  Result& ShowRun(int score, int stars, int tilesHit, int notes) { return ShowResult(MakeRun(score, stars, tilesHit, notes)); }

  // Asks for four idle frames in a row, since one busy frame sets the count back to 0. It gives up
  // after 600 frames, ten seconds at 60 a second, without failing the test.
  void Settle() {
    int quiet = 0;
    for (int i = 0; i < 600 && quiet < 4; ++i) {
      StepFrames(1);
      quiet = !stack().IsBusy() && stack().ShieldEmptyCount() == 0 ? quiet + 1 : 0;
    }
  }
  // Adding a half rounds to the nearest frame: 1.5 s gives 90, and a product just under a whole
  // number does not lose one.
  void StepSeconds(double seconds) { StepFrames(static_cast<int>(seconds * 60 + 0.5)); }

  // The rewarded video on screen plays to its end and closes itself.
  void WatchVideos() { platform::LocalAdNetwork::Current()->settings().autoClose = true; }
  void WaitForAdsLoaded() { StepSeconds(2); }
  // Takes the length from the ad settings and adds a second for the closing. WatchVideos has to
  // come first, or the video does not close by itself.
  void WatchToTheEnd() { StepSeconds(platform::LocalAdNetwork::Current()->settings().rewardedSeconds + 1); }

  // Invokes the click directly, with no pointer or hit test, so a button still faded out responds
  // too.
  static void Tap(platform::Button* button) {
    ASSERT_NE(button, nullptr);
    button->onClick.Invoke();
  }
  // Gives null both for a missing node and for one without a button; Tap then reports it.
  static platform::Button* ButtonNamed(Result& result, const std::string& name) {
    platform::Node* node = result.node().FindDeep(name);
    return node ? node->GetComponent<platform::Button>() : nullptr;
  }

  int Diamonds() const { return Vellora::Utils::ProfileHelper::Instance().CurrentDiamond(); }
  // The cast to a reference throws if the engine runs on another audio output.
  platform::RecordingAudioOutput& output() { return dynamic_cast<platform::RecordingAudioOutput&>(engine().audio()); }
  std::string Packaged(const std::string& name) { return engine().resources().StreamingPath(name)->string(); }
  int AnalyticsCount(const std::string& name) const {
    int n = 0;
    for (const auto& e : Vellora::Utils::LocalEngineAnalytics::Instance().Events()) n += e.name == name;
    return n;
  }
  // Keeps the order of logging. Comparing the whole list therefore also checks how many times the
  // event was logged.
  std::vector<std::string> AnalyticsLines(const std::string& name) const {
    std::vector<std::string> lines;
    for (const auto& e : Vellora::Utils::LocalEngineAnalytics::Instance().Events())
      if (e.name == name) lines.push_back(e.ToJsonLine());
    return lines;
  }

  Vellora::KeyRush::SSSceneManager& stack() { return *stack_; }

  SongPtr song;
  std::vector<SceneData> gameplayOpens, homeOpens;
  std::vector<std::string> popups;

 private:
  Vellora::KeyRush::SSSceneManager* stack_ = nullptr;
};

}  // namespace result_test

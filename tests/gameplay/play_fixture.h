#pragma once
// An engine with the screen stack, the navigation, the play screens and small songs of our own:
// note files written into a temporary assets folder, packaged audio from the audio fixtures, the
// shipped texts, a loaded profile, and recording stand-ins for the result, home, shop and notice
// screens. Helpers script touches and keys at the field positions a player would press.
#include <gtest/gtest.h>

#include <any>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/bus/MessageBus.h"
#include "app/data/GameManager.h"
#include "app/data/Localization.h"
#include "app/ports/UiPort.h"
#include "gameplay/play/Continue.h"
#include "gameplay/play/OnManager.h"
#include "gameplay/play/OnSNote.h"
#include "gameplay/screens/GameplayScreens.h"
#include "platform/audio/MusicPlayer.h"
#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/core/Node.h"
#include "platform/core/Scene.h"
#include "platform/device/Device.h"
#include "platform/render/Label.h"
#include "platform/render/Sprite.h"
#include "platform/scene/Physics2D.h"
#include "platform/ui/ProgressBar.h"
#include "platform/scene/Camera.h"
#include "platform/ui/UIEventSystem.h"
#include "profile/highscore/HighScoreManager.h"
#include "profile/profile/ProfileHelper.h"
#include "song/catalog/SongDataModel.h"
#include "support/EngineFixture.h"
#include "ui/navigation/MainMenuTypes.h"
#include "ui/navigation/ProjectConstants.h"
#include "ui/navigation/SceneManager.h"
#include "ui/stack/SSController.h"
#include "ui/stack/SSSceneManager.h"

namespace play_test {

namespace fs = std::filesystem;
using Uni::OnManager;
using Uni::OnSNote;
using Vellora::KeyRush::SongDataModel;
using Vellora::KeyRush::SongPtr;

struct NoteSpec {
  float timeMs;
  float durationMs;
};

// Evenly spaced tap notes: `count` of them, `stepMs` apart from `firstMs`.
inline std::vector<NoteSpec> Taps(int count, float stepMs, float firstMs = 0, float durationMs = 200) {
  std::vector<NoteSpec> notes;
  for (int i = 0; i < count; ++i) notes.push_back({firstMs + stepMs * static_cast<float>(i), durationMs});
  return notes;
}

// Records what a stand-in screen was opened with.
class StandInController : public Vellora::KeyRush::SSController {
 public:
  explicit StandInController(std::vector<std::any>* opens) : opens_(opens) {}
  void OnSet(const Vellora::KeyRush::SceneData& data) override { opens_->push_back(data); }

 private:
  std::vector<std::any>* opens_;
};

class PlayFixture : public testing_support::EngineFixture {
 protected:
  static constexpr double kStep = 1.0 / 60;

  void SetUp() override {
    EngineFixture::SetUp();
    assets_ = dataDir() / "assets";
    const fs::path shipped = KEYRUSH_TEST_ASSETS;
    const std::string texts = Vellora::KeyRush::GameManager::BuiltinResourceName("MultiLangu.csv");
    fs::create_directories((assets_ / "resources" / texts).parent_path());
    fs::copy_file(shipped / "resources" / texts, assets_ / "resources" / texts);
    fs::create_directories(assets_ / "streaming");
    gameData_ = dataDir() / "game";
    fs::create_directories(gameData_);
  }

  void TearDown() override {
    game_.reset();
    EngineFixture::TearDown();
  }

  // ---- content ----

  // Writes the note file of `storeID`; `audio` names an audio fixture copied as its packaged mp3
  // ("" for none).
  SongPtr AddSong(const std::string& storeID, float bpm, const std::vector<NoteSpec>& notes,
                  const std::string& audio = "vbr_22k_id3_2s.mp3", const std::string& songURL = "") {
    nlohmann::json j;
    j["bpm"] = bpm;
    j["duration"] = notes.empty() ? 0 : notes.back().timeMs + notes.back().durationMs;
    j["notes"] = nlohmann::json::array();
    for (const NoteSpec& n : notes) j["notes"].push_back({{"timeMs", n.timeMs}, {"durationMs", n.durationMs}});
    WriteNoteFile(storeID, j.dump());
    if (!audio.empty()) CopyAudio(audio, assets_ / "streaming" / (storeID + ".mp3"));
    return Song(storeID, songURL);
  }
  void WriteNoteFile(const std::string& storeID, const std::string& text) {
    const fs::path file = assets_ / "resources" / (Uni::OnSSong::ResourcePath(storeID) + ".json");
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
  }
  static void CopyAudio(const std::string& fixture, const fs::path& to) {
    fs::create_directories(to.parent_path());
    fs::copy_file(fs::path(KEYRUSH_TEST_FIXTURES) / "audio" / fixture, to, fs::copy_options::overwrite_existing);
  }
  // A silent track of `seconds` (8 kHz mono WAV: the player reads what the bytes are, not the name).
  static void WriteSilence(const fs::path& to, double seconds) {
    const uint32_t rate = 8000, bytes = static_cast<uint32_t>(seconds * rate);
    std::string wav = "RIFF";
    auto u32 = [&wav](uint32_t v) { for (int i = 0; i < 4; ++i) wav.push_back(static_cast<char>((v >> (8 * i)) & 0xff)); };
    auto u16 = [&wav](uint16_t v) { for (int i = 0; i < 2; ++i) wav.push_back(static_cast<char>((v >> (8 * i)) & 0xff)); };
    u32(36 + bytes);
    wav += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate);
    u16(1);
    u16(8);
    wav += "data";
    u32(bytes);
    wav.append(bytes, static_cast<char>(0x80));
    fs::create_directories(to.parent_path());
    std::ofstream(to, std::ios::binary) << wav;
  }
  static SongPtr Song(const std::string& storeID, const std::string& songURL = "") {
    auto song = std::make_shared<SongDataModel>();
    song->ID = 7;
    song->storeID = storeID;
    song->name = "Song " + storeID;
    song->author = "Traditional";
    song->songURL = songURL;
    return song;
  }

  // ---- the game ----

  // The engine the run plays on (the fixture's own has no such assets folder).
  void StartGame(int diamonds = 0) {
    platform::EngineOptions o = Options();
    o.assetsDir = assets_.string();
    o.dataDir = gameData_.string();
    game_ = std::make_unique<platform::Engine>(o);
    platform::Engine& e = *game_;
    e.device().SetInternetReachability(platform::NetworkReachability::ReachableViaLocalAreaNetwork);

    auto texts = e.resources().LoadBytes(Vellora::KeyRush::GameManager::BuiltinResourceName("MultiLangu"));
    ASSERT_TRUE(texts);
    ASSERT_TRUE(Vellora::Utils::Localization::Instance().LoadTable(*texts));
    Vellora::Utils::MessageBus::Instance().Initialize();
    Vellora::Utils::ProfileHelper& profile = Vellora::Utils::ProfileHelper::Instance();
    profile.Initialize();
    profile.InitializeUserData();
    profile.SetCurrentDiamond(diamonds);
    Vellora::Utils::HighScoreManager::Instance().Initialize();

    auto& ui = Vellora::KeyRush::UiPort::Instance();
    ui.openPopup = [this](const std::string& name, std::any data) { portPopups.push_back({name, std::move(data)}); };

    Uni::RegisterGameplayScreens(e);
    for (const char* name : {"Finish", "Music_", "Shop"})
      e.scene().RegisterScreen(name, [this, name](platform::Node& root) {
        root.AddComponent<StandInController>(&opens[name]);
      });
    platform::UIEventSystem::Instance();
    Vellora::KeyRush::SSSceneManager::Create();
    Vellora::KeyRush::SceneManager::Instance().Initialize(e.preferences());
    Frames(2);
  }

  platform::Engine& game() { return *game_; }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) game_->Step(kStep);
  }
  void Seconds(double s) { Frames(static_cast<int>(std::lround(s / kStep))); }
  bool Until(const std::function<bool()>& done, int maxFrames = 1200) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      game_->Step(kStep);
    }
    return done();
  }

  // Opens the gameplay screen with the song and waits until the start tile takes taps.
  // From the gameplay screen itself, the song list comes first: the current screen is not opened
  // again.
  OnManager& Open(const SongPtr& song, bool waitForStart = true) {
    if (stack().CurrentScreen() == "OnManager") GoTo("Music_");
    Vellora::KeyRush::SceneManager::Instance().OpenScene(Vellora::KeyRush::ProjectConstants::Scenes::OnManager, song);
    EXPECT_TRUE(Until([this] {
      return OnManager::instance() != nullptr && stack().CurrentScreen() == "OnManager" && !stack().IsBusy();
    }));
    OnManager& m = *OnManager::instance();
    if (waitForStart) {
      EXPECT_TRUE(Until([&m] { return m.state().loadedData; }));
    }
    return m;
  }
  // Opens a stand-in screen and waits until it is current.
  void GoTo(const std::string& name) {
    stack().Screen(name);
    EXPECT_TRUE(Until([this, name] { return stack().CurrentScreen() == name && !stack().IsBusy(); }));
  }
  // Opens, then taps the start tile.
  OnManager& Play(const SongPtr& song) {
    OnManager& m = Open(song);
    TapStart(m);
    EXPECT_TRUE(m.state().started);
    return m;
  }

  // ---- fingers ----

  platform::Vec2 ScreenOf(const platform::Camera& camera, const OnManager& m, platform::Vec2 field) {
    const platform::Vec3 origin = m.node().position();
    return camera.WorldToScreenPoint({origin.x + field.x, origin.y + field.y, 0}).xy();
  }
  // The screen point of a field point, as the note camera sees it now.
  platform::Vec2 FieldPoint(const OnManager& m, platform::Vec2 field) { return ScreenOf(*m.noteCamera, m, field); }
  // The field y at viewport height `v` of the note camera.
  static float FieldYAtViewport(const OnManager& m, float v) {
    return m.noteCamera->node().localPosition().y + (v - 0.5f) * m.state().activeHeight;
  }

  void Down(int finger, platform::Vec2 screen) {
    game_->input().PushTouch(finger, screen, platform::TouchPhase::Began);
    Frames(1);
  }
  void Up(int finger, platform::Vec2 screen = {}) {
    game_->input().PushTouch(finger, screen, platform::TouchPhase::Ended);
    Frames(1);
  }
  void Tap(int finger, platform::Vec2 screen) {
    Down(finger, screen);
    Up(finger, screen);
  }
  void TapStart(OnManager& m) {
    const platform::Vec3 p = m.startNote->localPosition();
    Tap(90, ScreenOf(*m.bgCamera, m, {p.x, p.y + 200}));
  }
  // A finger on the middle of the tile's lowest tile height, in its lane.
  platform::Vec2 OnTile(const OnManager& m, const OnSNote& tile, float up = 150) {
    return FieldPoint(m, {tile.node().localPosition().x, tile.Bottom() + up});
  }
  // Scrolls (frame by frame) until the tile's bottom is at or below the touch line.
  bool ScrollToLine(OnManager& m, const OnSNote& tile) {
    return Until([&] { return tile.Bottom() <= m.TouchLineY(); });
  }
  static int LaneOf(const OnSNote& tile) {
    return static_cast<int>(std::lround((tile.node().localPosition().x + 405) / OnManager::kLaneWidth));
  }
  // Hits the tile to be hit when it reaches the touch line, and lifts at once.
  void HitNext(OnManager& m, int finger = 1) {
    OnSNote* tile = m.state().noteToTouch;
    ASSERT_NE(tile, nullptr);
    ASSERT_TRUE(ScrollToLine(m, *tile));
    Tap(finger, OnTile(m, *tile));
  }

  void PressKey(platform::Key key) {
    game_->input().PushKey(key, true);
    Frames(1);
  }
  void ReleaseKey(platform::Key key) {
    game_->input().PushKey(key, false);
    Frames(1);
  }

  // ---- what the player sees ----

  Vellora::KeyRush::SSSceneManager& stack() { return Vellora::KeyRush::SSSceneManager::Instance(); }
  std::string Frontmost() {
    if (stack().PopUpStack().empty()) return stack().CurrentScreen();
    return stack().PopUpStack().back();
  }
  Uni::Continue* Popup() {
    auto* c = stack().GetController("Continue");
    return dynamic_cast<Uni::Continue*>(c);
  }
  static std::string Text(const char* key) { return Vellora::Utils::Localization::Instance().Get(key); }
  int Diamonds() { return Vellora::Utils::ProfileHelper::Instance().CurrentDiamond(); }
  platform::MusicPlayer& Music() { return game_->musicPlayer(); }

  struct PortPopup {
    std::string name;
    std::any data;
  };
  std::map<std::string, std::vector<std::any>> opens;
  std::vector<PortPopup> portPopups;
  fs::path assets_;
  fs::path gameData_;

 private:
  std::unique_ptr<platform::Engine> game_;
};

}  // namespace play_test

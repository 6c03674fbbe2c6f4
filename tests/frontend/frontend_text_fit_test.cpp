// Every screen and popup, in every language the game ships, drawn headless with the real fonts: no
// text may leave the shape it sits on, leave the screen, or run into another text.
// With KEYRUSH_TEXT_FIT_SHOTS=<folder> the pictures checked are kept there, one per screen and language.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/bus/MessageBus.h"
#include "app/data/GameManager.h"
#include "app/data/Localization.h"
#include "frontend/headless/HeadlessFrontend.h"
#include "../gameplay/run_state_access.h"
#include "gameplay/play/Continue.h"
#include "gameplay/play/OnManager.h"
#include "gameplay/result/Result.h"
#include "gameplay/screens/GameplayScreens.h"
#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/core/Node.h"
#include "platform/core/Scene.h"
#include "platform/render/SceneRenderer.h"
#include "platform/audio/NotePlayer.h"
#include "platform/storage/Preferences.h"
#include "platform/storage/Storage.h"
#include "platform/ui/Button.h"
#include "profile/profile/ProfileHelper.h"
#include "profile/social/FacebookManager.h"
#include "song/import/ImportQueue.h"
#include "song/import/ImportNow.h"
#include "support/EngineFixture.h"
#include "whole_game_run.h"
#include "ui/navigation/GroupHomeSceneManager.h"
#include "ui/navigation/MainMenuTypes.h"
#include "ui/navigation/NavigationHooks.h"
#include "ui/navigation/ProjectConstants.h"
#include "ui/navigation/SceneManager.h"
#include "ui/screens/ImportOverlay.h"
#include "ui/screens/SongListView.h"
#include "ui/stack/SSSceneManager.h"
#include "ui/startup/GameBoot.h"

namespace {

namespace fs = std::filesystem;
using namespace Vellora::KeyRush;
using platform::DrawnShape;
using platform::Rect;
using Scenes = ProjectConstants::Scenes;

std::string PathOf(const platform::Node* node) {
  std::string path;
  for (; node; node = node->parent()) path = node->name() + (path.empty() ? "" : "/" + path);
  return path;
}

// The part of a text's line box that ink covers: a line box holds room above the capitals and
// below the descenders that may overlap its neighbours.
Rect Ink(const DrawnShape& text) {
  const float pad = text.fontSize * 0.18f;
  return {text.rect.x + 1, text.rect.y + pad, std::max(text.rect.width - 2, 0.f), std::max(text.rect.height - 2 * pad, 0.f)};
}

std::string Show(const Rect& r) {
  std::ostringstream out;
  out << "[" << r.x << ", " << r.y << " " << r.width << "x" << r.height << "]";
  return out.str();
}

bool Inside(const Rect& inner, const Rect& outer, float slack) {
  return inner.x >= outer.x - slack && inner.y >= outer.y - slack && inner.xMax() <= outer.xMax() + slack &&
         inner.yMax() <= outer.yMax() + slack;
}

bool Intersect(const Rect& a, const Rect& b) {
  return a.x < b.xMax() && b.x < a.xMax() && a.y < b.yMax() && b.y < a.yMax();
}

// The box's node is an ancestor of the text's, or a child of one.
bool OfTheSamePart(const platform::Node& box, const platform::Node& text) {
  for (const platform::Node* n = &text; n; n = n->parent())
    if (n == &box || n == box.parent()) return true;
  return false;
}

// What is wrong with the texts of one drawn frame, one line per fault.
std::vector<std::string> TextFaults(const std::vector<DrawnShape>& shapes) {
  constexpr Rect kCanvas{0, 0, 1080, 1920};
  std::vector<std::string> faults;
  for (size_t i = 0; i < shapes.size(); ++i) {
    const DrawnShape& text = shapes[i];
    if (text.kind != DrawnShape::Kind::Text) continue;
    const Rect ink = Ink(text);
    const std::string name = "'" + text.text + "' (" + PathOf(text.node) + ")";
    if (!Inside(ink, kCanvas, 0)) faults.push_back(name + " leaves the screen");
    // Its box: the nearest shape behind it, in its camera's pass, under the text's middle, of the
    // text's own part of the screen (a backdrop's decoration is no box of a text drawn over it).
    const DrawnShape* box = nullptr;
    const platform::Vec2 middle{text.rect.x + text.rect.width / 2, text.rect.y + text.rect.height / 2};
    for (size_t j = 0; j < i; ++j)
      if (shapes[j].kind == DrawnShape::Kind::Box && shapes[j].pass == text.pass && shapes[j].rect.Contains(middle) &&
          OfTheSamePart(*shapes[j].node, *text.node))
        box = &shapes[j];
    if (box && !Inside(ink, box->rect, 1)) faults.push_back(name + " " + Show(ink) + " runs out of " + PathOf(box->node) + " " + Show(box->rect));
    for (size_t j = i + 1; j < shapes.size(); ++j) {
      const DrawnShape& other = shapes[j];
      if (other.kind != DrawnShape::Kind::Text || other.pass != text.pass) continue;
      if (Intersect(ink, Ink(other)))
        faults.push_back(name + " runs into '" + other.text + "' (" + PathOf(other.node) + ")");
    }
  }
  return faults;
}

class TextFitTest : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    frontend_ = std::make_unique<platform::HeadlessFrontend>(engine(), platform::HeadlessOptions{540, 960});
    ASSERT_TRUE(frontend_->Open());
    frontend_->sceneRenderer().SetRecording(true);
    if (const char* folder = std::getenv("KEYRUSH_TEXT_FIT_SHOTS")) shots_ = folder;
    Uni::RegisterGameplayScreens(engine());
    RegisterResultScreen(engine().scene());
    GameBoot(engine(), {.offline = true, .services = {.autoCloseAds = true}});
    // Opened on its own below, with the others.
    NavigationHooks::Instance().checkDailyReward = nullptr;
    ASSERT_TRUE(Until([this] { return AtHome(); }, 900));
    Frames(60);
  }
  void TearDown() override {
    frontend_.reset();
    EngineFixture::TearDown();
  }

  SSSceneManager& stack() { return SSSceneManager::Instance(); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) frontend_->Step();
  }
  bool Until(const std::function<bool()>& done, int maxFrames = 600) {
    for (int i = 0; i < maxFrames && !done(); ++i) frontend_->Step();
    return done();
  }
  bool AtHome() {
    return stack().CurrentScreen() == "Music_" && stack().IsShown("Music_") && stack().IsShown("Menu") &&
           !stack().IsBusy() && stack().PopUpStack().empty();
  }
  std::string FrontPopup() { return stack().PopUpStack().empty() ? "" : stack().PopUpStack().back(); }

  // Draws the frame as it stands and notes what is wrong with its texts.
  void Check(const std::string& language, const std::string& where) {
    ++checked_;
    if (shots_.empty())
      frontend_->DrawNow();
    else
      ASSERT_TRUE(frontend_->SavePng((shots_ / (language + "-" + where + ".png")).string()));
    for (const std::string& fault : TextFaults(frontend_->sceneRenderer().drawnShapes()))
      faults_.push_back(language + ", " + where + ": " + fault);
  }

  void SelectLanguage(const std::string& language) {
    Vellora::Utils::Localization::Instance().SelectLanguage(language);
    Vellora::Utils::MessageBus::Annouce(
        std::make_shared<Vellora::Utils::Message>(Vellora::Utils::MessageBusType::LanguageChanged, language));
    Frames(10);
  }

  // The catalogue's song with the longest title.
  static SongPtr LongestTitled() {
    const auto& songs = GameManager::Instance().StoreData()->listAllSongs;
    return *std::max_element(songs.begin(), songs.end(),
                             [](const SongPtr& a, const SongPtr& b) { return a->name.size() < b->name.size(); });
  }

  void CheckHomePanels(const std::string& language) {
    // A song played before, so the song list names it beside its Play button.
    engine().preferences().SetInt("LastSongIDPlayed", LongestTitled()->ID);
    const std::pair<GroupHomeSceneType, const char*> panels[] = {{GroupHomeSceneType::BattleHome, "home-battle"},
                                                                 {GroupHomeSceneType::SettingUI, "home-settings"},
                                                                 {GroupHomeSceneType::SongList, "home-songs"}};
    for (const auto& [panel, name] : panels) {
      GroupHomeSceneManager::Instance().OpenPanelAnim(panel);
      Frames(40);
      Check(language, name);
    }
  }

  // The question an imported song's row asks before deleting it: besides the texts, its two
  // buttons and the question must not cover one another.
  void CheckDeleteQuestion(const std::string& language) {
    if (!importedSong_) {
      // Eight notes, the fewest a song takes; no sound font, so no music is rendered.
      std::vector<uint8_t> midi = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k', 0, 0, 0, 76};
      for (uint8_t key = 72; key < 80; ++key) midi.insert(midi.end(), {0x00, 0x90, key, 100, 0x83, 0x60, 0x80, key, 0});
      midi.insert(midi.end(), {0x00, 0xFF, 0x2F, 0x00});
      engine().preferences().SetString(platform::kSoundFontPreference, "/no/such.sf2");
      const fs::path file = dataDir() / ".." / "A rather long title of my own.mid";
      ASSERT_TRUE(engine().storage().WriteAtomic(file, midi));
      const auto line = Import::ImportFileNow(file.string());
      ASSERT_FALSE(line.contains("error")) << line.dump();
      importedSong_ = true;
    }
    GroupHomeSceneManager::Instance().OpenPanelAnim(GroupHomeSceneType::SongList);
    Frames(40);
    auto* panel = stack().GetScene("Music_")->GetComponentInChildren<SongListSceneController>(true);
    ASSERT_NE(panel, nullptr);
    panel->ShowTab(SongListType::MySongs);
    Frames(10);
    SongItemView* row = panel->lists[static_cast<size_t>(SongListType::MySongs)]->RowView(0);
    ASSERT_TRUE(row && row->deleteConfirm);
    row->AskDelete();
    Frames(5);
    // The row's own texts lie under the question's plate: each must be hidden whole or shown whole,
    // never cut by the plate's edge; the texts the plate shows are checked as any others.
    ++checked_;
    if (!shots_.empty()) ASSERT_TRUE(frontend_->SavePng((shots_ / (language + "-home-songs-delete.png")).string()));
    else frontend_->DrawNow();
    const platform::Node* plateNode = row->deleteConfirm->Find("Plate");
    const auto& shapes = frontend_->sceneRenderer().drawnShapes();
    const auto plate = std::find_if(shapes.begin(), shapes.end(), [&](const DrawnShape& s) { return s.node == plateNode; });
    ASSERT_NE(plate, shapes.end()) << language << ": the question's plate was not drawn";
    std::vector<DrawnShape> shown;
    for (const DrawnShape& shape : shapes) {
      bool underPlate = false;
      if (shape.kind == DrawnShape::Kind::Text)
        for (const platform::Node* n = shape.node; n && n != row->deleteConfirm; n = n->parent())
          underPlate = underPlate || n == row->deleteConfirm->parent();
      if (!underPlate) {
        shown.push_back(shape);
      } else if (Intersect(Ink(shape), plate->rect) && !Inside(Ink(shape), plate->rect, 0)) {
        faults_.push_back(language + ", home-songs-delete: '" + shape.text + "' (" + PathOf(shape.node) +
                          ") is cut by the question's plate");
      }
    }
    for (const std::string& fault : TextFaults(shown)) faults_.push_back(language + ", home-songs-delete: " + fault);
    // The buttons' faces and the question's ink, each with a margin the width of a button's shadow.
    const platform::Node* parts[] = {row->deleteConfirm->Find("btnDelete")->Find("Face"),
                                     row->deleteConfirm->Find("btnKeep")->Find("Face"), row->deleteConfirm->Find("lbQuestion")};
    std::vector<std::pair<const platform::Node*, Rect>> drawn;
    for (const DrawnShape& shape : shapes)
      for (const platform::Node* part : parts)
        if (shape.node == part) {
          const Rect r = shape.kind == DrawnShape::Kind::Text ? Ink(shape) : shape.rect;
          drawn.push_back({part, {r.x - 4, r.y - 4, r.width + 8, r.height + 8}});
        }
    EXPECT_EQ(drawn.size(), 3u) << language << ": the question or one of its buttons was not drawn";
    for (size_t i = 0; i < drawn.size(); ++i)
      for (size_t j = i + 1; j < drawn.size(); ++j)
        if (Intersect(drawn[i].second, drawn[j].second))
          faults_.push_back(language + ", home-songs-delete: " + PathOf(drawn[i].first) + " " + Show(drawn[i].second) +
                            " touches " + PathOf(drawn[j].first) + " " + Show(drawn[j].second));
    row->CancelDelete();
    Frames(5);
  }

  // Settings as a player who logged in with the social account sees it.
  void CheckSettingsLoggedIn(const std::string& language) {
    if (!Vellora::Utils::ProfileHelper::Instance().IsLoggedInFacebook()) {
      Vellora::Utils::FacebookManager::Instance().Login("Setting");
      ASSERT_TRUE(Until([] { return Vellora::Utils::ProfileHelper::Instance().IsLoggedInFacebook(); }));
      Frames(60);
      for (int i = 0; i < 4 && !stack().PopUpStack().empty(); ++i) {
        stack().Close(true, {});
        Frames(20);
      }
    }
    GroupHomeSceneManager::Instance().OpenPanelAnim(GroupHomeSceneType::SettingUI);
    Frames(40);
    Check(language, "home-settings-logged-in");
  }

  // What became of an imported file, over home and over a popup: besides the texts, the notice
  // must leave the popup's buttons in sight.
  void CheckImportNotices(const std::string& language) {
    const fs::path file = dataDir() / ".." / "Notes for the spring concert, second version (final).txt";
    ASSERT_TRUE(engine().storage().WriteAtomic(file, std::vector<uint8_t>{'n', 'o', 't', 'e', 's'}));
    ImportOverlay& overlay = ImportOverlay::Instance();
    auto notice = [&] {
      Import::ImportQueue::Instance().Enqueue(file.string());
      return Until([&] { return !overlay.Shown().empty() && !Import::ImportQueue::Instance().Busy(); });
    };
    ASSERT_TRUE(notice());
    Frames(2);
    Check(language, "import-notice");
    Frames(static_cast<int>(ImportOverlay::kMessageSeconds * 60) + 10);
    ASSERT_TRUE(overlay.Shown().empty());

    stack().PopUp("Reward_");
    ASSERT_TRUE(Until([this] { return FrontPopup() == "Reward_" && !stack().IsBusy(); }));
    ASSERT_TRUE(notice());
    Frames(2);
    Check(language, "import-notice-over-reward");
    const platform::Node* popup = stack().GetScene("Reward_");
    const auto& shapes = frontend_->sceneRenderer().drawnShapes();
    const auto panel = std::find_if(shapes.begin(), shapes.end(), [&](const DrawnShape& s) { return s.node == overlay.panel; });
    ASSERT_NE(panel, shapes.end());
    int buttons = 0;
    for (const DrawnShape& shape : shapes) {
      bool ofPopup = false, ofButton = false;
      for (const platform::Node* n = shape.node; n; n = n->parent()) {
        ofButton = ofButton || n->GetComponent<platform::Button>();
        ofPopup = ofPopup || n == popup;
      }
      if (!ofPopup || !ofButton || shape.kind != DrawnShape::Kind::Box) continue;
      ++buttons;
      if (Intersect(shape.rect, panel->rect))
        faults_.push_back(language + ", import-notice-over-reward: the notice covers " + PathOf(shape.node));
    }
    EXPECT_GT(buttons, 0) << "the daily reward's buttons were not drawn";
    Frames(static_cast<int>(ImportOverlay::kMessageSeconds * 60) + 10);
    for (int i = 0; i < 4 && !stack().PopUpStack().empty(); ++i) {
      stack().Close(true, {});
      Frames(20);
    }
  }

  // Every registered screen that is not one of the game's main screens opens as a popup over home.
  void CheckPopups(const std::string& language) {
    const std::set<std::string> notPopups = {
        "Root", "Loading", "FirstLoad", "Music_", "Menu", ProjectConstants::ExtentionHelpers::GetName(Scenes::OnManager),
        ProjectConstants::ExtentionHelpers::GetName(Scenes::Finish),
        // These two belong to a run and are opened there.
        ProjectConstants::ExtentionHelpers::GetName(Scenes::Continue), Uni::OnManager::kPausePopup};
    for (const std::string& name : engine().scene().ScreenNames()) {
      if (notPopups.count(name)) continue;
      stack().PopUp(name);
      Frames(40);
      EXPECT_EQ(FrontPopup(), name) << "the popup " << name << " did not open";
      Check(language, "popup-" + name);
      if (name == "Shop") {
        // Opened for a price the player can pay, it says so instead.
        stack().Close(true, {});
        Frames(20);
        stack().PopUp(name, SceneData(int32_t{5}));
        Frames(40);
        Check(language, "popup-Shop-enough");
      }
      for (int i = 0; i < 4 && !stack().PopUpStack().empty(); ++i) {
        stack().Close(true, {});
        Frames(20);
      }
    }
  }

  // The song with the longest title: the start card, the pause popup, a death and its continue
  // popup, then the result of a run that was not finished and of one that was.
  void CheckRun(const std::string& language) {
    Uni::OnManager* run = whole_game::OpenRun(engine(), LongestTitled(), [this] { Frames(1); });
    ASSERT_NE(run, nullptr);
    Frames(30);
    Check(language, "play-start");

    whole_game::StartByLanes(*run, [this] { Frames(1); });
    ASSERT_TRUE(run->state().started);
    Frames(30);
    run->PauseRun(true);
    ASSERT_TRUE(Until([&] { return FrontPopup() == Uni::OnManager::kPausePopup && !stack().IsBusy(); }));
    Frames(30);
    Check(language, "play-pause");
    run->ResumeRun();

    // Nobody plays: the first tile falls past and the continue popup asks.
    const std::string continueName = ProjectConstants::ExtentionHelpers::GetName(Scenes::Continue);
    ASSERT_TRUE(Until([&] { return FrontPopup() == continueName && !stack().IsBusy(); }, 1200));
    Frames(30);
    Check(language, "play-continue");
    stack().GetScene(continueName)->GetComponentInChildren<Uni::Continue>(true)->FinishGame();

    const std::string finish = ProjectConstants::ExtentionHelpers::GetName(Scenes::Finish);
    ASSERT_TRUE(Until([&] { return stack().CurrentScreen() == finish && !stack().IsBusy(); }));
    Frames(100);
    Check(language, "result-not-finished");

    Uni::RunStateAccess::Of(*run).dead = false;
    stack().GetScene(finish)->GetComponentInChildren<Result>(true)->OnSet(SceneData(run));
    Frames(100);
    Check(language, "result-complete");
    // Where a shared picture went: a data folder with a long path.
    Result* result = stack().GetScene(finish)->GetComponentInChildren<Result>(true);
    result->ShowShareMessage((dataDir() / "a-rather-long-folder-name-for-pictures" / "shared").string());
    Frames(2);
    Check(language, "result-shared");

    SceneManager::Instance().OpenScene(Scenes::Music_, GroupHomeSceneType::SongList);
    ASSERT_TRUE(Until([this] { return AtHome(); }));
    Frames(30);
  }

  std::unique_ptr<platform::HeadlessFrontend> frontend_;
  fs::path shots_;
  std::vector<std::string> faults_;
  int checked_ = 0;
  bool importedSong_ = false;
};

class TextFaultsTest : public testing_support::EngineFixture {};

TEST_F(TextFaultsTest, ATextLeavingItsBoxTheScreenOrAnotherTextIsFound) {
  platform::Node& row = engine().scene().CreateNode("Row");
  platform::Node& caption = row.AddChild("Caption");
  platform::Node& other = row.AddChild("Other");
  platform::Node& band = engine().scene().CreateNode("Band");
  const std::vector<DrawnShape> fits = {
      {DrawnShape::Kind::Box, &row, {100, 100, 400, 100}, 0, {}, 0},
      {DrawnShape::Kind::Text, &caption, {120, 130, 300, 40}, 0, "Settings", 34},
  };
  EXPECT_TRUE(TextFaults(fits).empty());

  std::vector<DrawnShape> wide = fits;
  wide[1].rect.width = 500;  // past the row's right edge
  ASSERT_EQ(TextFaults(wide).size(), 1u);
  EXPECT_NE(TextFaults(wide)[0].find("runs out of Row"), std::string::npos);
  // A narrow decoration of another part drawn between them is not the text's box.
  std::vector<DrawnShape> decorated = fits;
  decorated.insert(decorated.begin() + 1, {DrawnShape::Kind::Box, &band, {0, 140, 1080, 10}, 0, {}, 0});
  EXPECT_TRUE(TextFaults(decorated).empty());

  const std::vector<DrawnShape> offScreen = {{DrawnShape::Kind::Text, &caption, {900, 500, 300, 40}, 0, "Long", 34}};
  ASSERT_EQ(TextFaults(offScreen).size(), 1u);
  EXPECT_NE(TextFaults(offScreen)[0].find("leaves the screen"), std::string::npos);

  std::vector<DrawnShape> stacked = fits;
  stacked.push_back({DrawnShape::Kind::Text, &other, {120, 150, 300, 40}, 0, "Author", 34});
  ASSERT_EQ(TextFaults(stacked).size(), 1u);
  EXPECT_NE(TextFaults(stacked)[0].find("runs into 'Author'"), std::string::npos);
  // Line boxes that only share their empty margins do not count; texts of other cameras neither.
  stacked[2].rect.y = 130 + 40 - 34 * 0.3f;
  EXPECT_TRUE(TextFaults(stacked).empty());
  stacked[2].rect.y = 150;
  stacked[2].pass = 1;
  EXPECT_TRUE(TextFaults(stacked).empty());
}

// The shipped table's languages, read from its header line.
std::vector<std::string> ShippedLanguages() {
  std::ifstream table(fs::path(KEYRUSH_TEST_ASSETS) / "resources" /
                      (GameManager::BuiltinResourceName(GameManager::BUILTIN_LOCALIZATION_TABLE) + ".csv"));
  std::string header;
  std::getline(table, header);
  std::vector<std::string> languages;
  std::stringstream cells(header);
  for (std::string cell; std::getline(cells, cell, ',');) languages.push_back(cell);
  if (!languages.empty()) languages.erase(languages.begin());  // the key column
  return languages;
}

// One language a test, so that they run side by side.
class TextFitInLanguageTest : public TextFitTest, public testing::WithParamInterface<std::string> {};

TEST_F(TextFitTest, TheLanguagesCheckedAreTheOnesTheGameLoaded) {
  EXPECT_EQ(ShippedLanguages(), Vellora::Utils::Localization::Instance().Languages());
  EXPECT_GE(ShippedLanguages().size(), 9u);
}

TEST_P(TextFitInLanguageTest, EveryScreenAndPopupKeepsItsTextsInTheirBoxes) {
  const std::string& language = GetParam();
  SelectLanguage(language);
  CheckHomePanels(language);
  CheckDeleteQuestion(language);
  CheckPopups(language);
  CheckImportNotices(language);
  CheckSettingsLoggedIn(language);
  CheckRun(language);
  EXPECT_GE(checked_, 15);
  std::ostringstream all;
  for (const std::string& fault : faults_) all << "\n  " << fault;
  EXPECT_TRUE(faults_.empty()) << faults_.size() << " texts out of place:" << all.str();
}

INSTANTIATE_TEST_SUITE_P(Shipped, TextFitInLanguageTest, testing::ValuesIn(ShippedLanguages()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace

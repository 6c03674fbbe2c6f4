/*
 * Exercises the SettingUI panel of the booted game: its switches, link rows and language chooser.
 * Tests tap rows as a player would and compare three places: what the panel shows, what the
 * managers and preferences hold, and what was reported as clicks. RebootHome() then starts the
 * game again on the same data, which shows whether a setting was really kept. References to
 * panels, popups and rows belong to one run, so they are fetched again after a reboot.
 */
#include <gtest/gtest.h>

#include <set>

#include <filesystem>
#include <fstream>

#include "app/audio/AudioBackground.h"
#include "app/audio/AudioManager.h"
#include "app/bus/MessageBus.h"
#include "app/data/GameManager.h"
#include "app/data/Localization.h"
#include "panels_fixture.h"
#include "platform/render/Label.h"
#include "platform/render/Sprite.h"
#include "platform/storage/Preferences.h"
#include "platform/ui/Animation.h"
#include "song/downloader/AssetDownloader.h"
#include "ui/screens/ExternalLinks.h"
#include "ui/screens/HomePanels.h"
#include "ui/screens/LanguagePopup.h"

namespace {

using namespace panels_test;
using Vellora::Utils::AudioBackground;
using Vellora::Utils::Localization;

class PanelsSettingsTest : public HomeFixture {
 protected:
  void SetUp() override {
    HomeFixture::SetUp();
    ShowPanel(GroupHomeSceneType::SettingUI);
  }
  SettingSceneController& Settings() { return Panel<SettingSceneController>("SettingUI"); }
  platform::Node& Row(const std::string& name) { return HomeNode("SettingUI/compTable/" + name); }
  // Rows may open a popup or leave the panel, so they get 30 frames. A switch changes in place,
  // and TapSwitch() below waits only 2.
  void TapRow(const std::string& name) {
    Tap("Music_", Row(name));
    Frames(30);
  }
  void TapSwitch(const std::string& row) {
    Tap("Music_", Row(row + "/Switch") );
    Frames(2);
  }
  platform::Preferences& Prefs() { return game().preferences(); }
  // The Language popup must be open, because its controller is looked up on the live scene without
  // a null check.
  std::vector<ChooseLanguageItemView*>& LanguageRows() {
    return PopupController<ChooseLanguagePopUp>("Language").listLanguage;
  }
  // Gives null for a language without a row. The comparison is exact, letter case included, unlike
  // the popup's own matching.
  ChooseLanguageItemView* LanguageRow(const std::string& language) {
    for (ChooseLanguageItemView* row : LanguageRows())
      if (row->language == language) return row;
    return nullptr;
  }
};

TEST_F(PanelsSettingsTest, MusicSwitchStopsAndRestartsTheMenuMusicAndTheNextLaunchKeepsIt) {
  ASSERT_TRUE(Audio().IsMusicPlaying());  // the overlay starts it
  EXPECT_TRUE(Settings().sprON->activeSelf());
  EXPECT_EQ(Settings().lbON_OFF->text(), Text("set_on"));

  TapSwitch("Music");
  EXPECT_FALSE(AudioBackground::Instance().canMusic);
  // The default passed here is the opposite of the expected value, so a preference that was never
  // written fails the check. The check for 1 further down passes 0 for the same reason.
  EXPECT_EQ(Prefs().GetInt(AudioBackground::kPreference, 1), 0);
  EXPECT_TRUE(Settings().sprOFF->activeSelf());
  EXPECT_FALSE(Settings().sprON->activeSelf());
  EXPECT_EQ(Settings().lbON_OFF->text(), Text("set_off"));
  // The setting and the labels change at once, but the music is only silent when its fade has run
  // out.
  Frames(60);  // the fade-out
  EXPECT_FALSE(Audio().IsMusicPlaying());

  RebootHome();
  EXPECT_FALSE(Audio().IsMusicPlaying());  // the overlay's start asks, and the setting says no
  ShowPanel(GroupHomeSceneType::SettingUI);
  EXPECT_TRUE(Settings().sprOFF->activeSelf());
  TapSwitch("Music");
  Frames(2);
  EXPECT_TRUE(Audio().IsMusicPlaying());
  EXPECT_EQ(Prefs().GetInt(AudioBackground::kPreference, 0), 1);
  EXPECT_TRUE(Settings().sprON->activeSelf());
}

TEST_F(PanelsSettingsTest, SoundAndHdSwitchesFlipReportAndHoldAcrossALaunch) {
  // The starting state of HD is read, not assumed, and later checks ask for its opposite.
  const bool hdBefore = GameManager::Instance().option().HDGraphicOn();
  ASSERT_TRUE(SettingSceneController::SoundEnabled());
  EXPECT_TRUE(Settings().soundOn->activeSelf());

  TapSwitch("Sound");
  EXPECT_TRUE(Vellora::Utils::AudioManager::Instance().MuteSFX());
  EXPECT_EQ(Prefs().GetInt(SettingSceneController::kMuteSoundPreference), 1);
  EXPECT_TRUE(Settings().soundOff->activeSelf());
  EXPECT_EQ(Settings().lbSound->text(), Text("set_off"));

  TapSwitch("HD");
  EXPECT_EQ(GameManager::Instance().option().HDGraphicOn(), !hdBefore);
  EXPECT_EQ(Settings().hdOn->activeSelf(), !hdBefore);
  // Clicks report the new state, not the old one: if HD was on, the tap gives "HD: False".
  EXPECT_EQ(ClickedItems(), (std::vector<std::string>{"Mute sound: True", std::string("HD: ") + (hdBefore ? "False" : "True")}));

  RebootHome();
  EXPECT_TRUE(Vellora::Utils::AudioManager::Instance().MuteSFX());  // applied before anyone asks
  ShowPanel(GroupHomeSceneType::SettingUI);
  EXPECT_TRUE(Settings().soundOff->activeSelf());
  EXPECT_EQ(Settings().hdOn->activeSelf(), !hdBefore);

  TapSwitch("Sound");
  EXPECT_FALSE(Vellora::Utils::AudioManager::Instance().MuteSFX());
  EXPECT_EQ(Prefs().GetInt(SettingSceneController::kMuteSoundPreference), 0);
  EXPECT_EQ(ClickedItems().back(), "Mute sound: False");
}

TEST_F(PanelsSettingsTest, ThePanelSlidesInAndOutAndItsBackButtonReturnsToTheSongs) {
  auto* slide = HomeNode("SettingUI").GetComponent<platform::Animation>();
  EXPECT_EQ(slide->currentClip(), SettingSceneController::kShowTrigger);
  EXPECT_EQ(HomeNode("SettingUI").localPosition().x, 0);  // the slide has ended where the panel stands

  Tap("Music_", HomeNode("SettingUI/btnBack"));
  EXPECT_EQ(slide->currentClip(), SettingSceneController::kHideTrigger);
  // The panel stays active while it slides out, so its node is checked only after the slide.
  Frames(40);
  EXPECT_EQ(GroupHomeSceneManager::Instance().currentPanel, GroupHomeSceneType::SongList);
  EXPECT_FALSE(HomeNode("SettingUI").activeSelf());
  // The change came from the panel's own button, and the bottom bar has to follow it: button 1 is
  // the one for the songs.
  EXPECT_TRUE(Menu().btns[1]->isOn());
}

TEST_F(PanelsSettingsTest, LinkRowsOpenTheirOwnPagesAndTheRatingPopup) {
  const auto& config = GameManager::Instance().GameConfigs();
  for (const char* row : {"Feedback", "RequestSong", "Fanpage"}) TapRow(row);
  // The addresses are kept in the order of the taps, so each row is matched with its own entry in
  // the configuration.
  EXPECT_EQ(ExternalLinks::Instance().opened,
            (std::vector<std::string>{config.feedbackLink, config.requestSongLink, config.fanpageLink}));
  // Each its own page.
  EXPECT_EQ(std::set<std::string>(ExternalLinks::Instance().opened.begin(), ExternalLinks::Instance().opened.end()).size(), 3u);
  // A headless game has no browser: the address is only logged.
  EXPECT_TRUE(log().Contains("Open link: " + config.feedbackLink));

  TapRow("Rate");
  EXPECT_EQ(FrontPopup(), "Rate2");
  EXPECT_EQ(ClickedItems().back(), "Rate in SETTING");
  BackKey();

  // A downloaded configuration can name anything: only web pages reach the browser.
  GameManager::Instance().GameConfigs().feedbackLink = "file:///etc/passwd";
  std::vector<std::string> handed;
  // The comma expression records the address and then returns true, telling the caller that the
  // page was opened.
  ExternalLinks::Instance().open = [&handed](const std::string& url) { return handed.push_back(url), true; };
  TapRow("Feedback");
  TapRow("Fanpage");
  // Two rows were tapped but one address arrives: the feedback link is stopped before the hook is
  // called.
  EXPECT_EQ(handed, std::vector<std::string>{config.fanpageLink});
  EXPECT_TRUE(log().Contains("Not a web page, not opened: file:///etc/passwd"));
  // The hook refers to the local list and sits in a singleton, so it must be cleared before the
  // list goes away.
  ExternalLinks::Instance().open = nullptr;
}

TEST_F(PanelsSettingsTest, TheLanguageChooserListsTheConfiguredLanguagesAndSwitchingAnnouncesIt) {
  std::vector<std::string> announced;
  // The address of the list serves as the subscriber's identity, and the same one is needed to
  // unsubscribe. The cast throws if the message carries anything but a string.
  Vellora::Utils::MessageBus::Instance().Subscribe(
      Vellora::Utils::MessageBusType::LanguageChanged, &announced, [&announced](const Vellora::Utils::MessagePtr& m) {
        announced.push_back(std::any_cast<std::string>(m->data));
      });

  TapRow("Language");
  ASSERT_EQ(FrontPopup(), "Language");
  EXPECT_EQ(ClickedItems().back(), "ChooseLanguage");
  // Only the languages the game ships, in the configuration's order, each named in itself.
  const std::vector<std::pair<std::string, std::string>> shipped = {
      {"English", "English"},  {"Portuguese", "Português"}, {"Spanish", "Español"},
      {"French", "Français"},  {"Vietnamese", "Tiếng Việt"}, {"Russian", "Русский"},
      {"German", "Deutsch"},   {"Italian", "Italiano"},      {"Polish", "Polski"}};
  // The loop reads the rows by index, so the test has to stop here if the count differs.
  ASSERT_EQ(LanguageRows().size(), shipped.size());
  for (size_t i = 0; i < shipped.size(); ++i) {
    EXPECT_EQ(LanguageRows()[i]->language, shipped[i].first);
    EXPECT_EQ(LanguageRows()[i]->lbLanguage->text(), shipped[i].second);
    EXPECT_EQ(LanguageRows()[i]->IsSelected(), LanguageRows()[i]->language == "English");
  }
  EXPECT_EQ(LanguageRow("Japanese"), nullptr);

  ChooseLanguageItemView* french = LanguageRow("French");
  ASSERT_NE(french, nullptr);
  Tap("Language", french->node());
  // The language is in force right after the tap, while the message about it waits for the bus.
  EXPECT_EQ(Localization::Instance().CurrentLanguage(), "French");
  Frames(5);  // the bus delivers
  EXPECT_EQ(announced, std::vector<std::string>{"French"});
  EXPECT_TRUE(french->IsSelected());
  EXPECT_FALSE(LanguageRow("English")->IsSelected());
  EXPECT_EQ(ClickedItems().back(), "Change language French");
  // The screens around speak French now.
  EXPECT_EQ(HomeNode("SettingUI/Title").GetComponent<platform::Label>()->text(), "Réglages");
  // The new texts are checked on the panel, the menu overlay and the open popup, so screens that
  // were already built must refresh themselves.
  EXPECT_EQ(Settings().lbLanguage->text(), "Français");
  EXPECT_EQ(Menu().btns[1]->node().Find("Caption")->GetComponent<platform::Label>()->text(), "Morceaux");
  EXPECT_EQ(PopupNode("Language", "Motion/Card/Title").GetComponent<platform::Label>()->text(),
            "Choisissez une langue");

  BackKey();
  EXPECT_EQ(FrontPopup(), "");
  // The handler writes into a local list, so it is removed before the reboot and before the list
  // ends.
  Vellora::Utils::MessageBus::Instance().Unsubscribe(Vellora::Utils::MessageBusType::LanguageChanged, &announced);

  // The choice holds at the next launch.
  RebootHome();
  EXPECT_EQ(Localization::Instance().CurrentLanguage(), "French");
}

TEST_F(PanelsSettingsTest, ALanguageRowMatchesTheLanguageInForceWhateverItsLetterCase) {
  TapRow("Language");
  ChooseLanguageItemView* english = LanguageRow("English");
  ASSERT_NE(english, nullptr);
  // The row is given "english" while the language in force is "English", and it must still count
  // as selected.
  english->InitUI("english", "English", "English");
  EXPECT_TRUE(english->IsSelected());
  // Selecting through the popup updates every row involved: "SPANISH" marks the Spanish row and
  // clears the English one.
  PopupController<ChooseLanguagePopUp>("Language").SelectLanguageController("SPANISH");
  EXPECT_FALSE(english->IsSelected());
  EXPECT_TRUE(LanguageRow("Spanish")->IsSelected());
}

TEST_F(PanelsSettingsTest, AFlagGivenByAddressIsDownloadedOnceAndReadFromTheDeviceAfterwards) {
  // The address names its host folder "http": the row takes it for a download.
  testing_support::TempDir served;
  const std::filesystem::path folder = served.path() / "http";
  std::filesystem::create_directories(folder);
  const std::filesystem::path picture = folder / "fr.png";
  // The content does not matter, since the test compares paths and never looks at the picture.
  std::ofstream(picture, std::ios::binary) << "not really a picture";
  const std::string url = "file://" + picture.string();
  // An entry is the language, a "#" and its flag, given by name or by address. The list is
  // replaced before the popup opens, because the rows are made from it.
  GameManager::Instance().GameConfigs().localizeConfig = {"English#English", "French#" + url};

  TapRow("Language");
  Frames(30);
  ChooseLanguageItemView* french = LanguageRow("French");
  ASSERT_NE(french, nullptr);
  const auto& assets = Vellora::Utils::AssetDownloader::Instance().database().assets;
  ASSERT_EQ(assets.count(url), 1u);
  EXPECT_EQ(assets.at(url).version, 0);
  // The icon uses the path of the downloaded copy, not the address, and the drawn letters give way
  // to it.
  EXPECT_EQ(french->flagIcon->texture(), Vellora::Utils::AssetDownloader::LocalCopyPath(assets.at(url)));
  EXPECT_FALSE(french->lbFlagCode->node().activeSelf());
  // A flag by name that the game does not ship keeps the drawn letters.
  EXPECT_TRUE(LanguageRow("English")->flagIcon->texture().empty());
  EXPECT_EQ(LanguageRow("English")->lbFlagCode->text(), "EN");

  // With the source gone a second download could not succeed, so the same texture and a log
  // without the error show that the local copy was used.
  std::filesystem::remove(picture);
  BackKey();
  TapRow("Language");
  Frames(30);
  EXPECT_EQ(LanguageRow("French")->flagIcon->texture(), Vellora::Utils::AssetDownloader::LocalCopyPath(assets.at(url)));
  EXPECT_FALSE(log().Contains("Error download img pack: "));
}

}  // namespace

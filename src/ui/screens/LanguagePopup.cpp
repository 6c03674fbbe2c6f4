/*
 * Lists the configured languages as rows and switches the game's language when one is clicked. The
 * popup's Init runs at each enable, reads the entries of the configuration and fills rows, reusing
 * those it made before. A click changes the localisation table, stores the choice and sends
 * LanguageChanged; it does not touch the marks itself. The popup, subscribed while it is enabled,
 * answers that message by having its rows compare their language with the new one. Flags start as
 * a coloured plate with letters and give way to a picture if one is found or downloaded.
 */
#include "ui/screens/LanguagePopup.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>

#include "app/analytics/AnalyticsHelper.h"
#include "app/bus/MessageBus.h"
#include "app/data/GameManager.h"
#include "app/data/Localization.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Node.h"
#include "platform/render/Label.h"
#include "platform/render/Sprite.h"
#include "platform/scene/Physics2D.h"
#include "platform/storage/Preferences.h"
#include "platform/storage/Resources.h"
#include "platform/ui/Button.h"
#include "song/downloader/AssetDownloader.h"
#include "ui/screens/GameScreens.h"
#include "ui/screens/UiKit.h"
#include "ui/stack/SSSceneManager.h"

namespace Vellora::KeyRush {
namespace {

using platform::Color;
using platform::Node;
using platform::Vec2;
using platform::Vec3;
using Utils::MessageBus;
using Utils::MessageBusType;

constexpr Vec2 kFlagSize{96, 64};
constexpr int kColumns = 2;
constexpr float kColumnPitch = ChooseLanguageItemView::kWidth + 24;
constexpr float kRowPitch = ChooseLanguageItemView::kHeight + 18;

// Compares without regard to case. The size test must come first, because std::equal reads as many
// characters from b as a has. The unsigned char parameters matter too: std::tolower is undefined
// for negative values.
bool SameLanguage(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

// What a flag shows while it has no picture: the language's code, on a colour of its own.
std::string LanguageCode(const std::string& language) {
  struct Code {
    const char* language;
    const char* code;
  };
  static constexpr Code kCodes[] = {{"English", "EN"},  {"Indonesian", "ID"}, {"Portuguese", "PT"}, {"Spanish", "ES"},
                                    {"Japanese", "JA"}, {"French", "FR"},     {"Vietnamese", "VI"}, {"Korean", "KO"},
                                    {"Russian", "RU"},  {"Arabic", "AR"},     {"German", "DE"},     {"Italian", "IT"},
                                    {"Turkish", "TR"},     {"Polish", "PL"}};
  for (const Code& c : kCodes)
    if (SameLanguage(language, c.language)) return c.code;
  // A language outside the table gets its first two letters, so "Dutch" gives "DU"; a shorter name
  // gives what it has.
  std::string code = language.substr(0, 2);
  for (char& ch : code) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return code;
}

// Picks a colour by hashing the lower-cased name, so a language keeps its colour whatever its
// spelling in capitals. For "ab" the hash is 97 * 31 + 98 = 3105, and 3105 % 6 = 3 picks the
// fourth colour. Two languages can share one.
Color FlagColor(const std::string& language) {
  static constexpr Color kColors[] = {Color::Rgb(0x3d5afe), Color::Rgb(0xe53955), Color::Rgb(0x1fa97a),
                                      Color::Rgb(0xf0a020), Color::Rgb(0x8e44d8), Color::Rgb(0x1fa9dc)};
  size_t h = 0;
  for (unsigned char ch : language) h = h * 31 + static_cast<size_t>(std::tolower(ch));
  return kColors[h % std::size(kColors)];
}

}  // namespace

// ---- row ----

ChooseLanguageItemView& ChooseLanguageItemView::Build(Node& row) {
  // The mark is 8 units larger than the face and lies behind it, so a rim of 4 shows around the
  // card. Its check uses a negative depth to come out in front of the face.
  Node& mark = row.AddChild("selected");
  mark.SetLocalPosition({0, 0, 0.4f});
  mark.AddComponent<platform::Sprite>(Vec2{kWidth + 8, kHeight + 8}, UiPalette::kAccent, 34);
  UiKit::Box(mark, "Check", {kWidth / 2 - 50, 0, -0.9f}, {40, 40}, UiPalette::kAccent, 20);
  UiKit::Box(mark, "CheckDot", {kWidth / 2 - 50, 0, -1}, {16, 16}, Color::Rgb(0x15122f), 8);

  Node& face = row.AddChild("chooseLanuage");
  face.SetLocalPosition({0, 0, 0.2f});
  face.AddComponent<platform::Sprite>(Vec2{kWidth, kHeight}, UiPalette::kCardRaised, 30);
  // Collider and button both sit on the row node, so the whole card takes the click, while the
  // tint goes to the face alone.
  row.AddComponent<platform::BoxCollider2D>().SetSize({kWidth, kHeight});

  auto& view = row.AddComponent<ChooseLanguageItemView>();
  view.selected = &mark;
  view.chooseLanuage = &face;
  Node& flag = row.AddChild("flagIcon");
  flag.SetLocalPosition({-kWidth / 2 + 78, 0, 0});
  view.flagIcon = &flag.AddComponent<platform::Sprite>(kFlagSize, UiPalette::kAccentDeep, 10);
  view.lbFlagCode = &UiKit::Text(flag, "lbFlagCode", {0, 1, -0.1f}, "", 34, UiPalette::kText, true);
  view.lbLanguage = &UiKit::Text(row, "lbLanguage", {-kWidth / 2 + 146, 0, 0}, "", 40, UiPalette::kText, true,
                                 platform::TextAlign::Left);
  view.btnChoose = &row.AddComponent<platform::Button>();
  view.btnChoose->SetTintTarget(&face);
  view.btnChoose->SetPressedScale(0.97f);
  ChooseLanguageItemView* owner = &view;
  view.btnChoose->onClick.Add([owner] { owner->ChooseLanguageClick(); });
  return view;
}

// Also runs on rows that already showed another language, so whatever a former call may have
// changed is set anew.
void ChooseLanguageItemView::InitUI(const std::string& currLanguage, const std::string& myLanguage,
                                    const std::string& url) {
  language = myLanguage;
  if (lbLanguage) {
    // Each language is named in itself, so a player lost in a foreign one finds their own.
    std::string shown = Utils::Localization::Instance().GetIn(kNativeNameKey, myLanguage);
    if (shown.empty()) shown = myLanguage;
    lbLanguage->SetText(shown);
    // The name starts 146 from the card's left edge and gets 400 - 220 = 180, so it ends at 326,
    // just short of the check that begins at 330.
    lbLanguage->SetFontSize(UiKit::FitFontSize(shown, kWidth - 220, 40, true));
  }
  LanguageSelected(SameLanguage(currLanguage, myLanguage));
  if (flagIcon) {
    // Back to the plate and letters before a picture is looked for; otherwise a reused row without
    // one would keep the former language's flag.
    flagIcon->SetTexture("");
    flagIcon->SetColor(FlagColor(myLanguage));
  }
  if (lbFlagCode) {
    lbFlagCode->SetText(LanguageCode(myLanguage));
    lbFlagCode->node().SetActive(true);
  }
  // An entry with "http" in it is downloaded, anything else is taken as the name of a shipped
  // picture. If neither gives one, the plate and letters stay.
  if (url.find("http") != std::string::npos) {
    DownloadIcon(url);
  } else if (auto picture = UiKit::ShippedPicture(kFlagFolder + url)) {
    UpdateFlagIcon(*picture);
  }
}

void ChooseLanguageItemView::LanguageSelected(bool isSelected) {
  // The node is switched only on a real change, so refreshing a row that is already right does
  // nothing.
  if (selected && selected->activeSelf() != isSelected) selected->SetActive(isSelected);
}

bool ChooseLanguageItemView::IsSelected() const { return selected && selected->activeSelf(); }

void ChooseLanguageItemView::DownloadIcon(const std::string& url) {
  // The row may be gone when the download ends.
  std::weak_ptr<const void> alive = lifeToken();
  Utils::AssetDownloader& downloader = Utils::AssetDownloader::Instance();
  downloader.DownloadAndCacheAsset(
      url, 0, {}, [](const std::string& message) { platform::Log::Error("Error download img pack: " + message); },
      [this, alive, url](const std::shared_ptr<platform::HttpRequest>&) {
        // Has to come before any use of the row: the captured `this` does not keep it alive, and
        // the token tells whether it still exists.
        if (alive.expired()) return;
        const auto& assets = Utils::AssetDownloader::Instance().database().assets;
        // The finished request is not read; the picture comes from the downloader's record for
        // this address. Without a record or a local copy the letters stay.
        if (auto it = assets.find(url); it != assets.end())
          if (auto path = Utils::AssetDownloader::LocalCopyPath(it->second)) UpdateFlagIcon(*path);
      },
      kFlagDownloadTimeout, false);
}

void ChooseLanguageItemView::UpdateFlagIcon(const std::string& texture) {
  if (!flagIcon || texture.empty()) return;
  flagIcon->SetTexture(texture);
  // White shows the picture in its own colours; the plate's colour would tint it.
  flagIcon->SetColor(Color{1, 1, 1, 1});
  flagIcon->SetSize(kFlagSize);
  if (lbFlagCode) lbFlagCode->node().SetActive(false);
}

void ChooseLanguageItemView::Refesh(const std::string& currLanguage) {
  LanguageSelected(SameLanguage(currLanguage, language));
}

void ChooseLanguageItemView::ChooseLanguageClick() {
  Utils::Localization::Instance().SelectLanguage(language);
  // Read back from the table rather than taken from `language`, so the log, the stored preference
  // and the message all carry what is really in force.
  const std::string now = Utils::Localization::Instance().CurrentLanguage();
  Utils::AnalyticsHelper::Instance().LogClickItem("Change language " + now);
  // The player's choice holds at the next launch, which starts from the remembered language.
  platform::Preferences& prefs = platform::Engine::Current().preferences();
  prefs.SetString(GameManager::PREF_CACHE_LANGUAGE, now);
  prefs.Save();
  // Sent last, so listeners run when the table has switched and the preference is saved.
  MessageBus::Annouce(std::make_shared<Utils::Message>(MessageBusType::LanguageChanged, now));
}

// ---- popup ----

void ChooseLanguagePopUp::OnEnableFS() {
  languageChanged_.Set(true);
  Init();
}

// While disabled the popup misses language changes; the Init at the next enable sets the marks
// from the current language.
void ChooseLanguagePopUp::OnDisable() { languageChanged_.Set(false); }
void ChooseLanguagePopUp::OnDestroy() { languageChanged_.Set(false); }

void ChooseLanguagePopUp::Init() {
  const Utils::Localization& texts = Utils::Localization::Instance();
  const std::string current = texts.CurrentLanguage();
  const std::vector<std::string>& entries = GameManager::Instance().GameConfigs().localizeConfig;
  // Counts the rows in use, not the entries read, so a skipped entry leaves no gap in the grid.
  size_t shown = 0;
  for (const std::string& entry : entries) {
    const size_t hash = entry.find('#');
    if (hash == std::string::npos) continue;
    const std::string name = entry.substr(0, hash);
    // A language the table does not carry would only show English texts under its name.
    if (texts.IsLoaded() && !texts.HasLanguage(name)) continue;
    // An entry is a name and a flag split by '#', and a further '#' ends the flag: "French#fr#x"
    // gives "French" and "fr". An entry without any '#' was skipped above.
    const std::string rest = entry.substr(hash + 1);
    const std::string flag = rest.substr(0, rest.find('#'));
    // Rows are made only when the list runs out; a second Init with as many languages makes none.
    // Without a maker or a parent the loop stops with the rows it has.
    if (shown == listLanguage.size()) {
      if (!itemLanguage || !contan) break;
      listLanguage.push_back(&itemLanguage(*contan, static_cast<int>(shown)));
    }
    ChooseLanguageItemView* row = listLanguage[shown++];
    // The row may have been hidden by an earlier Init that had fewer languages.
    if (!row->node().activeSelf()) row->node().SetActive(true);
    row->InitUI(current, name, flag);
  }
  // Rows left over from a longer list than the configuration gives now.
  for (size_t i = shown; i < listLanguage.size(); ++i) listLanguage[i]->node().SetActive(false);
}

void ChooseLanguagePopUp::OnLanguageChanged(const Utils::MessagePtr& message) {
  std::string language;
  if (message)
    if (const auto* text = std::any_cast<std::string>(&message->data)) language = *text;
  SelectLanguageController(language);
}

void ChooseLanguagePopUp::SelectLanguageController(const std::string& language) {
  for (ChooseLanguageItemView* row : listLanguage) row->Refesh(language);
}

void ChooseLanguagePopUp::ClosePopUp() { SSSceneManager::Instance().Close(false, {}); }

void BuildLanguagePopup(Node& root) {
  // Room for every language the table ships, two to a line.
  const size_t languages = std::max<size_t>(Utils::Localization::Instance().Languages().size(), 2);
  // Rounds up, so an odd language gets a line of its own: 14 languages need 7 lines, 15 need 8.
  // With 7 lines the card is 300 + 7 * 130 + 40 = 1250 high.
  const float rows = static_cast<float>((languages + kColumns - 1) / kColumns);
  const Vec2 size{920, 300 + rows * kRowPitch + 40};
  auto& popup = root.AddComponent<ChooseLanguagePopUp>();
  UiPopup frame = UiKit::PopupFrame(root, size, "pu_language_title");
  UiKit::GlobeIcon(*frame.badge, {0, 0, -0.3f}, 96, UiPalette::kAccent);
  ChooseLanguagePopUp* owner = &popup;
  frame.close.button->onClick.Add([owner] { owner->ClosePopUp(); });

  Node& contan = frame.card->AddChild("contan");
  // The container's origin is the top edge of the first line; rows are placed downwards from it.
  contan.SetLocalPosition({0, size.y / 2 - 250, -1});
  popup.contan = &contan;
  popup.itemLanguage = [](Node& parent, int index) -> ChooseLanguageItemView& {
    Node& row = parent.AddChild("itemLanguage");
    const int column = index % kColumns, line = index / kColumns;
    row.SetLocalPosition({(static_cast<float>(column) - 0.5f) * kColumnPitch,
                          -ChooseLanguageItemView::kHeight / 2 - static_cast<float>(line) * kRowPitch, 0});
    return ChooseLanguageItemView::Build(row);
  };
}

}  // namespace Vellora::KeyRush

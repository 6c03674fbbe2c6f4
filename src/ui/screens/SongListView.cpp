/*
 * Shows the songs as scrolling lists of rows, and lets the player play, unlock, favourite, replay
 * or delete them. The panel's controller keeps the chosen tab and the search, sort and filter in
 * an engine service, so they outlive the panel. Changing them leads to SongListView::Refresh,
 * which collects the tab's songs, passes their keys through ApplyQuery and has the ScrollList bind
 * the result. Binding calls SongItemView::SetSong, and a row can be bound again to a different
 * song, so its whole look is rebuilt there: lock state and details first, then records.
 */
#include "ui/screens/SongListView.h"

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "app/ads/AdHelper.h"
#include "app/analytics/AnalyticsHelper.h"
#include "app/bus/MessageBus.h"
#include "app/data/GameManager.h"
#include "app/data/Localization.h"
#include "platform/core/Engine.h"
#include "platform/core/Node.h"
#include "platform/core/WallClock.h"
#include "platform/render/Label.h"
#include "platform/render/Sprite.h"
#include "platform/scene/Physics2D.h"
#include "platform/storage/Preferences.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollList.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/TextInput.h"
#include "profile/highscore/HighScoreManager.h"
#include "profile/highscore/LocalTopScores.h"
#include "profile/profile/ProfileHelper.h"
#include "song/import/ImportLibrary.h"
#include "ui/navigation/GroupHomeSceneManager.h"
#include "ui/popups/buy/BuySongPopUp.h"
#include "ui/navigation/NavigationHooks.h"
#include "ui/screens/ImportPathBar.h"
#include "ui/screens/LocalizedLabel.h"
#include "ui/screens/SongFacts.h"
#include "ui/screens/UiKit.h"

namespace Vellora::KeyRush {
namespace {

using platform::Color;
using platform::Node;
using platform::Vec2;
using platform::Vec3;
using Utils::ProfileHelper;
using Utils::SongManager;

// Holds the ID of the song played last. ConfirmDelete removes the key along with its song, and
// ShowLastPlayed takes a missing key to mean there is nothing to replay.
constexpr const char* kLastSongPreference = "LastSongIDPlayed";
constexpr float kNameWidth = 520;
constexpr float kRightX = 400;
// A 170 wide tag centred here covers 120 to 290, which leaves 25 before the Play button's left
// edge at 315.
constexpr float kPriceBesidePlayX = 205;
// Measured from the card's left edge, so the disc and the text follow when kWidth changes. The
// ring around the disc has a radius of 50, so text starting 70 from its centre stays 20 clear.
constexpr float kDiscX = -SongItemView::kWidth / 2 + 68;
constexpr float kTextX = kDiscX + 70;
constexpr float kRecordsY = -56;
constexpr Color kSlotOff = Color::Rgb(0x4b3f8f);
constexpr Color kPlayFace = Color::Rgb(0x1fa9dc);
constexpr Color kDeleteFace = Color::Rgb(0xd9485f);
constexpr Color kFreeTag = Color::Rgb(0x1f9d5c);
constexpr float kDetailsY = kRecordsY - 6;
constexpr float kDetailsWidth = 610;
// Beside the practice and watch entries under Play.
constexpr float kDetailsBesideEntries = 340;
constexpr float kPlayHeight = 84;
constexpr float kEntryHeight = 34;
// The Play button is 84 high and ends at -42. Entries 34 high around -67 begin at -50, so 8 units
// stay free between them.
constexpr float kEntriesY = -67;
// The 150 wide practice entry covers 187 to 337 and the 140 wide watch entry 343 to 483, 6 apart.
constexpr float kPracticeX = 262, kWatchX = 413;
// The details make room for the plays-left label when it shows.
constexpr float kDetailsAfterTries = 232;
// Difficulty badge colours: easy, medium, hard.
constexpr Color kEasy = Color::Rgb(0x1f9d5c);
constexpr Color kMedium = Color::Rgb(0xc77a1e);
constexpr Color kHard = Color::Rgb(0xc2335f);
// Both limits belong to the harder class: 3.5 is already medium and 6 already hard.
constexpr double kMediumFrom = 3.5, kHardFrom = 6;

// The tab chosen last, and the search, sort and filter, for as long as the game runs.
struct SongListTabMemory {
  SongListType tab = SongListType::Normal;
  SongQuery query;
};
// Yields the same object on each call, so the controller's static Query and the views read one
// shared state.
SongListTabMemory& TabMemory() { return platform::Engine::Current().Service<SongListTabMemory>(); }

// Null while there is no game manager or no catalogue; callers must test for it. The pointer does
// not own the catalogue, so it should not be kept beyond the call that asked.
const StoreDataModel* Catalogue() {
  if (!GameManager::HasInstance()) return nullptr;
  return GameManager::Instance().StoreData().get();
}

// Skips null nodes and nodes already in the wanted state, so callers can set the same state on
// every refresh. It compares the node's own flag, not whether its parents are shown.
void SetActive(Node* n, bool on) {
  if (n && n->activeSelf() != on) n->SetActive(on);
}

platform::Label* CaptionOf(Node& pill) {
  Node* caption = pill.Find("Caption");
  return caption ? caption->GetComponent<platform::Label>() : nullptr;
}

// A node that is hit and clicked as a whole: the price tag, the heart.
platform::Button& MakeClickable(Node& n, Vec2 size) {
  // The collider gives the node its hit area and the button its click, so both sit on the same
  // node.
  n.AddComponent<platform::BoxCollider2D>().SetSize(size);
  auto& button = n.AddComponent<platform::Button>();
  button.SetPressedScale(0.94f);
  return button;
}

// Three slots of one picture: filled ones first.
void BuildSlots(Node& group, bool crowns, std::array<Node*, 3>& on, std::array<Node*, 3>& off) {
  for (int i = 0; i < 3; ++i) {
    const Vec3 at{static_cast<float>(i) * 42, 0, 0};
    // The filled and the empty picture of a slot share one place, 42 apart from the next slot, and
    // FillSlots shows one of the two.
    on[i] = crowns ? &UiKit::CrownIcon(group, at, 36, UiPalette::kGold) : &UiKit::StarIcon(group, at, 36);
    off[i] = crowns ? &UiKit::CrownIcon(group, at, 36, kSlotOff) : &UiKit::StarIcon(group, at, 36, kSlotOff);
  }
}

// Counts outside 0 to 3 do no harm: 2 lights the first two slots, 5 lights all three and a
// negative count lights none.
void FillSlots(const std::array<Node*, 3>& on, const std::array<Node*, 3>& off, int filled) {
  for (int i = 0; i < 3; ++i) {
    SetActive(on[i], i < filled);
    SetActive(off[i], i >= filled);
  }
}

// "59:59" under an hour, else "1:59:59".
std::string Clock(int seconds) {
  // Time that has already run out reads 00:00. 3599 seconds give 59:59, and 3600 give 1:00:00.
  seconds = std::max(seconds, 0);
  char text[32];
  if (seconds >= 3600)
    std::snprintf(text, sizeof text, "%d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
  else
    std::snprintf(text, sizeof text, "%02d:%02d", seconds / 60, seconds % 60);
  return text;
}

// "2027-01-02" in local time.
std::string LocalDate(int64_t unixSeconds) {
  // std::tm counts years from 1900 and months from 0, hence the two corrections below.
  const std::tm t = platform::WallClock::Local(platform::WallClock::TimePoint(std::chrono::seconds(unixSeconds)));
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
  return text;
}

std::string OneDecimal(double value) {
  char text[16];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// The mode lives in the session, not in the call that starts a song, so it has to be set before
// TryToPlay.
void SetEndless(bool endless) { GameManager::Instance().SessionData().endless = endless; }

void PlayFromList(SongItemView& row) { SongManager::Instance().TryToPlay(row.Song(), SongItemView::kPlace); }

}  // namespace

// ---- row ----

SongItemView& SongItemView::Build(Node& row) {
  const Utils::Localization& texts = Utils::Localization::Instance();
  // The click handlers below capture this reference. It names the component itself and not a
  // local, and the buttons are part of the same row, so it stays valid while they can be clicked.
  SongItemView& view = row.AddComponent<SongItemView>();
  Node& content = row.AddChild("Content");
  // In front of the list's own hit box, so that the row's buttons take the taps and the list
  // the drags.
  content.SetLocalPosition({0, 0, -4});
  view.content = &content;
  UiKit::Box(content, "Card", {0, 0, 3}, {kWidth, kHeight}, UiPalette::kCardRaised, 30);
  UiKit::Box(content, "CardLight", {0, kHeight / 2 - 4, 2.9f}, {kWidth - 60, 4}, Color{1, 1, 1, 0.08f}, 2);

  Node& free = content.AddChild("freeIcon");
  free.SetLocalPosition({kDiscX, 0, 2.7f});
  free.AddComponent<platform::Sprite>(Vec2{100, 100}, UiPalette::kGreen, 50);
  Node& premium = content.AddChild("premiumIcon");
  premium.SetLocalPosition({kDiscX, 0, 2.7f});
  premium.AddComponent<platform::Sprite>(Vec2{100, 100}, UiPalette::kGold, 50);
  // Lies in front of the free and premium circles. They are 100 wide and the disc 86, so 7 units
  // of green or gold show as a ring.
  UiKit::Box(content, "Disc", {kDiscX, 0, 2.5f}, {86, 86}, Color::Rgb(0x15122f), 43);
  view.freeIcon = &free;
  view.premiumIcon = &premium;
  view.lbNumber = &UiKit::Text(content, "lbNumber", {kDiscX, 1, 2}, "", 40, UiPalette::kText, true);

  Node& lock = content.AddChild("levelLockIcon");
  lock.SetLocalPosition({kDiscX + 34, -32, 1});
  lock.AddComponent<platform::Sprite>(Vec2{54, 54}, Color::Rgb(0x15122f), 27);
  UiKit::LockIcon(lock, {0, 2, -0.2f}, 38);
  view.levelLockIcon = &lock;

  // The hot and new banners share one place. A song has a single type, so SetSong shows at most
  // one of them.
  view.hotBanner = &UiKit::Pill(content, "Hot", {kDiscX, 70, 0.9f}, {104, 38}, UiPalette::kOrange,
                                texts.Get("songlist_hot"), 26);
  view.newBanner = &UiKit::Pill(content, "New", {kDiscX, 70, 0.9f}, {104, 38}, UiPalette::kGreen,
                                texts.Get("songlist_new"), 26);
  for (Node* banner : {view.hotBanner, view.newBanner})
    if (platform::Label* caption = CaptionOf(*banner))
      UiKit::Localize(*caption, banner == view.hotBanner ? "songlist_hot" : "songlist_new").FitWithin(88, 16);

  view.lbName =
      &UiKit::Text(content, "lbName", {kTextX, 36, 2}, "", 44, UiPalette::kText, true, platform::TextAlign::Left);
  view.lbAuthor = &UiKit::Text(content, "lbAuthor", {kTextX, -12, 2}, "", 32, UiPalette::kTextDim, false,
                               platform::TextAlign::Left);

  // Best result and the heart: shown together.
  Node& records = content.AddChild("records");
  records.SetLocalPosition({kTextX + 18, kRecordsY, 2});
  Node& stars = records.AddChild("Stars");
  BuildSlots(stars, false, view.starsOn, view.starsOff);
  Node& crowns = records.AddChild("Crowns");
  BuildSlots(crowns, true, view.crownsOn, view.crownsOff);
  view.records = &records;
  view.starGroup = &stars;
  view.crownGroup = &crowns;
  Node& heart = records.AddChild("favoriteButton");
  heart.SetLocalPosition({150, 2, 0});
  // Two hearts in the same place, one recoloured as the empty state. ShowFavorite switches between
  // them.
  view.favoriteOn = &UiKit::HeartIcon(heart, {0, 0, -0.1f}, 44);
  view.favoriteOff = &UiKit::HeartIcon(heart, {0, 0, -0.1f}, 44);
  UiKit::SetSpritesColor(*view.favoriteOff, kSlotOff);
  MakeClickable(heart, {84, 76}).onClick.Add([&view] { view.OnSongFavoriteItemClicked(); });
  view.favoriteButton = &heart;

  view.lbTries = &UiKit::Text(content, "lbTries", {kTextX + 228, kRecordsY, 2}, "", 28, UiPalette::kAccent, true,
                              platform::TextAlign::Left);

  // Starts at the same x as the plays-left label. RefreshDetails moves it aside when that label
  // shows.
  view.lbDetails = &UiKit::Text(content, "lbDetails", {kTextX + 228, kDetailsY, 2}, "", 24, UiPalette::kTextDim, false,
                                platform::TextAlign::Left);
  view.difficultyBadge = &UiKit::Pill(content, "Difficulty", {kDiscX, -66, 0.9f}, {92, 36}, kEasy, "", 24);
  view.lbDifficulty = CaptionOf(*view.difficultyBadge);

  // The veil's depth of 1.5 puts it over the name, author and records at 2, but behind the
  // buttons, price tag and level text at 1, which stay clear on a locked row.
  view.lockBackground =
      &UiKit::Box(content, "lockBackground", {0, 0, 1.5f}, {kWidth, kHeight}, UiPalette::kLock, 30).node();

  view.lbLevelRequirement = &UiKit::Text(content, "lbLevelRequirement", {kRightX - 60, 0, 1}, "", 32, UiPalette::kText);
  view.lbLevelRequirement->SetMaxWidth(300);

  UiButton play = UiKit::MakeButton(content, "playButton", {kRightX, 0, 1}, {170, kPlayHeight}, kPlayFace,
                                    texts.Get("btn_play"), 38);
  if (play.label) UiKit::Localize(*play.label, "btn_play");
  play.button->onClick.Add([&view] { view.OnSongItemClicked(); });
  view.playButton = play.node;
  UiButton video =
      UiKit::MakeButton(content, "watchVideoButton", {kRightX, 0, 1}, {170, kPlayHeight}, UiPalette::kOrange, "");
  UiKit::PlayIcon(*video.node, {4, 0, 0}, 48, UiPalette::kText);
  video.button->onClick.Add([&view] { view.OnSongBuyItemClicked(); });
  video.button->SetPaid(true);
  view.watchVideoButton = video.node;

  // Under Play: the song as practice, and its kept run to watch.
  UiButton practise = UiKit::MakeLocalButton(content, "practiceButton", {kPracticeX, kEntriesY, 1}, {150, kEntryHeight},
                                             UiPalette::kOrange, "practice_title", 22);
  practise.label->SetMaxWidth(140);
  practise.button->onClick.Add([&view] { view.Practise(); });
  view.practiceButton = practise.node;
  UiButton watch = UiKit::MakeLocalButton(content, "watchButton", {kWatchX, kEntriesY, 1}, {140, kEntryHeight},
                                          kPlayFace, "watch_replay", 22);
  watch.label->SetMaxWidth(130);
  watch.button->onClick.Add([&view] { view.Watch(); });
  view.watchButton = watch.node;

  Node& price = content.AddChild("priceTag");
  price.SetLocalPosition({kRightX, 0, 1});
  price.AddComponent<platform::Sprite>(Vec2{170, 76}, Color::Rgb(0x3a2a12), 38);
  UiKit::Box(price, "Rim", {0, 0, 0.2f}, {174, 80}, Color::Rgb(0xffc845, 0.6f), 40);
  // The tag carries both pictures, a diamond and a video sign; RefreshLockStatus picks one by the
  // sign of the price, or neither for a song that is owned.
  view.priceIcon = &UiKit::DiamondIcon(price, {-50, 0, -0.2f}, 44);
  view.priceVideoIcon = &UiKit::PlayIcon(price, {-44, 0, -0.2f}, 34, UiPalette::kOrange);
  view.lbPrice = &UiKit::Text(price, "lbPrice", {22, 1, -0.5f}, "", 34, UiPalette::kGold, true);
  // A bought song keeps its tag as a mark: only a song still to unlock is bought by it.
  MakeClickable(price, {170, 76}).onClick.Add([&view] {
    if (view.NeedsUnlock()) view.OnSongBuyItemClicked();
  });
  view.priceTag = &price;

  Node& freeTag = UiKit::Pill(content, "freeTag", {kPriceBesidePlayX, 0, 1}, {170, 76}, kFreeTag, "", 26);
  view.freeTag = &freeTag;
  view.freeTagFace = freeTag.GetComponent<platform::Sprite>();
  view.lbFreeTime = CaptionOf(freeTag);
  if (view.lbFreeTime) view.lbFreeTime->SetMaxWidth(150);

  UiButton remove = UiKit::MakeButton(content, "deleteButton", {kPriceBesidePlayX, 0, 1}, {96, 96}, kDeleteFace, "");
  UiKit::Box(*remove.node, "Bar", {0, 0, -0.5f}, {44, 10}, UiPalette::kText, 5);
  remove.button->onClick.Add([&view] { view.AskDelete(); });
  view.deleteButton = remove.node;
  // The question covers the whole row but its disc until the player answers: the question on the
  // left, then the two answers side by side with room between them.
  constexpr float kConfirmLeft = kDiscX + 60, kConfirmRight = kWidth / 2 - 10;
  constexpr float kConfirmHalf = (kConfirmRight - kConfirmLeft) / 2;
  constexpr Vec2 kAnswer{190, 90};
  Node& confirm = content.AddChild("deleteConfirm");
  confirm.SetLocalPosition({(kConfirmLeft + kConfirmRight) / 2, 0, 0.5f});
  UiKit::Box(confirm, "Plate", {0, 0, 0}, {kConfirmRight - kConfirmLeft, kHeight - 20}, Color::Rgb(0x2a1f55), 24);
  // Placed from the plate's right edge: a margin of 20, Keep, a gap of 20, then Delete. With
  // answers 190 wide, Keep's centre is 115 from the edge and Delete's another 210 to the left.
  const float keepX = kConfirmHalf - 20 - kAnswer.x / 2, deleteX = keepX - kAnswer.x - 20;
  // What remains for the question once two answers, the gaps beside them and the margins are taken
  // off, 460 in total. A plate 900 wide would leave 440.
  const float questionWidth = deleteX - kAnswer.x / 2 - 20 - (20 - kConfirmHalf);
  platform::Label& question = UiKit::LocalText(confirm, "lbQuestion", {20 - kConfirmHalf + questionWidth / 2, 0, -0.5f},
                                               "songlist_delete_question", 34, UiPalette::kText, true);
  question.SetMaxWidth(questionWidth);
  UiButton yes = UiKit::MakeButton(confirm, "btnDelete", {deleteX, 0, -0.5f}, kAnswer, kDeleteFace, texts.Get("btn_delete"), 32);
  if (yes.label) UiKit::Localize(*yes.label, "btn_delete");
  yes.button->onClick.Add([&view] { view.ConfirmDelete(); });
  UiButton no = UiKit::MakeButton(confirm, "btnKeep", {keepX, 0, -0.5f}, kAnswer, kPlayFace, texts.Get("btn_keep"), 32);
  if (no.label) UiKit::Localize(*no.label, "btn_keep");
  no.button->onClick.Add([&view] { view.CancelDelete(); });
  view.deleteConfirm = &confirm;
  confirm.SetActive(false);
  remove.node->SetActive(false);
  return view;
}

// Works for imported songs; a catalogue song has nothing to delete. The delete button hides while
// the question is open and comes back if the player keeps the song.
void SongItemView::AskDelete() {
  if (!imported_) return;
  SetActive(deleteConfirm, true);
  SetActive(deleteButton, false);
}

void SongItemView::CancelDelete() {
  SetActive(deleteConfirm, false);
  SetActive(deleteButton, imported_);
}

// The last-played mark goes first, then the song, then the list is told. onDeleted comes last
// because it refreshes the list and may bind this row to another song, so nothing may rely on the
// row after it.
void SongItemView::ConfirmDelete() {
  SetActive(deleteConfirm, false);
  if (!imported_ || !song_) return;
  // A deleted song cannot be replayed: forget it rather than let "Last played" fall back to another.
  platform::Preferences& prefs = platform::Engine::Current().preferences();
  // HasKey is checked first; otherwise a missing key would read as 0 and could match a song with
  // that ID.
  if (prefs.HasKey(kLastSongPreference) && prefs.GetInt(kLastSongPreference, 0) == song_->ID)
    prefs.DeleteKey(kLastSongPreference);
  Import::ImportLibrary::Instance().Delete(song_->storeID);
  if (onDeleted) onDeleted(*this);
}

// Points the row at another song, or at none: null hides the content but leaves the row's space,
// which is how the padding slot at a list's end looks.
void SongItemView::SetSong(const SongPtr& song, int index) {
  song_ = song;
  SetActive(content, song != nullptr);
  imported_ = song && Import::ImportLibrary::Instance().Find(song->storeID) != nullptr;
  // Closed on every bind, so a question asked about the previous song does not stay open over this
  // one.
  SetActive(deleteConfirm, false);
  SetActive(deleteButton, imported_);
  if (!song) return;
  lbNumber->SetText(std::to_string(index + 1));
  lbName->SetText(song->name);
  // Fitted anew from 44 each time, because the row may have been shrunk for a longer name before.
  lbName->SetFontSize(UiKit::FitFontSize(song->name, kNameWidth, 44, true));
  lbAuthor->SetText(song->author);
  lbAuthor->SetFontSize(UiKit::FitFontSize(song->author, kNameWidth, 32, false));
  SetActive(hotBanner, song->type == SongItemType::Hot);
  SetActive(newBanner, song->type == SongItemType::New);
  // The order matters: RefreshRecords looks at whether the lock veil is showing, which
  // RefreshLockStatus decides.
  RefreshLockStatus();
  RefreshRecords();
}

// Sets what the row shows from one LockState answer and the price. A positive price is in
// diamonds, 0 means free but perhaps bound to a level, and a negative price is paid by video, its
// size being the number of plays granted. Later steps read the active flags set by earlier ones,
// so the order has to be kept.
void SongItemView::RefreshLockStatus() {
  if (!song_) return;
  const SongDataModel& song = *song_;
  state_ = SongManager::Instance().LockState(song);
  const int p = song.pricePrimary;
  const bool levelLocked = state_.levelLocked, needsUnlock = state_.needsUnlock;
  const bool hasTries = state_.hasTries, inFreePeriod = state_.inFreePeriod;
  freeSeconds_ = inFreePeriod ? static_cast<float>(state_.freeSecondsRemaining) : 0;
  // No remaining time equals -1, so ShowFreeTime writes the text again even if the seconds match
  // those of the previous song.
  freeSecondsText_ = -1;

  SetActive(freeIcon, p == 0 && !levelLocked);
  SetActive(levelLockIcon, p == 0 && levelLocked);
  SetActive(premiumIcon, p != 0);
  ShowPremiumPicture(song);
  SetActive(playButton, state_.canPlay);
  const NavigationHooks& hooks = NavigationHooks::Instance();
  // A song with plays left shows them where the entries' room would be.
  const bool roomForEntries = !hasTries;
  SetActive(practiceButton, roomForEntries && state_.canPlay && hooks.practiseSong != nullptr);
  SetActive(watchButton, roomForEntries && state_.canPlay && hooks.canWatch && hooks.canWatch(song.storeID));
  // The veil covers a song that cannot be played right now. Songs paid by video are left out; they
  // stay bright and keep their records.
  SetActive(lockBackground, needsUnlock && !inFreePeriod && !hasTries && p >= 0);
  SetActive(records, !needsUnlock || p < 0);
  SetActive(&lbLevelRequirement->node(), levelLocked);
  SetActive(priceTag, p != 0 && !inFreePeriod);
  SetActive(watchVideoButton, p < 0 && !state_.bought && !hasTries);
  SetActive(freeTag, inFreePeriod);
  SetActive(&lbTries->node(), hasTries);
  if (hasTries)
    lbTries->SetText(FormatText(Utils::Localization::Instance().Get("songlist_tries"),
                                std::to_string(SongManager::Instance().PlayTimesRemaining(song))));
  ShowFreeTime();

  // The tag stands beside the play or video button when there is one, else in its place.
  const bool buttonShown = playButton->activeSelf() || watchVideoButton->activeSelf();
  // Relies on the two buttons having been set above. Without either, the tag moves from 205 to
  // their place at 400.
  priceTag->SetLocalPosition({buttonShown ? kPriceBesidePlayX : kRightX, 0, 1});
  // Diamonds for a premium song; for a video song, the plays one video grants.
  // A song bought with diamonds shows it is the player's own in place of its price.
  const bool owned = p > 0 && state_.bought;
  SetActive(priceIcon, p > 0 && !owned);
  SetActive(priceVideoIcon, p < 0);
  // Centres the owned text, which has no picture beside it; otherwise it shifts right to clear the
  // diamond or the smaller video sign.
  lbPrice->node().SetLocalPosition({owned ? 0.f : p > 0 ? 22.f : 14.f, 1, -0.5f});
  if (owned)
    lbPrice->SetText(Utils::Localization::Instance().Get("songlist_owned"));
  else if (p != 0)
    lbPrice->SetText("x " + std::to_string(p > 0 ? p : -p));
  if (needsUnlock && !inFreePeriod && !hasTries) {
    if (p == 0) {
      // The text with this key marks the level's place with a dash. A text such as "Reach level -"
      // becomes "Reach level 12" for a song unlocked at 12.
      std::string text = Utils::Localization::Instance().Get("270");
      const std::string level = std::to_string(song.LvToUnlock);
      // The search goes on behind the inserted number, so the replacement itself is not searched
      // again.
      for (size_t at = text.find('-'); at != std::string::npos; at = text.find('-', at + level.size()))
        text.replace(at, 1, level);
      lbLevelRequirement->SetText(text);
    } else if (p < 0) {
      Utils::AnalyticsHelper::Instance().LogRewardVideoButtonShown("SongItem", song.storeID);
    }
  }
  // The heart belongs to the records group, so it is set under the same condition that shows the
  // group.
  if (!needsUnlock || p < 0) ShowFavorite(SongManager::Instance().IsFavorite(song));
  // The details share their line with the entries.
  RefreshDetails();
}

// Shows the best result as crowns once there is at least one, else as stars. With 3 stars and 1
// crown the row shows one gold crown and two dull ones. Without a score manager both counts stay
// 0.
void SongItemView::RefreshRecords() {
  if (!song_) return;
  int stars = 0, crowns = 0;
  if (Utils::HighScoreManager::HasInstance()) {
    const Utils::HighScoreManager& scores = Utils::HighScoreManager::Instance();
    stars = scores.GetHighScore(song_->storeID, Utils::ScoreType::Star);
    crowns = scores.GetHighScore(song_->storeID, Utils::ScoreType::Crown);
  }
  // A veiled song shows neither group. This reads the veil as RefreshLockStatus left it.
  const bool hidden = lockBackground && lockBackground->activeSelf() && song_->pricePrimary >= 0;
  SetActive(starGroup, !hidden && crowns <= 0);
  SetActive(crownGroup, !hidden && crowns > 0);
  FillSlots(starsOn, starsOff, stars);
  FillSlots(crownsOn, crownsOff, crowns);
}

// Fills the difficulty badge and the details line, then fits the line to the room its neighbours
// leave. It reads whether the plays-left label and the entries are active, so it has to run after
// they have been set.
void SongItemView::RefreshDetails() {
  if (!song_ || !lbDetails) return;
  const Utils::Localization& texts = Utils::Localization::Instance();
  const SongFacts& facts = FactsOf(*song_);
  SetActive(difficultyBadge, facts.known);
  if (facts.known && lbDifficulty) {
    const double value = facts.difficulty.value;
    lbDifficulty->SetText(OneDecimal(value));
    if (auto* face = difficultyBadge->GetComponent<platform::Sprite>())
      face->SetColor(value >= kHardFrom ? kHard : value >= kMediumFrom ? kMedium : kEasy);
  }
  // The line grows from up to two parts: length and tempo if the notes could be read, and the best
  // score if there is one. The separator goes in only when both are there.
  std::string text = facts.known ? FormatText(texts.Get("songlist_details"),
                                              std::vector<std::string>{SongLength(facts.seconds), std::to_string(facts.tempo)})
                                 : std::string();
  const int best =
      Utils::HighScoreManager::HasInstance()
          ? Utils::HighScoreManager::Instance().GetHighScore(song_->storeID, Utils::ScoreType::Score)
          : 0;
  if (best > 0) {
    std::string bestText = FormatText(texts.Get("songlist_details_best"), std::to_string(best));
    // The date is known for runs finished since this device kept them.
    const auto& top = Utils::LocalTopScores::Instance().Top(song_->storeID);
    // The stored best may stem from a run the local list does not hold, so the date is added only
    // when the list's top score equals it.
    if (!top.empty() && top.front().score == best) bestText += " (" + LocalDate(top.front().date) + ")";
    text += (text.empty() ? "" : " · ") + bestText;
  }
  lbDetails->SetText(text);
  const bool triesShown = lbTries && lbTries->node().activeSelf();
  const bool entriesShown = (practiceButton && practiceButton->activeSelf()) || (watchButton && watchButton->activeSelf());
  // With the plays-left label showing, the details start 232 further right and lose the same width
  // below: 610 becomes 378.
  const float x = kTextX + 228 + (triesShown ? kDetailsAfterTries : 0);
  if (entriesShown) {
    // Beside the entries the details may take two lines.
    lbDetails->node().SetLocalPosition({x, kDetailsY + 4, 2});
    lbDetails->SetMaxWidth(kDetailsBesideEntries);
    // Two lines of 340 make 680. The 40 taken off allow for a first line that breaks at a word
    // before it is full.
    lbDetails->SetFontSize(UiKit::FitFontSize(text, 2 * kDetailsBesideEntries - 40, 22, false));
    return;
  }
  lbDetails->node().SetLocalPosition({x, kDetailsY, 2});
  // Takes back the 340 limit the other branch may have set on this row earlier.
  lbDetails->SetMaxWidth(0);
  lbDetails->SetFontSize(UiKit::FitFontSize(text, kDetailsWidth - (triesShown ? kDetailsAfterTries : 0), 24, false));
}

void SongItemView::ShowFavorite(bool on) {
  favoriteShown_ = on;
  SetActive(favoriteOn, on);
  SetActive(favoriteOff, !on);
}

// Shows the time left in the free period. It is called every frame from Update, so it compares
// whole seconds and touches the label only when they change or after RefreshLockStatus has reset
// them.
void SongItemView::ShowFreeTime() {
  expiringSoon_ = state_.inFreePeriod && freeSeconds_ < kExpiringSoonSeconds;
  if (!state_.inFreePeriod || !lbFreeTime) return;
  // The text changes once a second, not every frame.
  const int whole = static_cast<int>(std::ceil(freeSeconds_));
  if (whole == freeSecondsText_) return;
  freeSecondsText_ = whole;
  lbFreeTime->SetText(FormatText(Utils::Localization::Instance().Get("songlist_free_today"), Clock(whole)));
  // Coloured along with the text, so the tag turns orange at a change of second once the time
  // falls under kExpiringSoonSeconds.
  if (freeTagFace) freeTagFace->SetColor(expiringSoon_ ? UiPalette::kOrange : kFreeTag);
}

void SongItemView::Update() {
  if (!song_ || !state_.inFreePeriod) return;
  // Counts down by itself between refreshes instead of asking the song manager each frame.
  // Unscaled time keeps it going while the game's time scale is zero.
  freeSeconds_ -= platform::Engine::Current().time().unscaledDeltaTime();
  if (freeSeconds_ < 0) {
    // The free period is over: the row locks again (or, bought meanwhile, stays open).
    RefreshLockStatus();
    RefreshRecords();
    return;
  }
  ShowFreeTime();
}

// The mode is stored first, so both ways on see it: a screen that set onSelect decides for itself
// what follows, and without one the song starts from here.
void SongItemView::Select(bool endless) {
  if (!song_) return;
  SetEndless(endless);
  if (onSelect)
    onSelect(*this);
  else
    PlayFromList(*this);
}

void SongItemView::OnSongItemClicked() { Select(false); }

void SongItemView::PlayEndless() { Select(true); }

void SongItemView::BuySong() {
  if (!song_) return;
  const SongPtr song = song_;
  // The answer comes later, when the row may be gone or bound to another song. The weak reference
  // covers the first case and the comparison with song the second; the song itself is kept alive
  // by the copied pointer.
  platform::WeakRef<SongItemView> self(this);
  AskToBuySong(song, kBuyPlace, [self, song] {
    if (SongItemView* row = self.get(); row && row->Song() == song) {
      row->RefreshLockStatus();
      row->RefreshRecords();
    }
    // A song paid by video goes straight into play once granted, even if the row has gone. A song
    // bought with diamonds just unlocks and waits for the player.
    if (song->pricePrimary < 0) {
      SetEndless(false);
      SongManager::Instance().TryToPlay(song, kBuyPlace);
    }
  });
}

void SongItemView::PlayAfterVideo(const std::string& place) {
  Utils::AdHelper* ads = Utils::AdHelper::Instance();
  if (!ads || !song_) return;
  // The callback keeps its own copies of song and place, because the row may show something else
  // when the video ends. The mode is set inside it, right before the start.
  ads->ShowRewardVideo(Utils::RewardType::Custom, [song = song_, place] {
    SetEndless(false);
    SongManager::Instance().TryToPlay(song, place);
  });
}

void SongItemView::WatchAdsToPlay() { PlayAfterVideo(kPlace); }

void SongItemView::PlayAds() { PlayAfterVideo(kHomePlace); }

void SongItemView::Practise() {
  // The hook is optional: with none set nothing happens, and RefreshLockStatus hides the button as
  // well. The lock state is tested again here because other code can call this without the button.
  if (const auto& hook = NavigationHooks::Instance().practiseSong; song_ && hook && state_.canPlay) hook(song_);
}

void SongItemView::Watch() {
  if (const auto& hook = NavigationHooks::Instance().watchSong; song_ && hook) hook(song_);
}

void SongItemView::PlaySong() {
  if (song_) SongManager::Instance().TryToPlay(song_, kHomePlace);
}

void SongItemView::FavoriteSongClick() {
  if (!song_) return;
  SongManager& songs = SongManager::Instance();
  songs.SetFavorite(song_, !songs.IsFavorite(song_));
  // Reads the state back from the manager instead of assuming the change took, so the heart shows
  // what is really stored.
  ShowFavorite(songs.IsFavorite(song_));
}

void SongItemView::OnSongFavoriteItemClicked() {
  if (!song_) return;
  FavoriteSongClick();
  // Logged after the switch, so favoriteShown_ already holds the new state.
  Utils::AnalyticsHelper::Instance().LogFavorite(song_->name, favoriteShown_);
}

// ---- list ----

SongListView& SongListView::Build(Node& parent, SongListType type, Vec3 position, Vec2 size) {
  Node& n = parent.AddChild(type == SongListType::Normal     ? "NormalList"
                            : type == SongListType::Premium  ? "PremiumList"
                            : type == SongListType::Favorite ? "FavoriteList"
                                                             : "MySongsList");
  n.SetLocalPosition(position);
  auto& list = n.AddComponent<platform::ScrollList>();
  list.SetViewportSize(size);
  list.SetRowHeight(SongItemView::kHeight);
  list.SetSpacing(kRowSpacing);
  // The builder makes a row's nodes and the binder below fills them with a song. Anything that
  // depends on the song belongs in the binder's path, since a built row can serve several songs.
  list.SetRowBuilder([](Node& row) { SongItemView::Build(row); });
  SongListView& view = n.AddComponent<SongListView>();
  view.type = type;
  view.list = &list;
  list.SetRowBinder([&view](Node& row, int index) {
    auto* item = row.GetComponent<SongItemView>();
    if (!item || index < 0) return;
    // An index past the last song is the blank slot SlotCount adds; it is bound to null and so
    // shows nothing.
    const bool padding = index >= static_cast<int>(view.songs_.size());
    item->SetSong(padding ? nullptr : view.songs_[static_cast<size_t>(index)], index);
    item->onDeleted = [&view](SongItemView&) { view.Refresh(); };
  });
  if (type == SongListType::Favorite || type == SongListType::MySongs) {
    platform::Label& empty =
        UiKit::LocalText(n, "EmptyMessage", {0, 120, -1},
                         type == SongListType::Favorite ? "songlist_no_favorites" : "songlist_no_my_songs", 44,
                         UiPalette::kTextDim);
    empty.SetMaxWidth(760);
    view.emptyMessage = &empty.node();
    view.emptyMessage->SetActive(false);
  }
  // Places the bar 70 above the viewport's bottom edge: for a height of 1000 that is y -430.
  if (type == SongListType::MySongs) BuildImportPathBar(n, -size.y / 2 + 70);
  platform::Label& noMatch =
      UiKit::LocalText(n, "NoMatchMessage", {0, 120, -1}, "songlist_no_match", 44, UiPalette::kTextDim);
  noMatch.SetMaxWidth(760);
  view.noMatchMessage = &noMatch.node();
  view.noMatchMessage->SetActive(false);
  return view;
}

void SongItemView::ShowPremiumPicture(const SongDataModel& song) {
  // Runs for free songs too, although their premium icon is hidden, so no picture of an earlier
  // song is left behind.
  auto* sprite = premiumIcon ? premiumIcon->GetComponent<platform::Sprite>() : nullptr;
  if (!sprite) return;
  // The banner picture of the song's ID, else the default: the plain gold disc.
  const std::optional<std::string> banner = UiKit::ShippedPicture(kBannerFolder + std::to_string(song.ID));
  sprite->SetTexture(banner.value_or(""));
  // The sprite's colour tints its picture, so a banner gets plain white and the gold is kept for
  // the bare disc.
  sprite->SetColor(banner ? Color{1, 1, 1, 1} : UiPalette::kGold);
}

// Gathers the tab's songs before search, sort and filter. Without a catalogue the result is empty
// for each tab, the player's own songs included.
std::vector<SongPtr> SongListView::CollectSongs() const {
  const StoreDataModel* store = Catalogue();
  if (!store) return {};
  if (type == SongListType::Normal) return store->listNormalSongs;
  if (type == SongListType::Premium) return store->listPremiumSongs;
  if (type == SongListType::MySongs) return Import::ImportLibrary::Instance().Songs();
  const StringList* favorites = ProfileHelper::HasInstance() ? ProfileHelper::Instance().ListFavoriteSongs() : nullptr;
  if (!favorites) return {};
  // Newest favourite first, the player's own songs among the catalogue's.
  std::vector<SongPtr> out;
  // The stored list grows at its end, so walking it backwards gives the newest first. An ID is
  // looked up in the catalogue, then among the imports, and is left out if neither knows it.
  for (auto id = favorites->rbegin(); id != favorites->rend(); ++id) {
    const StringList one{*id};
    std::vector<SongPtr> found = store->GetSongDataModelByListStoreId(&one);
    if (found.empty())
      if (SongPtr mine = Import::ImportLibrary::Instance().FindSong(*id)) found.push_back(std::move(mine));
    out.insert(out.end(), found.begin(), found.end());
  }
  return out;
}

int SongListView::SlotCount() const {
  // Lists other than Normal get one blank slot at the end: 12 favourites make 13 slots, and index
  // 12 is bound to no song.
  return static_cast<int>(songs_.size()) + (type == SongListType::Normal ? 0 : 1);
}

// Collects what the search, sort and filter look at. FactsOf reads a song's notes the first time
// it is asked, so the first refresh of a long list costs more than later ones.
SongKeys SongListView::KeysOf(const SongDataModel& song) {
  SongKeys keys;
  keys.title = song.name;
  keys.author = song.author;
  keys.difficulty = FactsOf(song).difficulty.value;
  if (Utils::HighScoreManager::HasInstance())
    keys.bestScore = Utils::HighScoreManager::Instance().GetHighScore(song.storeID, Utils::ScoreType::Score);
  keys.lastPlayed = Utils::LocalTopScores::Instance().LastPlayed(song.storeID);
  if (const Import::ImportedSong* imported = Import::ImportLibrary::Instance().Find(song.storeID)) {
    keys.mine = true;
    keys.importedAt = imported->importedAt;
  }
  const Utils::SongLockState state = SongManager::Instance().LockState(song);
  // Owned covers imported songs, bought ones, and free ones whose level has been reached. Plays
  // left or a free period do not count, as those end.
  keys.owned = keys.mine || state.bought || (song.pricePrimary == 0 && !state.levelLocked);
  keys.favorite = SongManager::Instance().IsFavorite(song);
  return keys;
}

// Rebuilds the shown list from its source. It is the one place that writes songs_, so the rows,
// the slot count and the two messages stay in step.
void SongListView::Refresh() {
  const std::vector<SongPtr> all = CollectSongs();
  const SongQuery& query = SongListSceneController::Query();
  std::vector<SongKeys> keys;
  keys.reserve(all.size());
  // A missing song still gets a blank key, because ApplyQuery answers with positions in keys that
  // are then used on all. Skipping one would shift those behind it.
  for (const SongPtr& song : all) keys.push_back(song ? KeysOf(*song) : SongKeys{});
  songs_.clear();
  for (size_t i : ApplyQuery(keys, query)) songs_.push_back(all[i]);
  // The two messages exclude each other: one says the tab has no songs at all, the other that it
  // has some but the query matches none.
  if (emptyMessage) emptyMessage->SetActive(all.empty());
  if (noMatchMessage) noMatchMessage->SetActive(!all.empty() && songs_.empty());
  // Binds every row in view again.
  list->SetItemCount(SlotCount());
}

// Null when the list has no node for that index, so callers must check before using the row.
SongItemView* SongListView::RowView(int index) const {
  Node* row = list ? list->RowNode(index) : nullptr;
  return row ? row->GetComponent<SongItemView>() : nullptr;
}

void SongListView::OnEnable() {
  SongManager::Instance().LoadingSong = false;
  if (type == SongListType::Favorite || type == SongListType::MySongs) return;
  Utils::AnalyticsHelper::Instance().LogOpenScene(type == SongListType::Premium ? "SongList Premium" : "SongList Normal",
                                                  0);
}

// ---- panel ----

SongListType SongListSceneController::CurrentTab() const { return TabMemory().tab; }

namespace {

// The ID the preference names, by default the catalogue's first normal song.
int LastPlayedId(const StoreDataModel& store) {
  // An empty catalogue list, or one that begins with a null entry, makes the fallback 0.
  const int fallback = store.listNormalSongs.empty() || !store.listNormalSongs.front() ? 0 : store.listNormalSongs.front()->ID;
  return platform::Engine::Current().preferences().GetInt(kLastSongPreference, fallback);
}

}  // namespace

// Falls back to the catalogue's first song when the stored ID is not in it, for instance when it
// belongs to an import. Null means there is no catalogue or it is empty.
SongPtr SongListSceneController::LastPlayedCatalogueSong() {
  const StoreDataModel* store = Catalogue();
  if (!store || store->listAllSongs.empty()) return nullptr;
  const int id = LastPlayedId(*store);
  for (const SongPtr& song : store->listAllSongs)
    if (song && song->ID == id) return song;
  return store->listAllSongs.front();
}

// Looks among the player's own songs first and leaves the rest to the catalogue search. That
// search has a fallback, so a result here does not prove that something has been played;
// ShowLastPlayed checks the preference for that.
SongPtr SongListSceneController::LastPlayedSong() {
  const StoreDataModel* store = Catalogue();
  if (store && !store->listAllSongs.empty()) {
    const int id = LastPlayedId(*store);
    for (const SongPtr& song : Import::ImportLibrary::Instance().Songs())
      if (song && song->ID == id) return song;
  }
  return LastPlayedCatalogueSong();
}

void SongListSceneController::BuildMissingParts() {
  // Runs on each opening of the panel, and the test keeps the work to the first time. Otherwise
  // the title would move another 70 to the left with every opening.
  if (!btnReplay && lbLastSong) {
    Node& header = *lbLastSong->node().parent();
    const Vec3 at = lbLastSong->node().localPosition();
    // The title moves left to make room for its replay button.
    lbLastSong->node().SetLocalPosition({at.x - 70, at.y, at.z});
    lbLastSong->SetMaxWidth(760);
    UiButton replay = UiKit::MakeButton(header, "btnReplay", {390, at.y, at.z}, {180, 80}, kPlayFace, "");
    UiKit::PlayIcon(*replay.node, {-48, 0, -0.5f}, 40, UiPalette::kText);
    // One line in every language: the caption shrinks rather than break a word.
    UiKit::LocalText(*replay.node, "Caption", {28, 2, -0.5f}, "btn_play", 34, UiPalette::kText, true)
        .node().GetComponent<LocalizedLabel>()->FitWithin(96, 20);
    replay.button->onClick.Add([this] { ReplayLastSong(); });
    btnReplay = replay.node;
  }
  // The badge sits on the first tab and shows how many premium plays are left; OnEnable fills it
  // in.
  if (!newTriesIndicator && tabs[0]) {
    Node& badge = UiKit::Pill(tabs[0]->node(), "NewTries", {140, 40, -1}, {56, 56}, UiPalette::kPink, "", 28);
    lbNewTries = CaptionOf(badge);
    newTriesIndicator = &badge;
  }
}

void SongListSceneController::OnEnable() {
  // The flag keeps a second OnEnable from subscribing twice, which would refresh the lists twice
  // for one message.
  if (!subscribed_ && Utils::MessageBus::HasInstance()) {
    Utils::MessageBus::Instance().Subscribe(Utils::MessageBusType::UserDataChanged, this,
                                            &SongListSceneController::OnUserDataChanged);
    subscribed_ = true;
  }
  BuildMissingParts();
  // Lets the back key clear a search first: ClearSearch returns true when it had something to
  // clear, and false when the key should do its usual work.
  if (searchField) GroupHomeSceneManager::Instance().songsBackKey = [this] { return ClearSearch(); };
  // The favourites are left out here; ShowTab refreshes whichever list it brings to the front.
  for (SongListView* view : lists)
    if (view && view->type != SongListType::Favorite) view->Refresh();
  ShowTab(CurrentTab());
  ShowLastPlayed();
  const int32_t tries = SongManager::Instance().TotalPremiumTries();
  SetActive(newTriesIndicator, tries > 0);
  if (lbNewTries) lbNewTries->SetText(std::to_string(tries));
}

void SongListSceneController::ShowLastPlayed() {
  // Nothing played yet (or the song played last was deleted): nothing to name or replay.
  const SongPtr last =
      platform::Engine::Current().preferences().HasKey(kLastSongPreference) ? LastPlayedSong() : nullptr;
  if (lbLastSong)
    lbLastSong->SetText(Utils::Localization::Instance().Get("songlist_last_played") + ": " + (last ? last->name : "-"));
  SetActive(btnReplay, last != nullptr);
}

void SongListSceneController::OnDisable() {
  if (subscribed_ && Utils::MessageBus::HasInstance())
    Utils::MessageBus::Instance().Unsubscribe(Utils::MessageBusType::UserDataChanged, this,
                                              &SongListSceneController::OnUserDataChanged);
  // Cleared even if the bus has gone, so the next OnEnable subscribes again.
  subscribed_ = false;
}

void SongListSceneController::OnUserDataChanged(const Utils::MessagePtr&) { RefreshAll(); }

// Watches the import library's revision number, so songs added or removed while the panel is open
// appear without a message. The usual frame costs one comparison.
void SongListSceneController::Update() {
  const uint64_t revision = Import::ImportLibrary::Instance().Revision();
  if (revision == mySongsRevision_) return;
  mySongsRevision_ = revision;
  if (SongListView* view = lists[static_cast<size_t>(SongListType::MySongs)]) view->Refresh();
  ShowLastPlayed();
}

void SongListSceneController::RefreshAll() {
  for (SongListView* view : lists)
    if (view) view->Refresh();
}

void SongListSceneController::ReplayLastSong() {
  if (SongPtr last = LastPlayedSong()) SongManager::Instance().TryToPlay(last, SongItemView::kPlace, "replay");
}

const SongQuery& SongListSceneController::Query() { return TabMemory().query; }

void SongListSceneController::SetSearch(const std::string& text) {
  // Also ends a loop: the field reports its changes to this method, and the text is stored before
  // the field is written, so a report caused by that write finds nothing new. Just the current tab
  // is refreshed; the others follow when ShowTab opens them.
  if (TabMemory().query.search == text) return;
  TabMemory().query.search = text;
  if (searchField && searchField->text() != text) searchField->SetText(text);
  if (SongListView* view = lists[static_cast<size_t>(CurrentTab())]) view->Refresh();
}

void SongListSceneController::SetSort(SongSort sort) {
  // Stored before the label refreshes, because the button's caption is formatted from the current
  // query. SetFilter follows the same order.
  TabMemory().query.sort = sort;
  if (auto* text = lbSort ? lbSort->node().GetComponent<LocalizedLabel>() : nullptr) text->Refresh();
  if (SongListView* view = lists[static_cast<size_t>(CurrentTab())]) view->Refresh();
}

void SongListSceneController::SetFilter(SongFilter filter) {
  TabMemory().query.filter = filter;
  if (auto* text = lbFilter ? lbFilter->node().GetComponent<LocalizedLabel>() : nullptr) text->Refresh();
  if (SongListView* view = lists[static_cast<size_t>(CurrentTab())]) view->Refresh();
}

void SongListSceneController::NextSort() {
  // Steps to the next order and wraps at Count. If Count were 3, the orders would run 0, 1, 2 and
  // back to 0.
  SetSort(static_cast<SongSort>((static_cast<int>(Query().sort) + 1) % static_cast<int>(SongSort::Count)));
}

void SongListSceneController::NextFilter() {
  SetFilter(static_cast<SongFilter>((static_cast<int>(Query().filter) + 1) % static_cast<int>(SongFilter::Count)));
}

bool SongListSceneController::ClearSearch() {
  const bool focused = searchField && searchField->isFocused();
  // A focused but empty field counts as well, so the first back press leaves the field and the
  // next one leaves the panel.
  if (Query().search.empty() && !focused) return false;
  if (searchField) searchField->Unfocus();
  SetSearch("");
  return true;
}

// Brings one tab to the front. tabs, tabTitles and lists are all indexed by SongListType, so a new
// type needs its place in each of them.
void SongListSceneController::ShowTab(SongListType type) {
  TabMemory().tab = type;
  const auto shown = static_cast<size_t>(type);
  for (size_t i = 0; i < lists.size(); ++i) {
    const bool on = i == shown;
    // Turning the toggle on can report back and lead here again; the isOn test stops that from
    // repeating.
    if (tabs[i] && on && !tabs[i]->isOn()) tabs[i]->SetIsOn(true);
    if (tabTitles[i]) tabTitles[i]->SetColor(on ? UiPalette::kSelectedTab : UiPalette::kText);
    if (lists[i]) SetActive(&lists[i]->node(), on);
  }
  // Refreshed after the list has become active, which also catches up on query changes made while
  // another tab was in front.
  if (SongListView* view = lists[shown]) view->Refresh();
}

}  // namespace Vellora::KeyRush

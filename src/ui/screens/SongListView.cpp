#include "ui/screens/SongListView.h"

#include <algorithm>

#include "app/analytics/AnalyticsHelper.h"
#include "app/bus/MessageBus.h"
#include "app/data/GameManager.h"
#include "app/data/Localization.h"
#include "platform/core/Engine.h"
#include "platform/core/Node.h"
#include "platform/render/Label.h"
#include "platform/render/Sprite.h"
#include "platform/storage/Preferences.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollList.h"
#include "platform/ui/Toggle.h"
#include "profile/highscore/HighScoreManager.h"
#include "profile/profile/ProfileHelper.h"
#include "ui/screens/UiKit.h"

namespace Vellora::KeyRush {
namespace {

using platform::Color;
using platform::Node;
using platform::Vec2;
using platform::Vec3;
using Utils::ProfileHelper;

constexpr const char* kLastSongPreference = "LastSongIDPlayed";
constexpr float kNameWidth = 520;
constexpr float kRightX = 400;
constexpr float kPriceBesidePlayX = 205;
constexpr Color kSlotOff = Color::Rgb(0x4b3f8f);

const StoreDataModel* Catalogue() {
  if (!GameManager::HasInstance()) return nullptr;
  return GameManager::Instance().StoreData().get();
}

bool IsBought(const SongDataModel& song) {
  if (!ProfileHelper::HasInstance()) return false;
  const StringList* bought = ProfileHelper::Instance().ListBoughtSongs();
  return bought && std::find(bought->begin(), bought->end(), song.storeID) != bought->end();
}

void SetActive(Node* n, bool on) {
  if (n && n->activeSelf() != on) n->SetActive(on);
}

// Three slots of one picture: filled ones first.
void BuildSlots(Node& group, bool crowns, std::array<Node*, 3>& on, std::array<Node*, 3>& off) {
  for (int i = 0; i < 3; ++i) {
    const Vec3 at{static_cast<float>(i) * 42, 0, 0};
    on[i] = crowns ? &UiKit::CrownIcon(group, at, 36, UiPalette::kGold) : &UiKit::StarIcon(group, at, 36);
    off[i] = crowns ? &UiKit::CrownIcon(group, at, 36, kSlotOff) : &UiKit::StarIcon(group, at, 36, kSlotOff);
  }
}

void FillSlots(const std::array<Node*, 3>& on, const std::array<Node*, 3>& off, int filled) {
  for (int i = 0; i < 3; ++i) {
    SetActive(on[i], i < filled);
    SetActive(off[i], i >= filled);
  }
}

}  // namespace

// ---- row ----

SongItemView& SongItemView::Build(Node& row) {
  const Utils::Localization& texts = Utils::Localization::Instance();
  UiKit::Box(row, "Card", {0, 0, 3}, {kWidth, kHeight}, UiPalette::kCardRaised, 30);
  UiKit::Box(row, "CardLight", {0, kHeight / 2 - 4, 2.9f}, {kWidth - 60, 4}, Color{1, 1, 1, 0.08f}, 2);

  const float discX = -kWidth / 2 + 68;
  Node& free = row.AddChild("freeIcon");
  free.SetLocalPosition({discX, 0, 2.7f});
  free.AddComponent<platform::Sprite>(Vec2{100, 100}, UiPalette::kGreen, 50);
  Node& premium = row.AddChild("premiumIcon");
  premium.SetLocalPosition({discX, 0, 2.7f});
  premium.AddComponent<platform::Sprite>(Vec2{100, 100}, UiPalette::kGold, 50);
  UiKit::Box(row, "Disc", {discX, 0, 2.5f}, {86, 86}, Color::Rgb(0x15122f), 43);

  SongItemView& view = row.AddComponent<SongItemView>();
  view.freeIcon = &free;
  view.premiumIcon = &premium;
  view.lbNumber = &UiKit::Text(row, "lbNumber", {discX, 1, 2}, "", 40, UiPalette::kText, true);

  Node& lock = row.AddChild("levelLockIcon");
  lock.SetLocalPosition({discX + 34, -32, 1});
  lock.AddComponent<platform::Sprite>(Vec2{54, 54}, Color::Rgb(0x15122f), 27);
  UiKit::LockIcon(lock, {0, 2, -0.2f}, 38);
  view.levelLockIcon = &lock;

  view.hotBanner = &UiKit::Pill(row, "Hot", {discX, 70, 0.9f}, {104, 38}, UiPalette::kOrange,
                                texts.Get("songlist_hot"), 26);
  view.newBanner = &UiKit::Pill(row, "New", {discX, 70, 0.9f}, {104, 38}, UiPalette::kGreen,
                                texts.Get("songlist_new"), 26);

  const float textX = discX + 70;
  view.lbName = &UiKit::Text(row, "lbName", {textX, 36, 2}, "", 44, UiPalette::kText, true, platform::TextAlign::Left);
  view.lbAuthor =
      &UiKit::Text(row, "lbAuthor", {textX, -12, 2}, "", 32, UiPalette::kTextDim, false, platform::TextAlign::Left);

  Node& records = row.AddChild("records");
  records.SetLocalPosition({textX + 18, -56, 2});
  Node& stars = records.AddChild("Stars");
  BuildSlots(stars, false, view.starsOn, view.starsOff);
  Node& crowns = records.AddChild("Crowns");
  BuildSlots(crowns, true, view.crownsOn, view.crownsOff);
  view.records = &records;
  view.starGroup = &stars;
  view.crownGroup = &crowns;

  view.lockBackground = &UiKit::Box(row, "lockBackground", {0, 0, 1.5f}, {kWidth, kHeight}, UiPalette::kLock, 30).node();

  view.lbLevelRequirement = &UiKit::Text(row, "lbLevelRequirement", {kRightX - 60, 0, 1}, "", 32, UiPalette::kText);
  view.lbLevelRequirement->SetMaxWidth(300);

  UiButton play = UiKit::MakeButton(row, "playButton", {kRightX, 0, 1}, {170, 96}, Color::Rgb(0x1fa9dc),
                                    texts.Get("btn_play"), 38);
  view.playButton = play.node;
  UiButton video = UiKit::MakeButton(row, "watchVideoButton", {kRightX, 0, 1}, {170, 96}, UiPalette::kOrange, "");
  UiKit::PlayIcon(*video.node, {4, 0, 0}, 48, UiPalette::kText);
  view.watchVideoButton = video.node;

  Node& price = row.AddChild("priceTag");
  price.SetLocalPosition({kRightX, 0, 1});
  price.AddComponent<platform::Sprite>(Vec2{170, 76}, Color::Rgb(0x3a2a12), 38);
  UiKit::Box(price, "Rim", {0, 0, 0.2f}, {174, 80}, Color::Rgb(0xffc845, 0.6f), 40);
  view.priceIcon = &UiKit::DiamondIcon(price, {-50, 0, -0.2f}, 44);
  view.lbPrice = &UiKit::Text(price, "lbPrice", {22, 1, -0.5f}, "", 34, UiPalette::kGold, true);
  view.priceTag = &price;
  return view;
}

void SongItemView::SetSong(const SongPtr& song, int index) {
  song_ = song;
  if (!song) return;
  lbNumber->SetText(std::to_string(index + 1));
  lbName->SetText(song->name);
  lbName->SetFontSize(UiKit::FitFontSize(song->name, kNameWidth, 44, true));
  lbAuthor->SetText(song->author);
  lbAuthor->SetFontSize(UiKit::FitFontSize(song->author, kNameWidth, 32, false));
  SetActive(hotBanner, song->type == SongItemType::Hot);
  SetActive(newBanner, song->type == SongItemType::New);
  RefreshLockStatus();
  RefreshRecords();
}

void SongItemView::RefreshLockStatus() {
  if (!song_) return;
  const SongDataModel& song = *song_;
  const int level = ProfileHelper::HasInstance() ? ProfileHelper::Instance().Level() : 0;
  const int p = song.pricePrimary;
  const bool bought = IsBought(song);
  levelLocked_ = level < song.LvToUnlock;
  needsUnlock_ = levelLocked_ || (p != 0 && !bought);
  // Tries from videos and the daily free song come with the song manager; until then a song that
  // needs unlocking stays locked.
  const bool hasTries = false;
  const bool inFreePeriod = false;
  canPlay_ = !needsUnlock_ || hasTries || inFreePeriod;

  SetActive(freeIcon, p == 0 && !levelLocked_);
  SetActive(levelLockIcon, p == 0 && levelLocked_);
  SetActive(premiumIcon, p != 0);
  SetActive(playButton, canPlay_);
  SetActive(lockBackground, needsUnlock_ && !inFreePeriod && !hasTries && p >= 0);
  SetActive(records, !needsUnlock_ || p < 0);
  SetActive(lbLevelRequirement ? &lbLevelRequirement->node() : nullptr, levelLocked_);
  SetActive(priceTag, p != 0 && !inFreePeriod);
  SetActive(watchVideoButton, p < 0 && !bought && !hasTries);
  // The tag stands beside the play or video button when there is one, else in its place.
  const bool buttonShown = playButton->activeSelf() || watchVideoButton->activeSelf();
  priceTag->SetLocalPosition({buttonShown ? kPriceBesidePlayX : kRightX, 0, 1});
  // Diamonds for a premium song; for a video song, the plays one video grants.
  SetActive(priceIcon, p > 0);
  lbPrice->node().SetLocalPosition({p > 0 ? 22.f : 0.f, 1, -0.5f});
  if (p != 0) lbPrice->SetText("x " + std::to_string(p > 0 ? p : -p));
  if (needsUnlock_ && !inFreePeriod && !hasTries) {
    if (p == 0) {
      std::string text = Utils::Localization::Instance().Get("270");
      std::string level = std::to_string(song.LvToUnlock);
      for (size_t at = text.find('-'); at != std::string::npos; at = text.find('-', at + level.size()))
        text.replace(at, 1, level);
      lbLevelRequirement->SetText(text);
    } else if (p < 0) {
      Utils::AnalyticsHelper::Instance().LogRewardVideoButtonShown("SongItem", song.storeID);
    }
  }
}

void SongItemView::RefreshRecords() {
  if (!song_) return;
  int stars = 0, crowns = 0;
  if (Utils::HighScoreManager::HasInstance()) {
    const Utils::HighScoreManager& scores = Utils::HighScoreManager::Instance();
    stars = scores.GetHighScore(song_->storeID, Utils::ScoreType::Star);
    crowns = scores.GetHighScore(song_->storeID, Utils::ScoreType::Crown);
  }
  const bool hidden = lockBackground && lockBackground->activeSelf() && song_->pricePrimary >= 0;
  SetActive(starGroup, !hidden && crowns <= 0);
  SetActive(crownGroup, !hidden && crowns > 0);
  FillSlots(starsOn, starsOff, stars);
  FillSlots(crownsOn, crownsOff, crowns);
}

// ---- list ----

SongListView& SongListView::Build(Node& parent, SongListType type, Vec3 position, Vec2 size) {
  Node& n = parent.AddChild(type == SongListType::Normal    ? "NormalList"
                            : type == SongListType::Premium ? "PremiumList"
                                                            : "FavoriteList");
  n.SetLocalPosition(position);
  auto& list = n.AddComponent<platform::ScrollList>();
  list.SetViewportSize(size);
  list.SetRowHeight(SongItemView::kHeight);
  list.SetSpacing(kRowSpacing);
  list.SetRowBuilder([](Node& row) { SongItemView::Build(row); });
  SongListView& view = n.AddComponent<SongListView>();
  view.type = type;
  view.list = &list;
  list.SetRowBinder([&view](Node& row, int index) {
    if (index < 0 || index >= static_cast<int>(view.songs_.size())) return;
    if (auto* item = row.GetComponent<SongItemView>()) item->SetSong(view.songs_[static_cast<size_t>(index)], index);
  });
  if (type == SongListType::Favorite) {
    platform::Label& empty = UiKit::Text(n, "EmptyMessage", {0, 120, -1},
                                         Utils::Localization::Instance().Get("songlist_no_favorites"), 44,
                                         UiPalette::kTextDim);
    empty.SetMaxWidth(760);
    view.emptyMessage = &empty.node();
    view.emptyMessage->SetActive(false);
  }
  return view;
}

std::vector<SongPtr> SongListView::CollectSongs() const {
  const StoreDataModel* store = Catalogue();
  if (!store) return {};
  if (type == SongListType::Normal) return store->listNormalSongs;
  if (type == SongListType::Premium) return store->listPremiumSongs;
  std::vector<SongPtr> out;
  const StringList* favorites = ProfileHelper::HasInstance() ? ProfileHelper::Instance().ListFavoriteSongs() : nullptr;
  if (!favorites) return out;
  for (auto it = favorites->rbegin(); it != favorites->rend(); ++it)
    for (const SongPtr& song : store->listAllSongs)
      if (song && song->storeID == *it) out.push_back(song);
  return out;
}

void SongListView::Refresh() {
  songs_ = CollectSongs();
  if (emptyMessage) emptyMessage->SetActive(songs_.empty());
  // Binds every row in view again.
  list->SetItemCount(static_cast<int>(songs_.size()));
}

SongItemView* SongListView::RowView(int index) const {
  Node* row = list ? list->RowNode(index) : nullptr;
  return row ? row->GetComponent<SongItemView>() : nullptr;
}

void SongListView::OnEnable() {
  if (type == SongListType::Favorite) return;
  Utils::AnalyticsHelper::Instance().LogOpenScene(type == SongListType::Premium ? "SongList Premium" : "SongList Normal",
                                                  0);
}

// ---- panel ----

SongPtr SongListSceneController::LastPlayedSong() {
  const StoreDataModel* store = Catalogue();
  if (!store || store->listAllSongs.empty()) return nullptr;
  const int fallback = store->listNormalSongs.empty() || !store->listNormalSongs.front()
                           ? 0
                           : store->listNormalSongs.front()->ID;
  const int id = platform::Engine::Current().preferences().GetInt(kLastSongPreference, fallback);
  for (const SongPtr& song : store->listAllSongs)
    if (song && song->ID == id) return song;
  return store->listAllSongs.front();
}

void SongListSceneController::OnEnable() {
  if (!subscribed_ && Utils::MessageBus::HasInstance()) {
    Utils::MessageBus::Instance().Subscribe(Utils::MessageBusType::UserDataChanged, this,
                                            &SongListSceneController::OnUserDataChanged);
    subscribed_ = true;
  }
  for (SongListView* view : lists)
    if (view && view->type != SongListType::Favorite) view->Refresh();
  ShowTab(currentTab_);
  if (lbLastSong) {
    SongPtr last = LastPlayedSong();
    lbLastSong->SetText(Utils::Localization::Instance().Get("songlist_last_played") + ": " + (last ? last->name : "-"));
  }
}

void SongListSceneController::OnDisable() {
  if (subscribed_ && Utils::MessageBus::HasInstance())
    Utils::MessageBus::Instance().Unsubscribe(Utils::MessageBusType::UserDataChanged, this,
                                              &SongListSceneController::OnUserDataChanged);
  subscribed_ = false;
}

void SongListSceneController::OnUserDataChanged(const Utils::MessagePtr&) { RefreshAll(); }

void SongListSceneController::RefreshAll() {
  for (SongListView* view : lists)
    if (view) view->Refresh();
}

void SongListSceneController::ShowTab(SongListType type) {
  currentTab_ = type;
  const auto shown = static_cast<size_t>(type);
  for (size_t i = 0; i < lists.size(); ++i) {
    const bool on = i == shown;
    if (tabs[i] && on && !tabs[i]->isOn()) tabs[i]->SetIsOn(true);
    if (tabTitles[i]) tabTitles[i]->SetColor(on ? UiPalette::kSelectedTab : UiPalette::kText);
    if (lists[i]) SetActive(&lists[i]->node(), on);
  }
  if (SongListView* view = lists[shown]) view->Refresh();
}

}  // namespace Vellora::KeyRush

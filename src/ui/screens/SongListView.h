#pragma once
// The song list panel of the home screen: four tabs (normal, premium, favourite songs and the
// player's own songs imported from MIDI files), each a
// recycled scroll list of song rows. A row shows the song's number, title and author, its Hot or
// New banner, its best result, and whether it is free, level-locked, bought, priced, played after
// a video or free today; it offers play, buy, watch-a-video and favourite, and practice and
// watching the song's kept run.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "app/bus/Message.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/ui/Trackable.h"
#include "profile/songs/SongManager.h"
#include "song/catalog/SongDataModel.h"
#include "ui/screens/SongQuery.h"

namespace platform {
class Label;
class Node;
class ScrollList;
class Sprite;
class TextInput;
class Toggle;
}  // namespace platform

namespace Vellora::KeyRush {

enum class SongListType : int32_t { Normal = 0, Premium = 1, Favorite = 2, MySongs = 3 };
inline constexpr size_t kSongListTabs = 4;

// One row; the list binds it to the song it shows.
class SongItemView : public platform::Component, public platform::Trackable {
 public:
  static constexpr float kWidth = 1000;
  static constexpr float kHeight = 176;
  static constexpr const char* kPlace = "SongList";
  static constexpr const char* kBuyPlace = "SongList Premium";
  static constexpr const char* kHomePlace = "HOME";
  // A free period this short is shown as running out.
  static constexpr float kExpiringSoonSeconds = 600;

  // Builds the row's parts under `row` and attaches the view.
  static SongItemView& Build(platform::Node& row);

  // A null song leaves the row empty (the padding at the end of a list).
  void SetSong(const SongPtr& song, int index);
  const SongPtr& Song() const { return song_; }
  void RefreshLockStatus();
  void RefreshRecords();
  // The difficulty badge and the details line: length, tempo, best score and its date.
  void RefreshDetails();
  // The premium icon shows the banner picture of the song's ID when the game ships one.
  void ShowPremiumPicture(const SongDataModel& song);

  // What the row shows, for the list and for checks.
  const Utils::SongLockState& LockState() const { return state_; }
  bool IsLevelLocked() const { return state_.levelLocked; }
  bool NeedsUnlock() const { return state_.needsUnlock; }
  bool CanPlay() const { return state_.canPlay; }
  bool InFreePeriod() const { return state_.inFreePeriod; }
  // Seconds of the free period as the row counts them down.
  float FreeSecondsShown() const { return freeSeconds_; }
  bool ExpiringSoon() const { return expiringSoon_; }
  bool FavoriteShown() const { return favoriteShown_; }

  // Actions. Select: normal mode, then the select handler (by default the song plays from the
  // song list). Buy: diamonds for a premium song, a video for a song played after videos, which
  // then starts. The video actions play after a watched video without granting plays.
  std::function<void(SongItemView& row)> onSelect;
  void OnSongItemClicked();
  void PlayEndless();
  void OnSongBuyItemClicked() { BuySong(); }
  void BuySong();
  void WatchAdsToPlay();
  void PlayAds();
  void PlaySong();
  // The practice picker for the song (a playable one), and watching its kept run.
  void Practise();
  void Watch();
  void OnSongFavoriteItemClicked();
  void FavoriteSongClick();
  // A song of the player's own: the delete button asks first, in the row; yes deletes it.
  bool IsImported() const { return imported_; }
  void AskDelete();
  void ConfirmDelete();
  void CancelDelete();
  std::function<void(SongItemView& row)> onDeleted;

  platform::Node* content = nullptr;
  platform::Label* lbNumber = nullptr;
  platform::Label* lbName = nullptr;
  platform::Label* lbAuthor = nullptr;
  platform::Label* lbPrice = nullptr;
  platform::Label* lbLevelRequirement = nullptr;
  platform::Label* lbTries = nullptr;
  platform::Label* lbFreeTime = nullptr;
  platform::Node* freeIcon = nullptr;
  platform::Node* levelLockIcon = nullptr;
  platform::Node* premiumIcon = nullptr;
  // Where the premium icon's pictures are, by song ID ("Banner/7").
  static constexpr const char* kBannerFolder = "Banner/";
  platform::Node* playButton = nullptr;
  platform::Node* practiceButton = nullptr;
  platform::Node* watchButton = nullptr;
  platform::Node* lockBackground = nullptr;
  platform::Node* records = nullptr;
  platform::Node* favoriteButton = nullptr;
  platform::Node* favoriteOn = nullptr;
  platform::Node* favoriteOff = nullptr;
  platform::Node* priceTag = nullptr;
  platform::Node* priceIcon = nullptr;
  platform::Node* priceVideoIcon = nullptr;
  platform::Node* freeTag = nullptr;
  platform::Sprite* freeTagFace = nullptr;
  platform::Node* watchVideoButton = nullptr;
  platform::Node* hotBanner = nullptr;
  platform::Node* newBanner = nullptr;
  platform::Node* starGroup = nullptr;
  platform::Node* crownGroup = nullptr;
  platform::Node* deleteButton = nullptr;
  platform::Node* deleteConfirm = nullptr;
  platform::Node* difficultyBadge = nullptr;
  platform::Label* lbDifficulty = nullptr;
  platform::Label* lbDetails = nullptr;
  std::array<platform::Node*, 3> starsOn{}, starsOff{}, crownsOn{}, crownsOff{};

  void Update() override;

 private:
  void ShowFavorite(bool on);
  void ShowFreeTime();
  void Select(bool endless);
  void PlayAfterVideo(const std::string& place);

  SongPtr song_;
  Utils::SongLockState state_;
  float freeSeconds_ = 0;
  int freeSecondsText_ = -1;
  bool expiringSoon_ = false;
  bool favoriteShown_ = false;
  bool imported_ = false;
};

// One tab's list.
class SongListView : public platform::Component {
 public:
  static constexpr float kRowSpacing = 16;

  SongListType type = SongListType::Normal;
  platform::ScrollList* list = nullptr;
  platform::Node* emptyMessage = nullptr;
  // Shown when the tab has songs but the search or filter leaves none.
  platform::Node* noMatchMessage = nullptr;

  // Makes the list under `parent`, `size` across and tall, centred on `position`.
  static SongListView& Build(platform::Node& parent, SongListType type, platform::Vec3 position, platform::Vec2 size);

  // The songs of the tab, from the catalogue (and, for favourites, the profile), newest favourite first.
  std::vector<SongPtr> CollectSongs() const;
  // What the search, sort and filter look at for one song.
  static SongKeys KeysOf(const SongDataModel& song);
  // Takes the songs again, as the panel's search, sort and filter leave them, and binds the rows
  // in view.
  void Refresh();
  const std::vector<SongPtr>& Songs() const { return songs_; }
  // Slots of the scroll list: the songs, and for the premium and favourite tabs an empty one at
  // the end.
  int SlotCount() const;
  // The row showing the song at `index`, or nullptr when it is out of view.
  SongItemView* RowView(int index) const;

  // Showing a list is coming back to the song list: whatever play was being started is over.
  void OnEnable() override;

 private:
  std::vector<SongPtr> songs_;
};

// The panel: tabs, lists, the search, sort and filter, and the last song played with its replay.
class SongListSceneController : public platform::Component {
 public:
  std::array<SongListView*, kSongListTabs> lists{};
  std::array<platform::Toggle*, kSongListTabs> tabs{};
  std::array<platform::Label*, kSongListTabs> tabTitles{};
  platform::Label* lbLastSong = nullptr;
  // Made beside the last song and on the normal tab when the panel first shows, unless the panel's
  // builder made them.
  platform::Node* btnReplay = nullptr;
  platform::Node* newTriesIndicator = nullptr;
  platform::Label* lbNewTries = nullptr;

  // The tab shown; it stays chosen when the player leaves the home screen and comes back.
  SongListType CurrentTab() const;
  void ShowTab(SongListType type);
  void RefreshAll();
  // Plays the last song played again.
  void ReplayLastSong();

  // Finding a song: the search field (live, by title or author) and the sort and filter buttons,
  // which step through their choices. They hold for every tab while the game runs.
  platform::TextInput* searchField = nullptr;
  platform::Label* lbSort = nullptr;
  platform::Label* lbFilter = nullptr;
  static const SongQuery& Query();
  void SetSearch(const std::string& text);
  void SetSort(SongSort sort);
  void SetFilter(SongFilter filter);
  void NextSort();
  void NextFilter();
  // The back key: clears the search first. True when there was one to clear.
  bool ClearSearch();
  // The song whose ID the preference "LastSongIDPlayed" names (default the first normal song),
  // one of the player's own imported songs too, else the first song of the catalogue; null
  // without a catalogue.
  static SongPtr LastPlayedSong();
  // The same among the catalogue's songs only, for battles (the other player has only those).
  static SongPtr LastPlayedCatalogueSong();

  void OnEnable() override;
  void OnDisable() override;
  // Names the song played last beside its replay button, or "-" with no button.
  void ShowLastPlayed();
  // The player's own songs change while the panel shows: an import finishes, a song is deleted.
  void Update() override;

 private:
  void BuildMissingParts();
  uint64_t mySongsRevision_ = 0;
  void OnUserDataChanged(const Utils::MessagePtr& message);

  bool subscribed_ = false;
};

// The row above the lists: search field, sort and filter, centred on `at` of the panel.
void BuildSongListToolbar(platform::Node& panel, SongListSceneController& controller, platform::Vec3 at);

}  // namespace Vellora::KeyRush

#pragma once
// The song list panel of the home screen: three tabs (normal, premium, favourite songs), each a
// recycled scroll list of song rows. A row shows the song's number, title and author, its Hot or
// New banner, its best result, and whether it is free, level-locked, bought, priced or played after
// a video.
#include <array>
#include <string>
#include <vector>

#include "app/bus/Message.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "song/catalog/SongDataModel.h"

namespace platform {
class Label;
class Node;
class ScrollList;
class Toggle;
}  // namespace platform

namespace Vellora::KeyRush {

enum class SongListType : int32_t { Normal = 0, Premium = 1, Favorite = 2 };

// One row; the list binds it to the song it shows.
class SongItemView : public platform::Component {
 public:
  static constexpr float kWidth = 1000;
  static constexpr float kHeight = 176;

  // Builds the row's parts under `row` and attaches the view.
  static SongItemView& Build(platform::Node& row);

  void SetSong(const SongPtr& song, int index);
  const SongPtr& Song() const { return song_; }
  void RefreshLockStatus();
  void RefreshRecords();

  // What the row shows, for the list and for checks.
  bool IsLevelLocked() const { return levelLocked_; }
  bool NeedsUnlock() const { return needsUnlock_; }
  bool CanPlay() const { return canPlay_; }

  platform::Label* lbNumber = nullptr;
  platform::Label* lbName = nullptr;
  platform::Label* lbAuthor = nullptr;
  platform::Label* lbPrice = nullptr;
  platform::Label* lbLevelRequirement = nullptr;
  platform::Node* freeIcon = nullptr;
  platform::Node* levelLockIcon = nullptr;
  platform::Node* premiumIcon = nullptr;
  platform::Node* playButton = nullptr;
  platform::Node* lockBackground = nullptr;
  platform::Node* records = nullptr;
  platform::Node* priceTag = nullptr;
  platform::Node* priceIcon = nullptr;
  platform::Node* watchVideoButton = nullptr;
  platform::Node* hotBanner = nullptr;
  platform::Node* newBanner = nullptr;
  platform::Node* starGroup = nullptr;
  platform::Node* crownGroup = nullptr;
  std::array<platform::Node*, 3> starsOn{}, starsOff{}, crownsOn{}, crownsOff{};

 private:
  SongPtr song_;
  bool levelLocked_ = false;
  bool needsUnlock_ = false;
  bool canPlay_ = false;
};

// One tab's list.
class SongListView : public platform::Component {
 public:
  static constexpr float kRowSpacing = 16;

  SongListType type = SongListType::Normal;
  platform::ScrollList* list = nullptr;
  platform::Node* emptyMessage = nullptr;

  // Makes the list under `parent`, `size` across and tall, centred on `position`.
  static SongListView& Build(platform::Node& parent, SongListType type, platform::Vec3 position, platform::Vec2 size);

  // The songs of the tab, from the catalogue (and, for favourites, the profile), newest favourite first.
  std::vector<SongPtr> CollectSongs() const;
  // Takes the songs again and binds the rows in view.
  void Refresh();
  const std::vector<SongPtr>& Songs() const { return songs_; }
  // The row showing the song at `index`, or nullptr when it is out of view.
  SongItemView* RowView(int index) const;

  void OnEnable() override;

 private:
  std::vector<SongPtr> songs_;
};

// The panel: tabs, lists, and the last song played.
class SongListSceneController : public platform::Component {
 public:
  std::array<SongListView*, 3> lists{};
  std::array<platform::Toggle*, 3> tabs{};
  std::array<platform::Label*, 3> tabTitles{};
  platform::Label* lbLastSong = nullptr;

  SongListType CurrentTab() const { return currentTab_; }
  void ShowTab(SongListType type);
  void RefreshAll();
  // The song whose ID the preference "LastSongIDPlayed" names (default the first normal song),
  // else the first song of the catalogue; null without a catalogue.
  static SongPtr LastPlayedSong();

  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnUserDataChanged(const Utils::MessagePtr& message);

  SongListType currentTab_ = SongListType::Normal;
  bool subscribed_ = false;
};

}  // namespace Vellora::KeyRush

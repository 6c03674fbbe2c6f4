#include "ui/screens/SongPreview.h"

#include <algorithm>
#include <filesystem>

#include "platform/audio/AudioOutput.h"
#include "platform/core/Engine.h"
#include "platform/core/Input.h"
#include "platform/core/Log.h"
#include "platform/core/Node.h"
#include "platform/scene/Physics2D.h"
#include "platform/storage/Resources.h"
#include "platform/storage/Storage.h"
#include "platform/ui/FocusNavigator.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UIEventSystem.h"
#include "song/import/ImportLibrary.h"
#include "ui/screens/SongListView.h"

namespace Vellora::KeyRush {
namespace {

template <class T>
T* InParents(platform::Node* node) {
  for (; node; node = node->parent())
    if (T* t = node->GetComponent<T>()) return t;
  return nullptr;
}

}  // namespace

std::string SongPreview::AudioPathOf(const SongDataModel& song) {
  platform::Engine& engine = platform::Engine::Current();
  if (const Import::ImportedSong* imported = Import::ImportLibrary::Instance().Find(song.storeID)) {
    const std::string& file = imported->fullAudio.empty() ? imported->backingAudio : imported->fullAudio;
    if (file.empty()) return "";
    const std::filesystem::path path = engine.storage().Resolve(std::string(Import::kImportFolder) + "/" + file);
    return engine.storage().Exists(path) ? path.string() : "";
  }
  const std::string fileName = song.AudioFileName();
  if (song.HasDownloadAddress()) {
    const std::filesystem::path local = engine.storage().Resolve(fileName);
    return engine.storage().Exists(local) ? local.string() : "";
  }
  const auto shipped = engine.resources().StreamingPath(fileName);
  std::error_code ec;
  return shipped && std::filesystem::is_regular_file(*shipped, ec) ? shipped->string() : "";
}

SongPtr SongPreview::Wanted() const {
  if (!owner) return nullptr;
  SongListView* list = owner->lists[static_cast<size_t>(owner->CurrentTab())];
  if (!list || !list->node().activeInHierarchy()) return nullptr;
  if (platform::FocusNavigator::HasInstance()) {
    const platform::FocusNavigator& focus = platform::FocusNavigator::Instance();
    if (focus.ringShown() && focus.focused())
      if (SongItemView* row = InParents<SongItemView>(&focus.focused()->node()); row && row->Song()) return row->Song();
  }
  const std::optional<platform::Vec2>& pointer = platform::Engine::Current().input().pointerPosition();
  platform::UIEventSystem* events = platform::UIEventSystem::Existing();
  if (!pointer || !events) return nullptr;
  // Over the list (its own hit box or a row's button), not over a plate or popup in front of it.
  const platform::UIEventSystem::Hit hit = events->Raycast(*pointer);
  if (!hit.collider || InParents<SongListView>(&hit.collider->node()) != list) return nullptr;
  std::vector<SongItemView*> rows;
  list->node().GetComponentsInChildren(rows);
  for (SongItemView* row : rows) {
    if (!row->Song() || !row->content) continue;
    const platform::Vec3 local = row->content->InverseTransformPoint(hit.worldPosition);
    if (std::abs(local.x) <= SongItemView::kWidth / 2 && std::abs(local.y) <= SongItemView::kHeight / 2)
      return row->Song();
  }
  return nullptr;
}

bool SongPreview::Start(const SongDataModel& song, double now) {
  const std::string path = AudioPathOf(song);
  if (path.empty()) return false;
  platform::Engine& engine = platform::Engine::Current();
  platform::MusicPlayer& player = engine.musicPlayer();
  const int track = player.Load(path);
  if (track == platform::MusicPlayer::kNoTrack) return false;
  const int middle = std::max(0, player.DurationMs(track) / 2 - static_cast<int>(kLengthSeconds * 1000 / 2));
  playerVolume_ = player.Volume();
  menuVolume_ = engine.audio().MusicVolume();
  player.SetVolume(0);
  player.SeekTo(track, middle);
  player.Play(track);
  platform::Log::Info("Song preview: " + song.storeID + " from " + std::to_string(middle) + " ms");
  track_ = track;
  playing_ = song.storeID;
  startedAt_ = now;
  leaving_ = false;
  level_ = 0;
  return true;
}

void SongPreview::ApplyLevel(float level) {
  level_ = std::clamp(level, 0.f, 1.f);
  platform::Engine& engine = platform::Engine::Current();
  engine.musicPlayer().SetVolume(playerVolume_ * level_);
  engine.audio().SetMusicVolume(menuVolume_ * (1 - (1 - kMenuDuck) * level_));
}

void SongPreview::Stop() {
  if (track_ == platform::MusicPlayer::kNoTrack) return;
  platform::Engine& engine = platform::Engine::Current();
  engine.musicPlayer().Pause(track_);
  engine.musicPlayer().Release(track_);
  engine.musicPlayer().SetVolume(playerVolume_);
  engine.audio().SetMusicVolume(menuVolume_);
  track_ = platform::MusicPlayer::kNoTrack;
  playing_.clear();
  level_ = 0;
  leaving_ = false;
}

void SongPreview::Update() {
  const double now = platform::Engine::Current().time().realtimeSinceStartup();
  const SongPtr wanted = Wanted();
  const std::string id = wanted ? wanted->storeID : std::string();
  if (id != candidate_) {
    candidate_ = id;
    candidateSince_ = now;
  }
  // Leaving the row, or the ten seconds are up: fade out from wherever the fade stands.
  if (track_ != platform::MusicPlayer::kNoTrack && !leaving_ &&
      (candidate_ != playing_ || now - startedAt_ >= kLengthSeconds - kFadeOutSeconds)) {
    leaving_ = true;
    leftAt_ = now;
    leftLevel_ = level_;
  }
  if (track_ != platform::MusicPlayer::kNoTrack) {
    if (leaving_) {
      const double t = (now - leftAt_) / kFadeOutSeconds;
      if (t >= 1) {
        Stop();
      } else {
        ApplyLevel(leftLevel_ * static_cast<float>(1 - t));
      }
    } else {
      ApplyLevel(static_cast<float>((now - startedAt_) / kFadeInSeconds));
    }
  }
  // One preview a visit: the row must be left and come back to for another.
  if (track_ == platform::MusicPlayer::kNoTrack && wanted && now - candidateSince_ >= kDelaySeconds &&
      candidateSince_ > finishedFor_) {
    finishedFor_ = candidateSince_;
    Start(*wanted, now);
  }
}

void SongPreview::OnDisable() { Stop(); }

}  // namespace Vellora::KeyRush

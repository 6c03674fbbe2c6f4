#pragma once
// A taste of a song from the list: once a row has had the keyboard focus, or the mouse pointer
// over it, for half a second, ten seconds from the middle of the song fade in over the menu music
// (which steps back meanwhile) and fade out again, or as soon as the row loses the focus or the
// pointer.
#include <string>

#include "platform/audio/MusicPlayer.h"
#include "platform/core/Component.h"
#include "song/catalog/SongDataModel.h"

namespace Vellora::KeyRush {

class SongListSceneController;

class SongPreview : public platform::Component {
 public:
  static constexpr double kDelaySeconds = 0.5;
  static constexpr double kLengthSeconds = 10;
  static constexpr double kFadeInSeconds = 1;
  static constexpr double kFadeOutSeconds = 0.6;
  // The menu music's share of its volume while a preview plays at full level.
  static constexpr float kMenuDuck = 0.3f;

  SongListSceneController* owner = nullptr;

  // The song being previewed ("" when none) and how far it has faded in, 0 to 1.
  const std::string& Playing() const { return playing_; }
  float Level() const { return level_; }
  int Track() const { return track_; }

  void Update() override;
  void OnDisable() override;

  // The audio file a preview of `song` plays; "" when the game has none on this device.
  static std::string AudioPathOf(const SongDataModel& song);

 private:
  // The song of the row in focus (while the focus ring shows), else of the row under the pointer.
  SongPtr Wanted() const;
  bool Start(const SongDataModel& song, double now);
  void Stop();
  void ApplyLevel(float level);

  std::string candidate_;
  double candidateSince_ = 0;
  // The visit (its start) that has had its preview.
  double finishedFor_ = -1;
  std::string playing_;
  int track_ = platform::MusicPlayer::kNoTrack;
  double startedAt_ = 0;
  bool leaving_ = false;
  double leftAt_ = 0;
  float leftLevel_ = 0;
  float level_ = 0;
  float menuVolume_ = 0;
  float playerVolume_ = 1;
};

}  // namespace Vellora::KeyRush

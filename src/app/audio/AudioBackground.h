#pragma once
// The looping menu music: played after an optional delay, faded out when a run starts, and switched
// on and off by the settings screen, which the preferences remember.
#include <string>

#include "platform/core/Routine.h"
#include "platform/core/SingletonMono.h"

namespace platform {
class AudioOutput;
}

namespace Vellora::Utils {

class AudioBackground : public platform::SingletonMono<AudioBackground> {
 public:
  static constexpr const char* kTypeName = "AudioBackground";
  static constexpr const char* kPreference = "canBackgroundMusic";
  static constexpr float kVolume = 0.3f;
  static constexpr float kFadeStep = 0.05f;
  static constexpr float kFadeInterval = 0.1f;

  AudioBackground();

  // The engine's music source: the front end may replace the output, so it is looked up each time.
  platform::AudioOutput& audioSource() const;
  // Packaged file name of the menu music.
  std::string BackgroundMusic;
  bool canMusic = true;

  // The settings screen's music button.
  void SetCanMusic();
  // Starts the music after `delay` seconds unless it is off, or already sounding.
  void PlaySoundBackground(float delay);
  // Cancels a pending start and fades the music out.
  void StopBackgroundMusic();
  // The menu music playing now follows the player's music volume (not while it fades out).
  void ApplyVolume();
  // kVolume scaled by the player's music volume.
  static float PlayingVolume();

  // Read before anyone can ask for music, so a stored "off" holds from the first request.
  void Awake() override;

 private:
  bool fading_ = false;
  platform::Routine PlaySequence(float delay);
  platform::Routine FadeOut();
};

}  // namespace Vellora::Utils

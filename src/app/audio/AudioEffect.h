#pragma once
// One-shot sounds on the two effect channels. A new sound on a channel cuts off the one before;
// no mute setting is consulted.
#include <string>

#include "platform/core/SingletonMono.h"

namespace Vellora::Utils {

class AudioEffect : public platform::SingletonMono<AudioEffect> {
 public:
  static constexpr const char* kTypeName = "AudioEffect";
  // The output's effect channels: 0 for every effect, 1 for the continue popup's heartbeat.
  static constexpr int kFirstChannel = 0;
  static constexpr int kSecondChannel = 1;

  AudioEffect();

  // Packaged file name of the button click.
  std::string clickBottom;

  // `clip` is a packaged file name; an empty one just silences the channel.
  void PlaySound(const std::string& clip);
  void PlaySound_2(const std::string& clip);
  void StopPlaySound_2();
  void PlayButtonSoundEffect() { PlaySound(clickBottom); }

 private:
  static void Play(int channel, const std::string& clip);
};

}  // namespace Vellora::Utils

#pragma once
// The front for note sounds. Notes sound through the song's own audio in this game, so the calls
// around a run do nothing; only the mute flag is kept.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/SingletonMono.h"

namespace Vellora::Utils {

class AudioManager : public platform::SingletonMono<AudioManager> {
 public:
  static constexpr const char* kTypeName = "AudioManager";

  enum class Mode : int32_t { SOUND_POOL = 0, SOUND_FONT = 1 };

  struct Note {
    int16_t key = 0;
    int16_t channel = 0;
    float time = 0;
    Note() = default;
    Note(int16_t channel_, int16_t key_, float time_) : key(key_), channel(channel_), time(time_) {}
  };

  AudioManager() { notes.reserve(20); }

  Mode mode = Mode::SOUND_FONT;
  std::string soundName;
  bool cancelSound = false;
  std::vector<Note> notes;
  int16_t channel = 0;

  bool Initialized() const { return true; }
  bool IsLoading() const { return false; }
  bool MuteSFX() const { return muteSFX_; }
  void SetMuteSFX(bool mute) { muteSFX_ = mute; }

  void StartSession() {}
  void StopSession() {}
  void PlaySound(int /*id*/, float /*volume*/) {}

 private:
  bool muteSFX_ = false;
};

}  // namespace Vellora::Utils

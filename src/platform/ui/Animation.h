#pragma once
// Plays named clips on a node and its children, driven by elapsed time. Triggers name the clip
// they start, so callers can say what happened ("Show", "Hit") instead of which clip to play.
#include <map>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/ui/AnimationClip.h"
#include "platform/ui/Signal.h"

namespace platform {

class Animation : public Component {
 public:
  // Replaces a clip of the same name.
  void AddClip(AnimationClip clip);
  bool HasClip(const std::string& name) const { return Find(name) >= 0; }
  const AnimationClip* GetClip(const std::string& name) const;
  // Seconds; 0 for a clip that is missing.
  float ClipLength(const std::string& name) const;
  // Changes how the clip ends; on the clip that is playing it takes effect in the current cycle,
  // so switching a loop to Once lets it finish the cycle it is in and stop.
  void SetWrapMode(const std::string& name, WrapMode mode);

  // Starts the clip from its beginning (also when it is the one playing) and writes its first
  // frame at once. False, with a warning, when there is no such clip.
  bool Play(const std::string& name);
  // Stops where it is; no finished callback.
  void Stop();
  bool IsPlaying() const { return playing_; }
  bool IsPlaying(const std::string& name) const;
  // The clip playing or last played; empty before the first.
  const std::string& currentClip() const;
  // Seconds into the current clip (within the current cycle for loops).
  float time() const { return static_cast<float>(time_); }
  // Writes a clip's frame at `time` without playing it.
  void Sample(const std::string& name, float time);

  void AddTrigger(const std::string& trigger, const std::string& clip);
  // Plays the clip the trigger names; false when the trigger or its clip is unknown.
  bool SetTrigger(const std::string& trigger);

  // Raised with the clip's name when a Once clip reaches its end.
  Signal<const std::string&> onClipFinished;

  bool useUnscaledTime() const { return unscaled_; }
  void SetUseUnscaledTime(bool unscaled) { unscaled_ = unscaled; }

  void Update() override;

 private:
  int Find(const std::string& name) const;

  std::vector<AnimationClip> clips_;
  std::map<std::string, std::string> triggers_;
  int current_ = -1;
  double time_ = 0;
  bool playing_ = false;
  bool unscaled_ = false;
};

}  // namespace platform

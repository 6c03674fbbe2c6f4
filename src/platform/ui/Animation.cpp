/*
 * Holds a set of clips and one play position, and writes the current clip's values onto the node
 * tree every frame while playing. Play picks a clip, rewinds and writes its first frame; Update
 * then advances the position by the engine's frame time and folds it by the clip's wrap mode.
 * Triggers add no state of their own: each leads by name to Play.
 */
#include "platform/ui/Animation.h"

#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Node.h"

namespace platform {
namespace {
constexpr double kEndSlack = 1e-5;  // float frame times may sum to a hair under the clip length
const std::string kNoClip;
}  // namespace

int Animation::Find(const std::string& name) const {
  for (size_t i = 0; i < clips_.size(); ++i)
    if (clips_[i].name == name) return static_cast<int>(i);
  return -1;
}

void Animation::AddClip(AnimationClip clip) {
  int i = Find(clip.name);
  // Replacing in place leaves current_ on the same clip name, so a clip swapped while it plays
  // carries on from the same time_.
  if (i >= 0)
    clips_[static_cast<size_t>(i)] = std::move(clip);
  else
    clips_.push_back(std::move(clip));
}

// The pointer is into clips_, so it must not be kept across an AddClip, which can move the
// vector's storage.
const AnimationClip* Animation::GetClip(const std::string& name) const {
  int i = Find(name);
  return i < 0 ? nullptr : &clips_[static_cast<size_t>(i)];
}

float Animation::ClipLength(const std::string& name) const {
  const AnimationClip* c = GetClip(name);
  return c ? c->Length() : 0;
}

void Animation::SetWrapMode(const std::string& name, WrapMode mode) {
  int i = Find(name);
  if (i < 0) return;
  AnimationClip& clip = clips_[static_cast<size_t>(i)];
  // A ping-pong on its way back continues from the mirrored point of the forward half.
  if (i == current_ && clip.wrapMode == WrapMode::PingPong && mode != WrapMode::PingPong && time_ > clip.Length())
    time_ = 2.0 * clip.Length() - time_;
  clip.wrapMode = mode;
}

bool Animation::Play(const std::string& name) {
  int i = Find(name);
  if (i < 0) {
    Log::Warning("Animation has no clip " + name);
    return false;
  }
  current_ = i;
  time_ = 0;
  playing_ = true;
  clips_[static_cast<size_t>(i)].Sample(node(), 0);
  return true;
}

void Animation::Stop() { playing_ = false; }

bool Animation::IsPlaying(const std::string& name) const { return playing_ && currentClip() == name; }

const std::string& Animation::currentClip() const {
  return current_ < 0 ? kNoClip : clips_[static_cast<size_t>(current_)].name;
}

void Animation::Sample(const std::string& name, float time) {
  if (const AnimationClip* c = GetClip(name)) c->Sample(node(), time);
}

void Animation::AddTrigger(const std::string& trigger, const std::string& clip) { triggers_[trigger] = clip; }

bool Animation::SetTrigger(const std::string& trigger) {
  auto it = triggers_.find(trigger);
  if (it == triggers_.end()) return false;
  return Play(it->second);
}

void Animation::Update() {
  if (!playing_ || current_ < 0) return;
  const Time& clock = Engine::Current().time();
  time_ += unscaled_ ? clock.unscaledDeltaTime() : clock.deltaTime();
  const AnimationClip& clip = clips_[static_cast<size_t>(current_)];
  const double length = clip.Length();
  // A clip of zero length comes here in every wrap mode, because fmod by zero below would give
  // NaN; it finishes on its first Update.
  if (clip.wrapMode == WrapMode::Once || length <= 0) {
    if (time_ < length - kEndSlack) {
      clip.Sample(node(), static_cast<float>(time_));
      return;
    }
    time_ = length;
    clip.Sample(node(), static_cast<float>(length));
    // Cleared before the handlers run, so a handler that calls Play is not stopped again here.
    playing_ = false;
    std::string name = clip.name;  // a handler may replace the clip
    onClipFinished.Invoke(name);
    return;
  }
  if (clip.wrapMode == WrapMode::Loop) {
    time_ = std::fmod(time_, length);
    clip.Sample(node(), static_cast<float>(time_));
    return;
  }
  // One cycle is there and back: with length 2, time_ runs from 0 to 4, and 3.5 samples the clip
  // at 0.5.
  time_ = std::fmod(time_, 2 * length);
  clip.Sample(node(), static_cast<float>(time_ <= length ? time_ : 2 * length - time_));
}

}  // namespace platform

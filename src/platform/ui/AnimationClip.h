#pragma once
// A named clip: tracks of keyframes over time, each driving one property of a node found by its
// path below the animated node ("" is the node itself, "a/b" a grandchild).
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/ui/Easing.h"

namespace platform {

class Node;

enum class AnimProperty { Alpha, Position, Scale, Active };

enum class WrapMode { Once, Loop, PingPong };

struct Keyframe {
  float time = 0;
  Vec3 value{};
  Ease ease = Ease::Linear;  // shapes the way from this key to the next

  Keyframe() = default;
  Keyframe(float t, float v, Ease e = Ease::Linear) : time(t), value(v, 0, 0), ease(e) {}
  Keyframe(float t, Vec2 v, Ease e = Ease::Linear) : time(t), value(v.x, v.y, 0), ease(e) {}
  Keyframe(float t, Vec3 v, Ease e = Ease::Linear) : time(t), value(v), ease(e) {}
};

struct AnimationTrack {
  std::string path;
  AnimProperty property = AnimProperty::Alpha;
  std::vector<Keyframe> keys;  // in time order

  // The value at `time`: held before the first key and after the last; Active steps, never blends.
  Vec3 Evaluate(float time) const;
  void ApplyTo(Node& target, float time) const;
};

struct AnimationClip {
  std::string name;
  std::vector<AnimationTrack> tracks;
  WrapMode wrapMode = WrapMode::Once;
  float length = -1;  // negative: the time of the last key

  AnimationClip() = default;
  explicit AnimationClip(std::string clipName, WrapMode wrap = WrapMode::Once)
      : name(std::move(clipName)), wrapMode(wrap) {}

  // Builders; keys may be given in any order.
  AnimationClip& Alpha(std::string path, std::vector<Keyframe> keys);
  AnimationClip& Position(std::string path, std::vector<Keyframe> keys);
  AnimationClip& Scale(std::string path, std::vector<Keyframe> keys);
  AnimationClip& Active(std::string path, std::vector<Keyframe> keys);

  float Length() const;
  // Writes every track at `time` onto the nodes below `root`; tracks whose path is missing are skipped.
  void Sample(Node& root, float time) const;

 private:
  AnimationClip& AddTrack(std::string path, AnimProperty property, std::vector<Keyframe> keys);
};

}  // namespace platform

/*
 * Turns a time into property values on nodes. The builders sort a track's keys as they store it;
 * Sample finds each track's node by path, and ApplyTo writes there what Evaluate computes from the
 * keys around that time. No play position is kept here, so times can be sampled in any order.
 */
#include "platform/ui/AnimationClip.h"

#include <algorithm>

#include "platform/core/Node.h"

namespace platform {

Vec3 AnimationTrack::Evaluate(float time) const {
  if (keys.empty()) return {};
  if (time <= keys.front().time) return keys.front().value;
  if (time >= keys.back().time) return keys.back().value;
  // Finds the first key later than time. The two checks above put time between the first and last
  // key, so both next and next - 1 exist.
  auto next = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const Keyframe& k) { return t < k.time; });
  const Keyframe& b = *next;
  const Keyframe& a = *(next - 1);
  if (property == AnimProperty::Active) return a.value;
  float span = b.time - a.time;
  // The earlier key's ease shapes the span: with keys at 1 and 3, time 1.5 is progress 0.25, and a
  // linear ease from 0 to 10 gives 2.5.
  float f = span > 0 ? platform::Evaluate(a.ease, (time - a.time) / span) : 1;
  return {Lerp(a.value.x, b.value.x, f), Lerp(a.value.y, b.value.y, f), Lerp(a.value.z, b.value.z, f)};
}

void AnimationTrack::ApplyTo(Node& target, float time) const {
  // Evaluate returns zeros for a track without keys, which would hide the target or switch it off.
  if (keys.empty()) return;
  Vec3 v = Evaluate(time);
  switch (property) {
    case AnimProperty::Alpha: target.SetAlpha(v.x); break;
    case AnimProperty::Position: target.SetLocalPosition(v); break;
    case AnimProperty::Scale: target.SetLocalScale(v.xy()); break;
    case AnimProperty::Active: target.SetActive(v.x != 0); break;
  }
}

AnimationClip& AnimationClip::AddTrack(std::string path, AnimProperty property, std::vector<Keyframe> keys) {
  // Evaluate and Length rely on time order. A stable sort keeps keys with equal times as given, so
  // two keys at one time make a jump.
  std::stable_sort(keys.begin(), keys.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
  tracks.push_back({std::move(path), property, std::move(keys)});
  return *this;
}

AnimationClip& AnimationClip::Alpha(std::string path, std::vector<Keyframe> keys) {
  return AddTrack(std::move(path), AnimProperty::Alpha, std::move(keys));
}
AnimationClip& AnimationClip::Position(std::string path, std::vector<Keyframe> keys) {
  return AddTrack(std::move(path), AnimProperty::Position, std::move(keys));
}
AnimationClip& AnimationClip::Scale(std::string path, std::vector<Keyframe> keys) {
  return AddTrack(std::move(path), AnimProperty::Scale, std::move(keys));
}
AnimationClip& AnimationClip::Active(std::string path, std::vector<Keyframe> keys) {
  return AddTrack(std::move(path), AnimProperty::Active, std::move(keys));
}

float AnimationClip::Length() const {
  if (length >= 0) return length;
  float end = 0;
  for (const AnimationTrack& t : tracks)
    if (!t.keys.empty()) end = std::max(end, t.keys.back().time);
  return end;
}

void AnimationClip::Sample(Node& root, float time) const {
  for (const AnimationTrack& t : tracks) {
    Node* target = t.path.empty() ? &root : root.Find(t.path);
    if (target) t.ApplyTo(*target, time);
  }
}

}  // namespace platform

/*
 * Brings a motion's node back to x = 0 before a transition, and plays or measures named clips for
 * the subclasses.
 */
#include "ui/stack/SSMotion.h"

#include "platform/core/Node.h"
#include "platform/ui/Animation.h"

namespace Vellora::KeyRush {

void SSMotion::Reset(AnimType animType) {
  m_State = animType;
  platform::Vec3 p = node().localPosition();
  node().SetLocalPosition({0, p.y, p.z});
}

platform::Animation* SSMotion::Clips() const { return node().GetComponent<platform::Animation>(); }

void SSMotion::PlayClip(const std::string& clip) const {
  platform::Animation* anim = Clips();
  // The check comes before Stop, so a missing clip leaves whatever is playing now undisturbed.
  if (!anim || !anim->HasClip(clip)) return;
  anim->Stop();
  // Transitions run on real time, like the stack's waits for them.
  anim->SetUseUnscaledTime(true);
  anim->Play(clip);
}

float SSMotion::ClipLength(const std::string& clip) const {
  platform::Animation* anim = Clips();
  return anim ? anim->ClipLength(clip) : 0;
}

}  // namespace Vellora::KeyRush

#pragma once
// A screen's transition. The stack uses the first motion in the screen's tree: it parks the
// motion's node out of view while the screen loads and brings it back to x = 0 when it plays, so
// the motion belongs on a child of the screen's root, laid out at x = 0.
#include <string>

#include "platform/core/Component.h"
#include "ui/stack/SSTypes.h"

namespace platform {
class Animation;
}

namespace Vellora::KeyRush {

class SSMotion : public platform::Component {
 public:
  AnimType m_State = AnimType::NO_ANIM;

  // Before a transition: remembers it and brings the node back into view.
  virtual void Reset(AnimType animType);
  // Lengths in seconds; the stack waits that long (real time) after starting the transition.
  virtual float TimeShow() { return 0; }
  virtual float TimeHide() { return 0; }
  virtual void PlayShow() {}
  virtual void PlayHide() {}
  virtual float TimeShowBack() { return 0; }
  virtual float TimeHideBack() { return 0; }
  virtual void PlayShowBack() {}
  virtual void PlayHideBack() {}

 protected:
  // The Animation on this node, if any.
  platform::Animation* Clips() const;
  void PlayClip(const std::string& clip) const;
  float ClipLength(const std::string& clip) const;
};

// A popup's motion: the show clip plays without holding the open up; the close waits for the hide clip.
class PopupMotion : public SSMotion {
 public:
  std::string showClip = "Show";
  std::string hideClip = "Hide";

  float TimeHide() override { return ClipLength(hideClip); }
  void PlayShow() override { PlayClip(showClip); }
  void PlayHide() override { PlayClip(hideClip); }
};

// A screen's motion with show and hide clips, each waited for (0 when the clip is missing).
class TransactionAnimationScene : public SSMotion {
 public:
  std::string showClip = "Show";
  std::string hideClip = "Hide";

  float TimeShow() override { return ClipLength(showClip); }
  float TimeHide() override { return ClipLength(hideClip); }
  void PlayShow() override { PlayClip(showClip); }
  void PlayHide() override { PlayClip(hideClip); }
};

}  // namespace Vellora::KeyRush

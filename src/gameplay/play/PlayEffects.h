#pragma once
// The short effects of the play screen: a judgement word that pops in and fades out, with or
// without a burst of sparks from a ParticleEffect on the same node.
#include "platform/core/Component.h"

namespace Uni {

class JudgementFx : public platform::Component {
 public:
  // Seconds from the pop to the end of the fade.
  float life = 0.7f;

  // From the start, on a shown node.
  void Play();
  // Ends it at once; sparks in flight go too.
  void Stop();
  bool isPlaying() const { return playing_; }

  void Update() override;

 private:
  void Apply();
  float t_ = 0;
  bool playing_ = false;
};

}  // namespace Uni

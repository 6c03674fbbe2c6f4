/*
 * Advances a linear factor each frame, turns it into an eased value through Sample and hands that
 * to the subclass's Apply. Play sets the direction and restarts the delay; Update then uses up the
 * delay, moves the factor and, for a Once tween, ends in Finish.
 */
#include "platform/ui/Tween.h"

#include "platform/core/Engine.h"

namespace platform {
namespace {
// Frame times arrive as floats: n frames of 1/n s may sum to a hair under 1 s.
constexpr double kEndSlack = 1e-5;
}  // namespace

void Tween::Play(bool forward) {
  direction_ = forward ? 1 : -1;
  waited_ = 0;
  delayDone_ = false;
  playing_ = true;
  if ((forward && factor_ <= 0) || (!forward && factor_ >= 1)) Sample(static_cast<float>(factor_));
}

void Tween::ResetToBeginning() {
  factor_ = direction_ > 0 ? 0 : 1;
  waited_ = 0;
  delayDone_ = false;
  Sample(static_cast<float>(factor_));
}

void Tween::Sample(float factor) { Apply(factor <= 0 ? 0.f : factor >= 1 ? 1.f : Evaluate(ease_, factor)); }

void Tween::ResetSettings(float duration) {
  SetDuration(duration);
  delay_ = 0;
  ease_ = Ease::Linear;
  style_ = Style::Once;
  onFinished.Clear();
  direction_ = 1;
  factor_ = 0;
}

void Tween::Update() {
  if (!playing_) return;
  const Time& clock = Engine::Current().time();
  double dt = unscaled_ ? clock.unscaledDeltaTime() : clock.deltaTime();
  if (!delayDone_) {
    waited_ += dt;
    if (waited_ < delay_ - kEndSlack) return;
    delayDone_ = true;
    // With a 0.5 s delay and 0.2 s frames, the third frame has waited 0.6 s, so 0.1 s goes into
    // the movement.
    dt = waited_ - delay_;  // what is left of this frame after the delay ran out
    if (dt <= kEndSlack) return;
  }
  if (duration_ <= 0) {
    factor_ = direction_ > 0 ? 1 : 0;
    Finish();
    return;
  }
  factor_ += direction_ * dt / duration_;
  const double slack = kEndSlack / duration_;
  switch (style_) {
    case Style::Once:
      if ((direction_ > 0 && factor_ >= 1 - slack) || (direction_ < 0 && factor_ <= slack)) {
        factor_ = direction_ > 0 ? 1 : 0;
        Finish();
        return;
      }
      break;
    case Style::Loop:
      while (factor_ >= 1) factor_ -= 1;
      while (factor_ < 0) factor_ += 1;
      break;
    case Style::PingPong:
      // An overshoot is reflected: 1.2 becomes 0.8 and the direction turns. The loop handles
      // frames longer than a whole pass.
      while (factor_ > 1 || factor_ < 0) {
        factor_ = factor_ > 1 ? 2 - factor_ : -factor_;
        direction_ = -direction_;
      }
      break;
  }
  Sample(static_cast<float>(factor_));
}

void Tween::Finish() {
  Sample(static_cast<float>(factor_));
  // Cleared before the handlers run, so one that calls Play again is not stopped afterwards.
  playing_ = false;
  onFinished.Invoke();
}

}  // namespace platform

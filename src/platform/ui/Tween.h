#pragma once
// Base of the tweens: a progress factor from 0 to 1 driven by elapsed time (scaled game time
// unless told to use real time), after an optional delay, shaped by an easing curve.
// Frame rate changes only how often the value is written, never when the tween ends.
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Node.h"
#include "platform/ui/Easing.h"
#include "platform/ui/Signal.h"

namespace platform {

class Tween : public Component {
 public:
  enum class Style { Once, Loop, PingPong };

  float duration() const { return duration_; }
  void SetDuration(float seconds) { duration_ = seconds < 0 ? 0 : seconds; }
  // Counted from every PlayForward / PlayReverse / ResetToBeginning.
  float delay() const { return delay_; }
  void SetDelay(float seconds) { delay_ = seconds < 0 ? 0 : seconds; }
  Ease ease() const { return ease_; }
  void SetEase(Ease e) { ease_ = e; }
  Style style() const { return style_; }
  void SetStyle(Style s) { style_ = s; }
  // Real time keeps UI moving while the game clock is slowed or stopped.
  bool useUnscaledTime() const { return unscaled_; }
  void SetUseUnscaledTime(bool unscaled) { unscaled_ = unscaled; }

  // Raised when a Once tween reaches its end (1 forwards, 0 in reverse).
  Signal<> onFinished;

  // Plays from the current factor towards 1 (forward) or 0 (reverse), after the delay. When the
  // factor sits at the starting end, that end's value is written at once.
  void PlayForward() { Play(true); }
  void PlayReverse() { Play(false); }
  void Play(bool forward);
  // Back to the starting end of the current direction, written at once; the delay starts again.
  void ResetToBeginning();
  void Stop() { playing_ = false; }

  bool IsPlaying() const { return playing_; }
  bool forward() const { return direction_ > 0; }
  // Linear progress 0..1, before easing.
  float factor() const { return static_cast<float>(factor_); }
  // Writes the value for a linear progress (eased here).
  void Sample(float factor);

  void Update() override;

 protected:
  // Writes the tweened property for an eased progress (may be outside 0..1 for overshooting curves).
  virtual void Apply(float easedFactor) = 0;
  // Lerp that lands exactly on `b` at 1 and on `a` at 0.
  static float Mix(float a, float b, float f) { return f == 1 ? b : f == 0 ? a : a + (b - a) * f; }
  static Vec2 Mix(Vec2 a, Vec2 b, float f) { return {Mix(a.x, b.x, f), Mix(a.y, b.y, f)}; }
  static Vec3 Mix(Vec3 a, Vec3 b, float f) { return {Mix(a.x, b.x, f), Mix(a.y, b.y, f), Mix(a.z, b.z, f)}; }
  // Used by the Begin helpers: plain settings, no handlers, no delay.
  void ResetSettings(float duration);

 private:
  void Finish();

  float duration_ = 1;
  float delay_ = 0;
  Ease ease_ = Ease::Linear;
  Style style_ = Style::Once;
  bool unscaled_ = false;
  bool playing_ = false;
  int direction_ = 1;
  double factor_ = 0;
  double waited_ = 0;  // of the delay, since the last play or reset
  bool delayDone_ = false;
};

}  // namespace platform

#pragma once
// How many requests a connection may send: a bucket refilled at `perSecond`, holding a burst of
// twice that. A little over, a request is refused; far over (a whole second's worth owed), the
// connection goes.
#include <algorithm>
#include <cstdint>

namespace Vellora::KeyRush::Battle {

class RequestBudget {
 public:
  enum class Verdict { Allowed, Refused, Close };
  RequestBudget(int perSecond, int64_t nowMs) : rate_(perSecond), tokens_(2.0 * perSecond), atMs_(nowMs) {}

  Verdict Take(int64_t nowMs) {
    tokens_ = std::min(2 * rate_, tokens_ + rate_ * static_cast<double>(nowMs - atMs_) / 1000.0);
    atMs_ = nowMs;
    tokens_ -= 1;
    if (tokens_ >= 0) return Verdict::Allowed;
    return tokens_ < -rate_ ? Verdict::Close : Verdict::Refused;
  }

 private:
  double rate_, tokens_;
  int64_t atMs_;
};

}  // namespace Vellora::KeyRush::Battle

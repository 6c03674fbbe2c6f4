/*
 * Computes Elo ratings after replacing unrated values with the starting one.
 */
#include "battle/Rating.h"

#include <algorithm>
#include <cmath>

namespace Vellora::KeyRush::Battle {

int32_t EffectiveRating(int32_t stored) { return stored <= 0 ? kStartingRating : stored; }

int32_t RatingAfter(int32_t rating, int32_t opponent, double outcome) {
  const double a = EffectiveRating(rating), b = EffectiveRating(opponent);
  // Equal ratings expect 0.5, so a win at 1000 gives 1016; a favourite 400 points ahead gains only
  // 3.
  const double expected = 1.0 / (1.0 + std::pow(10.0, (b - a) / 400.0));
  // Never below 1: 0 means "never rated".
  return std::max<int32_t>(1, static_cast<int32_t>(std::lround(a + kRatingK * (outcome - expected))));
}

}  // namespace Vellora::KeyRush::Battle

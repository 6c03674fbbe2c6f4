#pragma once
// The battle rating: Elo with K = 32 on a 400-point scale. A player new to battles (rating 0)
// counts as 1000. A draw moves both ratings towards each other.
#include <cstdint>

namespace Vellora::KeyRush::Battle {

inline constexpr int32_t kStartingRating = 1000;
inline constexpr double kRatingK = 32;

// The rating a player starts a battle from.
int32_t EffectiveRating(int32_t stored);
// `outcome`: 1 won, 0.5 draw, 0 lost; returns the new rating of `rating` against `opponent`.
int32_t RatingAfter(int32_t rating, int32_t opponent, double outcome);

}  // namespace Vellora::KeyRush::Battle

#pragma once
// The game's own short sounds and menu music, by packaged file name (under the streaming folder).
namespace Vellora::Utils::GameSounds {

inline constexpr const char* kMenuMusic = "sounds/menu_music.ogg";
inline constexpr const char* kButtonClick = "sounds/click.ogg";
inline constexpr const char* kResultMusic = "sounds/result.ogg";
inline constexpr const char* kNewBest = "sounds/new_best.ogg";
inline constexpr const char* kMoney = "sounds/money.ogg";

}  // namespace Vellora::Utils::GameSounds

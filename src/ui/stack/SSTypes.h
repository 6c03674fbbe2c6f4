#pragma once
// Small types shared by the screen stack and the screens it runs.
#include <any>
#include <cstdint>
#include <functional>

namespace Vellora::KeyRush {

class SSController;

// How screens are laid out: each screen with its own cameras in its own area of the world
// (CameraAndMesh), or every screen at the origin (Canvas).
enum class UIType : int32_t { Canvas = 0, CameraAndMesh = 1 };

// What a screen does with the music when it gains focus.
enum class Bgm : int32_t { NONE = 0, SAME = 1, PLAY = 2, CUSTOM = 3 };

// The transition a screen's motion plays.
enum class AnimType : int32_t { NO_ANIM = 0, SHOW = 1, SHOW_BACK = 2, HIDE = 3, HIDE_BACK = 4 };

// What an open hands to the screen's controller (OnSet); empty means no data.
using SceneData = std::any;
using ControllerCallback = std::function<void(SSController&)>;
using Callback = std::function<void()>;

}  // namespace Vellora::KeyRush

#pragma once
// Builders of the game's screens: each fills a root node already named like its screen and
// attaches the screen's controller.
namespace platform {
class Node;
class Scene;
}  // namespace platform

namespace Vellora::KeyRush {

// "FirstLoad": the start-up screen.
void BuildFirstLoadScreen(platform::Node& root);
// "Menu": the overlay with lives, diamonds, stars and the panel buttons.
void BuildMenuScreen(platform::Node& root);
// "Music_": the home screen with its battle home, song list and settings panels.
void BuildHomeScreen(platform::Node& root);

// Registers every screen above under its scene name.
void RegisterGameScreens(platform::Scene& scene);

}  // namespace Vellora::KeyRush

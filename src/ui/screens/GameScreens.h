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

// "Language": the language chooser the settings panel opens (LanguagePopup.h).
// "Shop", "Rate1", "Rate2", "Notice", "ExitGame": the popups under ui/popups.

// Registers every screen and popup above under its scene name.
void RegisterGameScreens(platform::Scene& scene);

}  // namespace Vellora::KeyRush

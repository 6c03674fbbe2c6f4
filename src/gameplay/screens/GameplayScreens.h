#pragma once
// Builders of the play screens: each fills a root node already named like its screen and attaches
// the screen's controller.
namespace platform {
class Node;
class Scene;
}  // namespace platform

namespace Uni {

// "OnManager": the play field, its cameras, the score, progress and stars, the loading overlay.
void BuildOnManagerScreen(platform::Node& root);
// "Continue": the popup offered after a failure.
void BuildContinuePopup(platform::Node& root);
void BuildPausePopup(platform::Node& root);

// Registers both under their scene names.
void RegisterGameplayScreens(platform::Scene& scene);

}  // namespace Uni

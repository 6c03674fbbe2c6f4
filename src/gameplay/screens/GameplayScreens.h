#pragma once
// Builders of the play screens: each fills a root node already named like its screen and attaches
// the screen's controller.
namespace platform {
class Engine;
class Node;
}  // namespace platform

namespace Uni {

// "OnManager": the play field, its cameras, the score, progress and stars, the loading overlay; its
// run plays on `engine`'s music and note players, clock, input and storage.
void BuildOnManagerScreen(platform::Node& root, platform::Engine& engine);
// "Continue": the popup offered after a failure.
void BuildContinuePopup(platform::Node& root);
void BuildPausePopup(platform::Node& root);

// Registers them under their scene names in `engine`'s scene.
void RegisterGameplayScreens(platform::Engine& engine);

}  // namespace Uni

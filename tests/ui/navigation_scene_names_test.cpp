/*
 * Pins the text names of the Scenes values and of the home panels, which other code uses to find
 * screens and panels and to report them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/navigation/MainMenuTypes.h"
#include "ui/navigation/ProjectConstants.h"

using namespace Vellora::KeyRush;
using ProjectConstants::Scenes;

TEST(NavigationSceneNames, EveryIdentifierHasItsNameAndTheEdgesAreInvalid) {
  // Names exist for 1 to 15. The values 0 and 16 lie just outside, -1 and 1000 far outside, and
  // they must all give the same fallback.
  const std::vector<std::pair<int, std::string>> cases = {
      {-1, "InvalidScene"}, {0, "InvalidScene"}, {1, "Root"},      {2, "Loading"},   {3, "Music_"},
      {4, "Menu"},          {5, "FirstLoad"},    {6, "Notice"},    {7, "Shop"},      {8, "Reward_"},
      {9, "Language"},      {10, "Rate2"},       {11, "Rate1"},    {12, "ExitGame"}, {13, "OnManager"},
      {14, "Finish"},       {15, "Continue"},    {16, "InvalidScene"}, {1000, "InvalidScene"},
  };
  for (const auto& [value, name] : cases) {
    SCOPED_TRACE(value);
    EXPECT_EQ(ProjectConstants::SceneNames::GetSceneName(static_cast<Scenes>(value)), name);
    EXPECT_EQ(ProjectConstants::ExtentionHelpers::GetName(static_cast<Scenes>(value)), name);
  }
  EXPECT_EQ(ProjectConstants::SceneNames::GetSceneName(Scenes::END), "InvalidScene");
}

TEST(NavigationSceneNames, HomePanelsAreReportedByTheirEnumerationNames) {
  // The function returns a C string, so the text has to be compared; EXPECT_EQ would compare
  // pointers.
  EXPECT_STREQ(GroupHomeSceneTypeName(GroupHomeSceneType::BattleHome), "BattleHome");
  EXPECT_STREQ(GroupHomeSceneTypeName(GroupHomeSceneType::SongList), "SongList");
  EXPECT_STREQ(GroupHomeSceneTypeName(GroupHomeSceneType::SettingUI), "SettingUI");
}

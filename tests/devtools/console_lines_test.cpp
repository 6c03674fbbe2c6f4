/*
 * Runs console lines as a batch, printing each non-empty result to a stream, and checks when they
 * run. Lines handed over for the home screen wait until the game gets there, or until the pending
 * ones are run by hand, which logs a warning. One fixture has no home screen; the other boots the
 * game offline.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "devtools/DevTools.h"
#include "devtools_fixture.h"
#include "profile/profile/ProfileHelper.h"
#include "ui/stack/SSSceneManager.h"
#include "ui/startup/GameBoot.h"

namespace {

using Vellora::KeyRush::IsGameAtHome;
using Vellora::KeyRush::RunConsoleLines;
using Vellora::KeyRush::RunConsoleLinesAtHome;
using Vellora::KeyRush::RunPendingConsoleLines;

class ConsoleLinesTest : public devtools_testing::DevToolsFixture {};

TEST_F(ConsoleLinesTest, EachResultIsPrintedOnItsLine) {
  const int32_t before = profile().CurrentDiamond();
  std::ostringstream out;
  // "gem 1000" answers with empty text and prints nothing, so four commands give three lines of
  // output.
  RunConsoleLines({"gem 1000", "gem", "checkquality", "nope"}, out);
  EXPECT_EQ(profile().CurrentDiamond(), before + 1000);
  EXPECT_EQ(out.str(),
            "Could not find matching parameter list for command \"gem\" with parameters [].\n"
            "Fantastic (5)\n"
            "Unknown command nope\n");
}

TEST_F(ConsoleLinesTest, PendingLinesRunWhenAskedWithAWarning) {
  std::ostringstream out;
  RunConsoleLinesAtHome(engine(), {"checkquality"}, out);
  StepFrames(5);
  EXPECT_EQ(out.str(), "");  // no home screen in this engine
  // Returns how many lines were run and takes them off the queue, so the second call finds 0.
  EXPECT_EQ(RunPendingConsoleLines(engine()), 1u);
  EXPECT_EQ(out.str(), "Fantastic (5)\n");
  EXPECT_TRUE(log().Contains(platform::LogLevel::Warning, "Console lines run before the game reached its home screen"));
  EXPECT_EQ(RunPendingConsoleLines(engine()), 0u);
}

// A game booted as the program boots it: the lines wait for the home screen.
class BootedConsoleLinesTest : public testing_support::EngineFixture {};

TEST_F(BootedConsoleLinesTest, LinesRunOnceTheHomeScreenIsShown) {
  Vellora::KeyRush::GameBoot(engine(), {.offline = true});
  Vellora::KeyRush::InstallDevTools(engine());
  std::ostringstream out;
  RunConsoleLinesAtHome(engine(), {"gem 1000", "checkquality"}, out);
  auto homeReached = Vellora::KeyRush::WhenHomeReached();
  StepFrames(2);
  EXPECT_FALSE(IsGameAtHome());
  EXPECT_FALSE(homeReached());
  EXPECT_EQ(out.str(), "");
  // Waits for output rather than for the home screen, as the effects of the lines are what is
  // checked next.
  ASSERT_TRUE(StepUntil([&] { return !out.str().empty(); }, 1200));
  EXPECT_EQ(Vellora::KeyRush::SSSceneManager::Instance().CurrentScreen(), "Music_");
  EXPECT_EQ(out.str(), "Fantastic (5)\n");
  EXPECT_TRUE(homeReached());
  const auto& profile = Vellora::Utils::ProfileHelper::Instance();
  // A new profile's diamonds and the thousand the console added.
  EXPECT_EQ(profile.CurrentDiamond(), profile.PrepareNewUserData()->diamond + 1000);
  // The lines run at home are no longer pending, so the thousand diamonds can't be added a second
  // time.
  EXPECT_EQ(RunPendingConsoleLines(engine()), 0u);
}

}  // namespace

/*
 * Tests the GM window, which captures log lines, shows them filtered and coloured, and runs typed
 * commands. Lines are gathered in a list, those from other threads too; while the window is open,
 * each frame brings the view up to date with the newest entries that pass the filter, at most 20.
 * Three quick presses on a button open it, and so does the scene manager's debug overlay. Results
 * of typed commands are written to the log, so they reach the window by the same path as other
 * lines.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "devtools/gm/GMTool.h"
#include "devtools_fixture.h"
#include "platform/core/Log.h"
#include "platform/core/Node.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextInput.h"
#include "ui/navigation/SceneManager.h"

namespace {

using Vellora::KeyRush::GMTool;
using Vellora::KeyRush::LogInfo;
using Filter = GMTool::LogInfoFilter;

class GmToolTest : public devtools_testing::DevToolsFixture {
 protected:
  void SetUp() override {
    DevToolsFixture::SetUp();
    tool = &GMTool::Instance();
    StepFrames(1);  // started: the log is captured from here on
  }

  // The opening button pressed by a finger through the window's camera.
  void PressOpenButton() {
    // Goes through touch input and the window's own camera instead of calling the handler. Each
    // press takes two frames, which count towards the time between presses.
    const auto* camera = tool->cameraGM->GetComponent<platform::Camera>();
    Tap(*camera, tool->openButton()->node().position());
  }

  GMTool* tool = nullptr;
};

TEST_F(GmToolTest, CapturesEveryLogLine) {
  platform::Log::Warning("careful");
  platform::Log::Exception("boom");
  const auto& logged = tool->ListLog();
  // At least two, because lines logged before these may have been captured as well; the checks
  // therefore count from the end.
  ASSERT_GE(logged.size(), 2u);
  EXPECT_EQ(logged[logged.size() - 2].logString, "careful");
  EXPECT_EQ(logged[logged.size() - 2].logType, platform::LogLevel::Warning);
  EXPECT_EQ(logged.back().logString, "boom");
  EXPECT_EQ(logged.back().logType, platform::LogLevel::Exception);
  tool->Clear();
  EXPECT_TRUE(tool->ListLog().empty());
}

TEST_F(GmToolTest, LinesLoggedOnOtherThreadsAreCapturedToo) {
  // Emptied first, so that the 200 entries expected below are the worker's lines alone.
  tool->Clear();
  tool->Open();
  // Atomic because the worker sets it while this thread polls it.
  std::atomic<bool> done{false};
  std::thread worker([&] {
    for (int i = 0; i < 200; ++i) platform::Log::Info("worker " + std::to_string(i));
    done = true;
  });
  // The window keeps reading the log while the worker writes to it.
  while (!done) StepFrames(1);
  worker.join();
  // One more step takes in the lines written after the last polled frame.
  StepFrames(1);
  const auto& logged = tool->ListLog();
  ASSERT_EQ(logged.size(), 200u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(logged[static_cast<size_t>(i)].logString, "worker " + std::to_string(i));
  EXPECT_EQ(tool->ShownTexts().size(), 20u);
}

TEST_F(GmToolTest, FilterShowsOnlyItsLevelNewestFirstAtMostTwenty) {
  tool->Clear();
  // Gives 30 warnings, 30 infos and 3 errors, the errors at 0, 10 and 20, mixed so that a filter
  // has to skip lines.
  for (int i = 0; i < 30; ++i) {
    platform::Log::Warning("warning " + std::to_string(i));
    platform::Log::Info("info " + std::to_string(i));
    if (i % 10 == 0) platform::Log::Error("error " + std::to_string(i));
  }
  tool->OnLogFilterChange(static_cast<int>(Filter::WARNING));
  tool->Open();
  std::vector<std::string> shown = tool->ShownTexts();
  ASSERT_EQ(shown.size(), 20u);
  // The newest comes first: entry 0 is warning 29 and entry 19 is warning 10.
  for (size_t i = 0; i < shown.size(); ++i)
    EXPECT_EQ(shown[i], "<color=yellow>warning " + std::to_string(29 - i) + "\n</color>\n-------------------------");

  tool->OnLogFilterChange(static_cast<int>(Filter::ERROR));
  // The new filter shows at once, without a frame in between.
  shown = tool->ShownTexts();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown.front(), "<color=red>error 20\n</color>\n-------------------------");

  tool->OnLogFilterChange(static_cast<int>(Filter::EXCEPTION));
  EXPECT_TRUE(tool->ShownTexts().empty());
  // An empty view keeps a height of 10.
  EXPECT_EQ(tool->contentHeight(), 10.f);

  tool->OnLogFilterChange(static_cast<int>(Filter::VERBOSE));
  shown = tool->ShownTexts();
  ASSERT_EQ(shown.size(), 20u);
  EXPECT_EQ(shown.front(), "<color=white>info 29\n</color>\n-------------------------");
  EXPECT_GT(tool->contentHeight(), 20 * GMTool::kEntryFontSize);
}

TEST_F(GmToolTest, LongLinesShowTheirLast999Characters) {
  std::string line;
  for (int i = 0; i < 1500; ++i) line.push_back(static_cast<char>('a' + i % 26));
  // 1500 - 999 = 501, so the cut keeps the text from index 501 on, and a note says that it was
  // shortened.
  const std::string text = GMTool::EntryText({line, "", platform::LogLevel::Error}, false);
  EXPECT_EQ(text, "<color=red>" + line.substr(501) + "\n... (limit show)</color>\n-------------------------");

  // A line of 999 characters is shown whole; from 1000 on it is cut.
  const std::string short999(999, 'x');
  EXPECT_EQ(GMTool::EntryText({short999, "", platform::LogLevel::Info}, false),
            "<color=white>" + short999 + "\n</color>\n-------------------------");
  // One character too many: the leading y is dropped and the 999 x remain.
  const std::string long1000 = "y" + std::string(999, 'x');
  EXPECT_EQ(GMTool::EntryText({long1000, "", platform::LogLevel::Warning}, false),
            "<color=yellow>" + std::string(999, 'x') + "\n... (limit show)</color>\n-------------------------");

  // Characters, not bytes: the window never splits one.
  std::string wide;
  // Each é takes two bytes. 999 is odd, so cutting by bytes would start in the middle of one;
  // counting characters keeps 999 whole ones, 1998 bytes.
  for (int i = 0; i < 1200; ++i) wide += "\xc3\xa9";  // é
  std::string window;
  for (int i = 0; i < 999; ++i) window += "\xc3\xa9";
  EXPECT_EQ(GMTool::EntryText({wide, "", platform::LogLevel::Info}, false),
            "<color=white>" + window + "\n... (limit show)</color>\n-------------------------");
}

TEST_F(GmToolTest, FullViewAddsStackTraces) {
  const LogInfo info{"failed", "at Game.Run()", platform::LogLevel::Exception};
  EXPECT_EQ(GMTool::EntryText(info, false), "<color=magenta>failed\n</color>\n-------------------------");
  EXPECT_EQ(GMTool::EntryText(info, true), "<color=magenta>failed\n<= at Game.Run()</color>\n-------------------------");
  // With no stack trace the full view adds no "<=" part. An Assert line is white, like an info
  // line.
  EXPECT_EQ(GMTool::EntryText({"plain", "", platform::LogLevel::Assert}, true),
            "<color=white>plain\n</color>\n-------------------------");
}

TEST_F(GmToolTest, OpenWindowFollowsTheLogEachFrame) {
  tool->Open();
  tool->Clear();
  // The step lets the open window take over the emptied log before its view is read.
  StepFrames(1);
  EXPECT_TRUE(tool->ShownTexts().empty());
  platform::Log::Info("first");
  platform::Log::Info("second");
  StepFrames(1);
  std::vector<std::string> shown = tool->ShownTexts();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_NE(shown[0].find("second"), std::string::npos);
  EXPECT_EQ(tool->cacheLength, 2);

  // Closed, it leaves the view alone.
  tool->Back();
  platform::Log::Info("third");
  StepFrames(2);
  EXPECT_EQ(tool->ShownTexts().size(), 2u);
  // Still 2, though a third line has been logged: this count moves with the view, not with the
  // log.
  EXPECT_EQ(tool->cacheLength, 2);
}

TEST_F(GmToolTest, TwoQuickPressesDoNothingAThirdOpens) {
  ASSERT_FALSE(tool->isShow);
  StepFrames(60);  // well past the start: the first press is never "quick"
  PressOpenButton();
  StepFrames(12);
  PressOpenButton();
  EXPECT_FALSE(tool->isShow);
  // The first press came after a long pause and leaves the count at 0, the second raises it to 1,
  // and the third opens the window.
  EXPECT_EQ(tool->timePress, 1);
  StepFrames(12);
  PressOpenButton();
  EXPECT_TRUE(tool->isShow);
  EXPECT_TRUE(tool->objShowGM->activeSelf());
  EXPECT_FALSE(tool->objHideGM->activeSelf());
  tool->Back();
  EXPECT_FALSE(tool->objShowGM->activeSelf());
  EXPECT_TRUE(tool->objHideGM->activeSelf());
}

TEST_F(GmToolTest, ASlowPressStartsTheGestureAgain) {
  StepFrames(60);
  PressOpenButton();
  StepFrames(12);
  PressOpenButton();
  StepFrames(35);  // more than half a second after the second press
  PressOpenButton();
  EXPECT_FALSE(tool->isShow);
  // The late press sets the count back to 0 and is itself the first of a new gesture, so two more
  // quick presses are enough to open the window.
  EXPECT_EQ(tool->timePress, 0);
  StepFrames(12);
  PressOpenButton();
  EXPECT_FALSE(tool->isShow);
  StepFrames(12);
  PressOpenButton();
  EXPECT_TRUE(tool->isShow);

  // Switched off, the button does nothing.
  tool->Back();
  tool->isUseGM = false;
  for (int i = 0; i < 3; ++i) {
    PressOpenButton();
    StepFrames(5);
  }
  EXPECT_FALSE(tool->isShow);
}

TEST_F(GmToolTest, TypedLinesRunAndTheirResultShows) {
  tool->Open();
  StepFrames(1);
  log().Clear();
  // The field is still empty, so no command runs and the log says why.
  tool->Command();
  EXPECT_TRUE(log().Contains("Input command are empty"));

  const int32_t before = profile().CurrentDiamond();
  // Typed and sent with Return, as a player at the keyboard would.
  ASSERT_TRUE(tool->inputField->isFocused());
  engine().input().PushText("Help gem");
  StepFrames(1);
  // Return goes down in one frame and up in a later one, so the field sees a full key press.
  engine().input().PushKey(platform::Key::Return, true);
  StepFrames(1);
  engine().input().PushKey(platform::Key::Return, false);
  StepFrames(1);
  // "Help" logs its text as an error line and the window then logs the answer as a warning, so the
  // yellow entry is the newest.
  EXPECT_TRUE(log().Contains(platform::LogLevel::Warning, "> gem(int n)"));
  std::vector<std::string> shown = tool->ShownTexts();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front().rfind("<color=yellow>-------------------------\n> gem(int n)", 0), 0u) << shown.front();

  tool->Add1000Diamonds();
  EXPECT_EQ(profile().CurrentDiamond(), before + 1000);
  tool->Autoplay();
  EXPECT_TRUE(log().Contains(platform::LogLevel::Warning, "Is AutoPlay:1"));
}

TEST_F(GmToolTest, TheNavigationDebugOverlayIsTheWindow) {
  // Opens the same GMTool instance that the button does, so isShow and the two marker nodes
  // follow.
  Vellora::KeyRush::SceneManager::Instance().ShowGmCommand();
  EXPECT_TRUE(tool->isShow);
  EXPECT_FALSE(tool->objHideGM->activeSelf());
  platform::Log::Info("seen");
  StepFrames(1);
  ASSERT_FALSE(tool->ShownTexts().empty());
  Vellora::KeyRush::SceneManager::Instance().HideGmCommand();
  EXPECT_FALSE(tool->isShow);
  EXPECT_TRUE(tool->objHideGM->activeSelf());
}

TEST_F(GmToolTest, ViewModesAndMarkers) {
  // The two marker nodes swap, so that just the one for the current mode is active.
  tool->ShowFull();
  EXPECT_TRUE(tool->isShowLogFull);
  EXPECT_TRUE(tool->objShowLogFull->activeSelf());
  EXPECT_FALSE(tool->objShowLogNormal->activeSelf());
  tool->ShowNormal();
  EXPECT_FALSE(tool->isShowLogFull);
  EXPECT_TRUE(tool->objShowLogNormal->activeSelf());
  // An index that matches no filter ends up as EXCEPTION rather than being stored as 42.
  tool->OnLogFilterChange(42);
  EXPECT_EQ(tool->logInfo, Filter::EXCEPTION);
}

}  // namespace

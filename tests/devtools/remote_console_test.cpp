/*
 * Runs text commands through the developer console and checks what it logs and what changes in the
 * game. The first fixture registers the commands on the shared console instance, and `Answer`
 * picks out the lines one command adds to its log. The second fixture builds on that with a pipe
 * as the input: the test writes to one end and the reader takes from the other. Lines read there
 * run while engine frames are stepped, so those tests write first and then step frames until the
 * reader reports progress.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <thread>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/data/GameManager.h"
#include "devtools/DevTools.h"
#include "devtools/DevToolsPort.h"
#include "devtools/console/RemoteConsole.h"
#include "devtools/console/StdinRemoteConsole.h"
#include "devtools/gm/GMCommands.h"
#include "devtools/gm/GMTool.h"
#include "devtools_fixture.h"

namespace {

using Vellora::KeyRush::GMCommands;
using Vellora::KeyRush::GMTool;
using Vellora::Utils::RemoteConsole;
using Vellora::Utils::StdinRemoteConsole;

class RemoteConsoleTest : public devtools_testing::DevToolsFixture {
 protected:
  void SetUp() override {
    DevToolsFixture::SetUp();
    GMCommands::Register(console());
  }
  RemoteConsole& console() { return RemoteConsole::Instance(); }
  // What the console logged for one line.
  std::vector<std::string> Answer(const std::string& line) {
    // Relies on the log being appended to, so its old size marks where the new lines begin: with 3
    // lines before and 1 added, the answer is the element at index 3. A count is kept because
    // growth could invalidate an iterator.
    const size_t before = console().Lines().size();
    console().Execute(line);
    return {console().Lines().begin() + static_cast<std::ptrdiff_t>(before), console().Lines().end()};
  }
  using Lines = std::vector<std::string>;
};

TEST_F(RemoteConsoleTest, CommandsCheckTheirArgument) {
  const std::string oneFloat = "Wrong command format, ONE float argument is expected in this command";
  const std::string floatFormat = "Wrong float format, some example: 0.01, 0.005, 1.5, 2.8";
  const std::string oneInt = "Wrong command format, ONE integer argument is expected in this command";
  const std::string intFormat = "Wrong argument format, use 0 for false, any other value for true";
  struct Case {
    const char* line;
    Lines answer;
  };
  // `setgamespeed` shows that case does not matter in a command name. `1.5` passes for the float
  // command but is refused where an integer is due, and an accepted `SetGameAutoPlay` logs
  // nothing.
  const Case cases[] = {
      {"SetGameSpeed", {oneFloat}},
      {"SetGameSpeed 1 2", {oneFloat}},
      {"SetGameSpeed fast", {floatFormat}},
      {"SetGameSpeed 1.5", {"Setting game speed to 1.5"}},
      {"setgamespeed 0.005", {"Setting game speed to 0.005"}},
      {"SetGameAutoPlay", {oneInt}},
      {"SetGameAutoPlay 1 0", {oneInt}},
      {"SetGameAutoPlay yes", {intFormat}},
      {"SetGameAutoPlay 1.5", {intFormat}},
      {"SetGameAutoPlay 1", {}},
      {"Teleport", {"Unknown command Teleport"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Answer(c.line), c.answer) << c.line;
  // Checked only: the game's autoplay is not touched.
  EXPECT_FALSE(Vellora::KeyRush::GameManager::Instance().SessionData().autoplay);
}

TEST_F(RemoteConsoleTest, FrameRateCounterAndCloudLogout) {
  EXPECT_EQ(Answer("ShowFPS"), Lines{"FPS is shown"});
  EXPECT_TRUE(GMTool::Instance().fpsVisible());
  EXPECT_EQ(Answer("HideFPS"), Lines{"FPS is hidden"});
  EXPECT_FALSE(GMTool::Instance().fpsVisible());

  int logouts = 0;
  Vellora::KeyRush::DevToolsPort::Instance().logoutCloudStore = [&] { ++logouts; };
  EXPECT_EQ(Answer("LogoutParse"), Lines{"Logging out from Parse..."});
  EXPECT_EQ(logouts, 1);
}

TEST_F(RemoteConsoleTest, InstalledItPassesOtherLinesToTheGmConsole) {
  std::ostringstream out;
  Vellora::KeyRush::InstallDevTools(engine(), &out);
  const int32_t before = profile().CurrentDiamond();
  EXPECT_EQ(Answer("gem 1000"), Lines{});
  EXPECT_EQ(profile().CurrentDiamond(), before + 1000);
  EXPECT_EQ(Answer("checkquality"), Lines{"Fantastic (5)"});
  // The name comes back in lower case, unlike the `Unknown command Teleport` logged without the
  // installed tools, which tells that the line was passed on.
  EXPECT_EQ(Answer("Teleport"), Lines{"Unknown command teleport"});
  EXPECT_EQ(out.str(), "Fantastic (5)\nUnknown command teleport\n");
}

class StdinConsoleTest : public RemoteConsoleTest {
 protected:
  void SetUp() override {
    RemoteConsoleTest::SetUp();
    ASSERT_EQ(pipe(fds), 0);
  }
  void TearDown() override {
    // `CloseInput` leaves -1 here, so the write end is not closed twice. The read end outlives the
    // reader, which is local to the test body.
    if (fds[1] >= 0) close(fds[1]);
    close(fds[0]);
    RemoteConsoleTest::TearDown();
  }
  void Write(const std::string& text) { ASSERT_EQ(write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size())); }
  // Frames, with real time between them for the reader thread, until `done` holds (2 s at most).
  bool FramesUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 2000; ++i) {
      if (done()) return true;
      StepFrames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  void CloseInput() {
    close(fds[1]);
    fds[1] = -1;
  }
  int fds[2] = {-1, -1};
};

TEST_F(StdinConsoleTest, LinesFromTheInputRunOnTheGameThreadInOrder) {
  StdinRemoteConsole reader(engine(), console(), fds[0]);
  // Only the first line is complete; `Show` has no line end yet, so the count must stop at 1.
  Write("SetGameSpeed 2\nShow");
  ASSERT_TRUE(FramesUntil([&] { return reader.linesRun() == 1; }));
  EXPECT_EQ(console().Lines().back(), "Setting game speed to 2");
  // The rest of a line waits for its end, or the end of the input.
  Write("FPS\r\nHideFPS");
  // The end of the input turns the unfinished `HideFPS` into a line. `Show` and `FPS` have joined
  // into one command by then, without the carriage return.
  CloseInput();
  ASSERT_TRUE(FramesUntil([&] { return reader.inputEnded(); }));
  EXPECT_EQ(reader.linesRun(), 3u);
  EXPECT_EQ(console().Lines(), (Lines{"Setting game speed to 2", "FPS is shown", "FPS is hidden"}));
}

TEST_F(StdinConsoleTest, LinesWaitUntilTheGameIsReady) {
  bool ready = false;
  StdinRemoteConsole reader(engine(), console(), fds[0], [&] { return ready; });
  Write("ShowFPS\n");
  CloseInput();
  ASSERT_TRUE(FramesUntil([&] { return reader.linesWaiting() == 1; }));
  StepFrames(30);
  EXPECT_EQ(reader.linesRun(), 0u);
  // Though the write end is closed, the input does not count as ended while a line still waits.
  EXPECT_FALSE(reader.inputEnded());
  ready = true;
  ASSERT_TRUE(FramesUntil([&] { return reader.inputEnded(); }));
  EXPECT_EQ(console().Lines(), Lines{"FPS is shown"});
}

TEST_F(StdinConsoleTest, StopsWhileWaitingForInput) {
  // Nothing is written and the input stays open: destruction must not hang.
  { StdinRemoteConsole reader(engine(), console(), fds[0]); }
  SUCCEED();
}

}  // namespace

/*
 * Presses the share button's component in a running engine and checks what a share leaves behind:
 * how often the screen was captured, the picture and caption in the data folder's shared
 * directory, the log lines and the state of the button. A press only marks the capture as due; the
 * end of the frame takes it and the post follows after a wait, so the tests that run a share
 * through step one frame and then call RunShare. The engine, the login and the account's answers
 * come from the fixture.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/Node.h"
#include "platform/core/Scene.h"
#include "platform/device/Device.h"
#include "profile/social/SocialPost.h"
#include "social_fixture.h"

namespace {

using Vellora::Utils::SocialPost;

const std::vector<uint8_t> kPng{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 7, 7, 7};

class SocialShareTest : public social_testing::SocialFixture {
 protected:
  void SetUp() override {
    SocialFixture::SetUp();
    // The front end's capture: a small PNG, counted.
    engine().device().SetScreenCapture([this](const std::string& path) {
      ++captures;
      return engine().storage().WriteAtomic(path, kPng);
    });
    platform::Node& screen = engine().scene().CreateNode("Screen");
    post = &screen.AddComponent<SocialPost>();
    icon = &screen.AddChild("btnShare");
    post->shareIcon = icon;
    post->status = "Ode to Joy: 3 stars";
  }

  // ASSERT_TRUE leaves only this helper on failure, not the test that called it, which would then
  // go on without the permission.
  void LoginWithPublish() {
    LoginAndSettle();
    facebook().RequestPublishAction();
    Settle(2);
    ASSERT_TRUE(facebook().CheckHavePublishActionPermision());
  }

  // The share's second of waiting and the post's answer.
  void RunShare() { Settle(75); }

  // A missing folder sets ec and gives an empty list, so a test that expects no picture needs no
  // folder. The order of the entries is unspecified, so a caller may use an index only once it
  // knows there is a single picture.
  std::vector<std::filesystem::path> SharedPictures() const {
    std::vector<std::filesystem::path> found;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dataDir() / "shared", ec))
      if (e.path().extension() == ".png") found.push_back(e.path());
    return found;
  }
  std::string CaptionOf(const std::filesystem::path& png) {
    auto txt = png;
    return engine().storage().ReadText(txt.replace_extension(".txt")).value_or("");
  }

  SocialPost* post = nullptr;
  platform::Node* icon = nullptr;
  int captures = 0;
};

TEST_F(SocialShareTest, PressingShareTwiceTakesOnePictureAndPostsItOnce) {
  Boot();
  LoginWithPublish();
  post->OnShareScreanShotToFacebookClick();
  post->OnShareScreanShotToFacebookClick();
  EXPECT_TRUE(post->isTakingScreenshot);
  EXPECT_EQ(captures, 0);  // taken at the end of the frame

  StepFrames(1);
  EXPECT_EQ(captures, 1);
  EXPECT_FALSE(post->isTakingScreenshot);
  EXPECT_TRUE(post->isProcessing);
  EXPECT_EQ(post->screenShot, kPng);
  EXPECT_FALSE(icon->activeSelf());
  EXPECT_FALSE(std::filesystem::exists(dataDir() / SocialPost::kCaptureFile));
  // isProcessing is still set here, so this press must be ignored; the capture count of one below
  // shows that it was.
  post->ShareScreenshot();  // still sharing
  RunShare();

  EXPECT_EQ(captures, 1);
  auto pictures = SharedPictures();
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(platform::ReadWholeFile(pictures[0]), kPng);
  EXPECT_EQ(CaptionOf(pictures[0]), "Ode to Joy: 3 stars\n");
  EXPECT_FALSE(post->isProcessing);
  EXPECT_TRUE(icon->activeSelf());

  post->ShareScreenshot();  // once done, the button works again
  StepFrames(1);
  RunShare();
  EXPECT_EQ(captures, 2);
  EXPECT_EQ(SharedPictures().size(), 2u);
}

TEST_F(SocialShareTest, WithoutThePublishPermissionTheShareAsksForItFirst) {
  Boot();
  LoginAndSettle();
  std::vector<std::string> told;
  post->onShared = [&told](const std::string& folder) { told.push_back(folder); };
  sdk().account().publishAnswer = "decline";
  post->ShareScreenshot();
  StepFrames(1);
  RunShare();
  // Asked, declined: a question answered, not an error.
  EXPECT_FALSE(log().Contains(platform::LogLevel::Error, "Don't have publish_actions permission"));
  EXPECT_TRUE(log().Contains("Share not posted: the publish permission was not given"));
  // A refusal still calls onShared once, with an empty folder, so a listener learns that the share
  // has ended.
  EXPECT_EQ(told, std::vector<std::string>{""});
  EXPECT_TRUE(SharedPictures().empty());
  EXPECT_FALSE(post->isProcessing);
  EXPECT_TRUE(icon->activeSelf());

  sdk().account().publishAnswer = "accept";
  post->ShareScreenshot();
  StepFrames(1);
  RunShare();
  EXPECT_EQ(SharedPictures().size(), 1u);
  EXPECT_FALSE(log().Contains(platform::LogLevel::Error, "Don't have publish_actions permission"));
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(std::filesystem::path(told[1]), dataDir() / "shared");
  EXPECT_TRUE(log().Contains(platform::LogLevel::Info, "Upload Photo Result:{\"id\""));
  EXPECT_FALSE(log().Contains(platform::LogLevel::Error, "Upload Photo Result:"));
  EXPECT_FALSE(post->isProcessing);
}

TEST_F(SocialShareTest, WithoutAPictureNothingIsPostedAndTheButtonComesBack) {
  Boot();
  LoginWithPublish();
  // An empty function takes the place of SetUp's capture, so the press goes ahead but yields no
  // picture.
  engine().device().SetScreenCapture({});
  post->ShareScreenshot();
  StepFrames(1);
  RunShare();
  EXPECT_TRUE(SharedPictures().empty());
  EXPECT_FALSE(post->isProcessing);
  EXPECT_TRUE(icon->activeSelf());
}

TEST_F(SocialShareTest, CancellingEndsTheShareAndShowingTheScreenShowsTheButton) {
  Boot();
  post->ShareScreenshot();
  // Cancelled before the frame ends, while the capture is only due: the frames RunShare steps must
  // not take it afterwards.
  post->SendCancel();
  EXPECT_FALSE(post->isProcessing);
  EXPECT_FALSE(post->isTakingScreenshot);
  RunShare();
  EXPECT_EQ(captures, 0);
  EXPECT_TRUE(SharedPictures().empty());

  // Hidden by hand first, so the last check passes only if showing the screen turns the button
  // back on.
  icon->SetActive(false);
  post->node().SetActive(false);
  post->node().SetActive(true);
  EXPECT_TRUE(icon->activeSelf());
}

}  // namespace

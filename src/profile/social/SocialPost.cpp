#include "profile/social/SocialPost.h"

#include <utility>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Node.h"
#include "platform/device/Device.h"
#include "platform/storage/Storage.h"
#include "profile/social/FacebookManager.h"

namespace Vellora::Utils {

void SocialPost::OnEnable() {
  if (shareIcon) shareIcon->SetActive(true);
}

void SocialPost::ShareScreenshot() {
  if (isProcessing) return;
  isTakingScreenshot = true;
  isProcessing = true;
  StartRoutine(C_TakeScreenshot());
}

platform::Routine SocialPost::C_TakeScreenshot() {
  // After the frame has been drawn, so the picture shows what the player sees.
  co_await platform::EndOfFrame{};
  platform::Engine& engine = platform::Engine::Current();
  const std::string path = engine.storage().Resolve(kCaptureFile).string();
  screenShot.clear();
  if (engine.device().CaptureScreenshot(path)) {
    // A screen picture is not a data file: a large PNG is still a picture to post.
    constexpr uint64_t kPictureLimit = 64u << 20;
    screenShot = engine.storage().ReadAll(path, kPictureLimit).value_or(std::vector<uint8_t>{});
    engine.storage().Delete(path);
  }
  isTakingScreenshot = false;
  // Without a picture there is nothing to post: the share ends here (the capture logged why).
  if (screenShot.empty()) {
    Told(false);
    EndProcess();
    co_return;
  }
  if (shareIcon) shareIcon->SetActive(false);
  ShareProgress(status);
}

void SocialPost::ShareProgress(const std::string& caption) {
  FacebookManager& facebook = FacebookManager::Instance();
  // Asked first, so a share without the permission is a question and not an error.
  if (facebook.IsLogin() && facebook.HasPublishPermission()) {
    Share(caption);
    return;
  }
  facebook.RequestPublishAction([self = platform::WeakRef<SocialPost>(this), caption](const CallbackFromFacebook&) {
    SocialPost* post = self.get();
    if (!post) return;
    FacebookManager& facebook = FacebookManager::Instance();
    if (facebook.IsLogin() && facebook.HasPublishPermission()) {
      post->Share(caption);
    } else {
      platform::Log::Info("Share not posted: the publish permission was not given");
      post->Told(false);
      post->EndProcess();
    }
  });
}

void SocialPost::Share(const std::string& caption) {
  FacebookManager::Instance().ShareFeedWithScreenShot(caption, screenShot,
                                                      [self = platform::WeakRef<SocialPost>(this)](bool posted) {
                                                        if (SocialPost* post = self.get()) {
                                                          post->Told(posted);
                                                          post->EndProcess();
                                                        }
                                                      });
}

void SocialPost::Told(bool posted) {
  if (!onShared) return;
  onShared(posted ? platform::Engine::Current().storage().Resolve(kSharedFolder).string() : std::string());
}

void SocialPost::EndProcess() {
  if (shareIcon) shareIcon->SetActive(true);
  isProcessing = false;
}

void SocialPost::SendCancel() {
  // A picture still to be taken is not taken, so a cancelled share posts nothing.
  StopAllRoutines();
  EndProcess();
  isTakingScreenshot = false;
}

}  // namespace Vellora::Utils

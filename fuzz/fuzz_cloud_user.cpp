// A stored cloud user file: signing in reads it or reports it unreadable, and saving the signed-in
// user writes it back; nothing on the way may crash.
#include "FuzzSupport.h"
#include "platform/services/social/LocalCloudUserStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::Engine& engine = fuzz::Engine();
  static platform::LocalCloudUserStore* store = [] {
    auto* made = new platform::LocalCloudUserStore();
    made->SetLatency(std::chrono::milliseconds(0));
    made->Initialize({"fuzz-app", "fuzz-key"});
    return made;
  }();
  const std::string id = "1000000001";
  const std::filesystem::path path = store->UserPath(id);
  std::filesystem::create_directories(path.parent_path());
  fuzz::Check(engine.storage().WriteText(path, fuzz::Text(data, size)));
  platform::CloudUserPtr user;
  store->LogInWithSocialAsync(id, "token", 4e9, [&user](const platform::CloudTask& task) {
    if (!task.IsFaulted()) user = task.user;
  });
  store->WaitForIdle();
  if (user) {
    store->SaveAsync(user, {});
    store->WaitForIdle();
  }
  store->LogOut();
  return 0;
}

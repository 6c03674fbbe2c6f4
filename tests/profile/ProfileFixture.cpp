/*
 * Brings up the engine and message bus for profile tests and reads or writes the stored user data
 * behind the profile's back. SetUp does not boot the profile, so a test can place a file or change
 * the configuration first and then call BootProfile. Encrypted access takes its password from the
 * current engine's secrets, while raw access goes straight to storage. Bus handlers fill one
 * shared list that Delivered counts from.
 */
#include "ProfileFixture.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "app/data/GameManager.h"
#include "platform/core/Engine.h"
#include "platform/files/FileUtilities.h"
#include "platform/files/SecretSettings.h"
#include "platform/storage/Storage.h"
#include "profile/profile/ProfileHelper.h"

namespace profile_testing {

using Vellora::Utils::FileUtilities;
using Vellora::Utils::MessageBus;
using Vellora::Utils::MessageBusType;
using Vellora::Utils::MessagePtr;
using Vellora::Utils::ProfileHelper;

void ProfileFixture::SetUp() {
  // The base comes first, since StartServices already steps frames.
  EngineFixture::SetUp();
  StartServices();
}

void ProfileFixture::StartServices() {
  MessageBus::Instance().Initialize();
  // Let the delivery routine pass its first, idle resumption.
  StepFrames(1);
}

void ProfileFixture::BootProfile() {
  ProfileHelper& profile = ProfileHelper::Instance();
  profile.Initialize();
  profile.InitializeUserData();
}

void ProfileFixture::SetSaveInterval(float seconds) {
  Vellora::KeyRush::GameManager::Instance().GameConfigs().timeSyncData = seconds;
}

void ProfileFixture::WriteUserData(const std::string& plainText) const {
  // A failed ASSERT leaves only this helper; the calling test runs on.
  ASSERT_TRUE(FileUtilities::SaveFileWithPassword(plainText, UserDataPath().string(),
                                                  platform::Engine::Current().secrets().dataFilePassword, true));
}

void ProfileFixture::WriteRawUserData(const std::string& bytes) const {
  ASSERT_TRUE(platform::Engine::Current().storage().WriteText(UserDataPath(), bytes));
}

std::optional<std::string> ProfileFixture::FileText(const std::filesystem::path& path) {
  return platform::Engine::Current().storage().ReadText(path);
}

nlohmann::json ProfileFixture::StoredUserData() const {
  auto text = FileUtilities::LoadFileWithPassword(UserDataPath().string(),
                                                  platform::Engine::Current().secrets().dataFilePassword, true);
  // A file that cannot be loaded gives JSON null. Text that loads but is not JSON gives a
  // discarded value instead, as the parser is told not to throw.
  if (!text) return nullptr;
  return nlohmann::json::parse(*text, nullptr, false);
}

std::vector<std::filesystem::path> ProfileFixture::CorruptCopies() const {
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::directory_iterator(dataDir()))
    if (entry.path().filename().string().rfind("userdata.corrupt-", 0) == 0) found.push_back(entry.path());
  // Directory iteration has no fixed order, so sorting makes the result repeatable.
  std::sort(found.begin(), found.end());
  return found;
}

std::string ProfileFixture::FixtureText(const std::string& name) {
  std::ifstream in(std::string(KEYRUSH_TEST_FIXTURES) + "/profile/" + name, std::ios::binary);
  // ASSERT cannot be used in a function that returns a value, so a missing fixture is reported and
  // empty text returned.
  EXPECT_TRUE(in) << "missing fixture " << name;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void ProfileFixture::CountMessages(std::initializer_list<MessageBusType> types) {
  for (MessageBusType type : types)
    MessageBus::Instance().Subscribe(type, this, [this](const MessagePtr& m) { deliveries.push_back(m->messageType); });
}

// Counts what the bus has handed out, so a message still waiting for a frame is not included.
int ProfileFixture::Delivered(MessageBusType type) const {
  return static_cast<int>(std::count(deliveries.begin(), deliveries.end(), type));
}

}  // namespace profile_testing

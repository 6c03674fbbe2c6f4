#pragma once
// A fresh engine with a running bus, plus helpers to place and read the encrypted profile file.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/bus/MessageBus.h"
#include "support/EngineFixture.h"

namespace profile_testing {

class ProfileFixture : public testing_support::EngineFixture {
 protected:
  void SetUp() override;

  // The bus and the game data the profile reads; call again after RestartEngine.
  void StartServices();
  // Seconds between the profile's dirty checks, as the configuration gives them.
  void SetSaveInterval(float seconds);
  // Initialize then InitializeUserData, as start-up does.
  void BootProfile();

  std::filesystem::path UserDataPath() const { return dataDir() / "userdata"; }
  void WriteUserData(const std::string& plainText) const;
  void WriteRawUserData(const std::string& bytes) const;
  std::optional<std::string> RawUserDataBytes() const { return FileText(UserDataPath()); }
  static std::optional<std::string> FileText(const std::filesystem::path& path);
  // The stored profile decrypted and read as JSON; null when there is no readable file.
  nlohmann::json StoredUserData() const;
  std::vector<std::filesystem::path> CorruptCopies() const;
  static std::string FixtureText(const std::string& name);

  // Counts deliveries per message type from the moment of the call.
  void CountMessages(std::initializer_list<Vellora::Utils::MessageBusType> types);
  int Delivered(Vellora::Utils::MessageBusType type) const;
  std::vector<Vellora::Utils::MessageBusType> deliveries;
};

}  // namespace profile_testing

// The game-data, versions and configuration files as decrypted from the data folder: the same
// text goes to each reader, which takes what fits and starts afresh from what does not.
#include "FuzzSupport.h"
#include "app/data/GameManager.h"
#include "platform/files/FileUtilities.h"

using Vellora::KeyRush::GameManager;
using Vellora::Utils::FileUtilities;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Engine();
  GameManager& game = GameManager::Instance();
  const std::string_view text = fuzz::Text(data, size);
  for (const std::string* path : {&game.gamestateWritePath, &game.gameversionWritePath, &game.gameconfigWritePath})
    fuzz::Check(FileUtilities::SaveFileWithPassword(text, *path, GameManager::ENCRYPTION_KEY(), true).has_value());
  game.LoadLocalGameData();
  fuzz::Check(game.GameData().numStart >= 1);
  game.LoadLocalGameVersions();
  fuzz::Check(game.VersionsData().config >= GameManager::BUILTIN_CONFIG);
  game.LoadGameConfigDataFromLocal();
  game.SaveGameData();
  return 0;
}

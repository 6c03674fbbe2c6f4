#pragma once
// Small records owned by the game manager: wanted data versions, the launch counter and the
// current play request.
#include <cstdint>

#include <nlohmann/json.hpp>

#include "platform/files/JsonFields.h"

#include "song/catalog/SongDataModel.h"

namespace Vellora::KeyRush {

// The wanted version of each data set; a field below the built-in version is raised to it on load.
struct GameVersionModel {
  int32_t config = 0;
  int32_t store = 0;
  int32_t achievement = 0;
  int32_t localization = 0;
  int32_t configLevel = 0;
  bool operator==(const GameVersionModel&) const = default;
};
KEYRUSH_JSON_RECORD(GameVersionModel, config, store, achievement, localization, configLevel)

// How many times the game has started, this start included.
struct GameDataModel {
  int32_t numStart = 0;
};
KEYRUSH_JSON_RECORD(GameDataModel, numStart)

enum class GAME_PLAY_MODE : int32_t { NORMAL = 0, ONLINE = 1 };

// The current play request: filled by the song list, read by gameplay.
struct SessionDataModel {
  SongPtr song;
  bool needAttentionAchievement = false;
  GAME_PLAY_MODE playMode = GAME_PLAY_MODE::NORMAL;
  bool listen = false;
  bool endless = false;
  bool autoplay = false;
  // A battle joined again mid-song: the run starts this far into the song (0: from its start).
  double battleJoinFromMs = 0;
};

}  // namespace Vellora::KeyRush

#pragma once
// Calls the navigation makes into services that arrive with later work: the ad front's
// interstitial, the button click sound, the daily-reward check and the song rows' practice and
// watch. Each defaults to doing nothing; start-up sets the real ones.
#include <functional>
#include <string>

#include "platform/core/Engine.h"
#include "platform/core/Node.h"
#include "song/catalog/SongDataModel.h"

namespace Vellora::KeyRush {

struct NavigationHooks {
  // Whenever the result screen is requested.
  std::function<void()> showInterstitial;
  // A home-panel switch by button.
  std::function<void()> playButtonSound;
  // When the home screen first starts.
  std::function<void()> checkDailyReward;
  // The settings panel built its four hidden cheat buttons under this node.
  std::function<void(platform::Node&)> attachCheat;
  // A song row's practice and watch entries, filled by the play screens: whether a run of the
  // song is kept to watch, watching it, and the practice picker for the song.
  std::function<bool(const std::string& storeID)> canWatch;
  std::function<void(const SongPtr& song)> watchSong;
  std::function<void(const SongPtr& song)> practiseSong;

  static NavigationHooks& Instance() { return platform::Engine::Current().Service<NavigationHooks>(); }

  static void Call(const std::function<void()>& hook) {
    if (hook) hook();
  }
};

}  // namespace Vellora::KeyRush

#pragma once
// Experience and levels over the level table: the one operation that adds experience, and what the
// menu's level badge shows.
#include <cstdint>
#include <optional>
#include <vector>

#include "app/bus/Message.h"
#include "platform/core/Component.h"

namespace platform {
class Label;
class ProgressBar;
}  // namespace platform

namespace Vellora::KeyRush {
class ConfigUserLevel;
}

namespace Vellora::Utils {

class ProfileHelper;

// Adds `expAdd` to the profile's experience and returns the levels reached: none, or one (surplus
// beyond the next threshold is dropped). The final row of the table is never entered, and past its
// threshold experience stops growing. Announces ExpIncreased (the amount) when experience was
// added below the last level. Does not save the profile.
std::vector<int32_t> AddExpForUser(ProfileHelper& profile, int32_t expAdd, const KeyRush::ConfigUserLevel* cofigLv);

struct LevelBadge {
  int32_t level = 0;
  // Share of the way to the next level; 0 at the last level. Not limited to 1: the bar does that.
  float progress = 0;
};

// The badge for the profile's level; nothing when the table has no row for it.
std::optional<LevelBadge> ReadLevelBadge(const ProfileHelper& profile, const KeyRush::ConfigUserLevel* table);

// The menu's level badge: refreshes when it becomes visible and on every UserDataChanged and
// ExpIncreased while visible. Without a row for the level the view stays as it was.
class LevelBarInMenu : public platform::Component {
 public:
  platform::Label* lbLevel = nullptr;
  platform::ProgressBar* progressBar = nullptr;

  void Refresh();
  void OnUserDataChanged(const MessagePtr& message);

  void OnEnable() override;
  void OnDisable() override;

 private:
  bool subscribed_ = false;
};

}  // namespace Vellora::Utils

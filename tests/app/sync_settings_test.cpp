/*
 * Checks that the sound and picture offsets are rounded and limited both when set and when read,
 * and that they and the hit-mark switch survive a restart.
 */
#include <gtest/gtest.h>

#include "app/audio/SyncSettings.h"
#include "platform/core/Engine.h"
#include "platform/storage/Preferences.h"
#include "support/EngineFixture.h"

namespace {

using Vellora::KeyRush::SyncSettings;

class SyncSettingsTest : public testing_support::EngineFixture {};

TEST_F(SyncSettingsTest, OffsetsKeepToTheStepAndRange) {
  // Offsets go to the nearest multiple of 5 within -300 to 300: 3 becomes 5, 2 becomes 0, -47
  // becomes -45 and 1000 becomes 300.
  const struct {
    int asked, kept;
  } cases[] = {{0, 0}, {3, 5}, {2, 0}, {-3, -5}, {-47, -45}, {300, 300}, {301, 300}, {1000, 300}, {-302, -300}};
  for (const auto& c : cases) {
    EXPECT_EQ(SyncSettings::SetAudioOffsetMs(c.asked), c.kept) << c.asked;
    EXPECT_EQ(SyncSettings::SetVisualOffsetMs(c.asked), c.kept) << c.asked;
  }
  // A hand-edited value off the grid reads as the nearest allowed one.
  engine().preferences().SetInt(SyncSettings::kAudioOffsetKey, 9999);
  // The value was stored past the setter, so the limit has to be applied on reading too.
  EXPECT_EQ(SyncSettings::AudioOffsetMs(), 300);
  engine().preferences().SetInt(SyncSettings::kVisualOffsetKey, -9999);
  EXPECT_EQ(SyncSettings::VisualOffsetMs(), -300);
}

TEST_F(SyncSettingsTest, TheSettingsOutliveALaunch) {
  EXPECT_EQ(SyncSettings::AudioOffsetMs(), 0);
  EXPECT_TRUE(SyncSettings::ShowHitMarks());
  SyncSettings::SetAudioOffsetMs(-40);
  SyncSettings::SetVisualOffsetMs(25);
  SyncSettings::SetShowHitMarks(false);
  RestartEngine();
  EXPECT_EQ(SyncSettings::AudioOffsetMs(), -40);
  EXPECT_EQ(SyncSettings::VisualOffsetMs(), 25);
  EXPECT_FALSE(SyncSettings::ShowHitMarks());
}

}  // namespace

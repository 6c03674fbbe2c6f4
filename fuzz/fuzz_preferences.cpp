// The preferences file as it may be found in the data folder: it loads or is set aside, and what
// loads answers every kind of question and saves.
#include "FuzzSupport.h"
#include "platform/storage/Preferences.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::Engine& engine = fuzz::Engine();
  static constexpr const char* kName = "fuzz_prefs.json";
  fuzz::WriteDataFile(kName, fuzz::Text(data, size));
  platform::Preferences prefs(engine.storage(), kName);
  for (const char* key : {"LastSongIDPlayed", "DailyReward", "SettingEffect", ""}) {
    (void)prefs.GetInt(key, 7);
    (void)prefs.GetFloat(key, 0.5f);
    (void)prefs.GetString(key, "x");
    (void)prefs.HasKey(key);
  }
  prefs.SetInt("fuzz", 1);
  fuzz::Check(prefs.Save());
  platform::Preferences reread(engine.storage(), kName);
  fuzz::Check(reread.GetInt("fuzz") == 1);
  return 0;
}

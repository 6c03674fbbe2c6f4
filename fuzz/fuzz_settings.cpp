// settings.json as the player may have edited it: it is in force or fails as a whole with a
// problem to show, never half-read.
#include "FuzzSupport.h"
#include "platform/files/SecretSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::Engine& engine = fuzz::Engine();
  fuzz::WriteDataFile(platform::SecretSettings::kFileName, fuzz::Text(data, size));
  const platform::SecretSettings settings = platform::SecretSettings::Load(engine.storage());
  if (settings.Failed()) {
    const platform::SecretSettings builtin;
    fuzz::Check(settings.dataFilePassword == builtin.dataFilePassword);
    fuzz::Check(settings.fileHost == builtin.fileHost);
  }
  return 0;
}
